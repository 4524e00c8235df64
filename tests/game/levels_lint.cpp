// The level linter on fixture levels that each carry one fault, and on every shipped level.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Lint.h"
#include "support/TestWorld.h"

namespace {

// Runs the level linter in-process and compares its status and printed lines with what each level
// should give. lint() captures standard output around pf::app::lintMain and returns it in a
// LintRun, both whole and split into lines. The parameterized test checks one scene per Case; the
// plain tests check whole build lists and a scene number past the end. The status starts at -1,
// which no test accepts.
struct LintRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string output;
};

LintRun lint(int scene, const std::string& contentDir) {
    LintRun run;
    ::testing::internal::CaptureStdout();
    run.status = pf::app::lintMain(scene, contentDir);
    run.output = ::testing::internal::GetCapturedStdout();
    std::istringstream in(run.output);
    // getline drops the newline that ends the last line, so "a\nb\n" gives two entries, but a
    // blank line in the middle would count as one.
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

struct Case {
    const char* name;
    int scene;                          // index in tests/fixtures/lint/build.json
    std::vector<std::string> expected;  // the start of each line, in order
};

class LintFixture : public ::testing::TestWithParam<Case> {};

TEST_P(LintFixture, ReportsExactlyItsFault) {
    const Case& c = GetParam();
    const LintRun run = lint(c.scene, pf::test::fixture("lint"));
    EXPECT_EQ(run.status, c.expected.empty() ? 0 : 1) << run.output;
    // Has to be an ASSERT: the loop uses one index for both lists and would read past the end of
    // run.lines if the linter printed too little.
    ASSERT_EQ(run.lines.size(), c.expected.size()) << run.output;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(run.lines[i].rfind(c.expected[i], 0), 0u) << "line " << i << ": " << run.lines[i];
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LintFixture,
    ::testing::Values(
        Case{"clean", 0, {}},
        Case{"hovering", 1, {"scenes/hovering.json: hovering: moved 0.05"}},
        // Pushed apart, both also move.
        Case{"overlapping",
             2,
             {"scenes/overlapping.json: first: overlaps second by 0.3",
              "scenes/overlapping.json: first: moved ", "scenes/overlapping.json: second: moved "}},
        Case{"wide", 3, {"scenes/wide.json: bBoard_phys: not wholly in view at 720x1280"}},
        Case{"untranslated",
             4,
             {"scenes/untranslated.json: Sign: text \"Mind the gap\" is missing from text/German.txt"}},
        Case{"covered",
             5,
             {"scenes/covered.json: bBoard_phys: covered by the GUI box \"\" at 1280x720",
              "scenes/covered.json: bBoard_phys: covered by the GUI box \"\" at 720x1280"}},
        // A striker kicking its piece at the start, another after 1 s: the level moves on purpose.
        Case{"kicked", 6, {}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// Scene -1 lints the whole list, whose valid indexes are 0 to 6, so 7 is the first one beyond it.
TEST(Lint, EveryFixtureSceneInOneRunAndABadIndex) {
    const LintRun all = lint(-1, pf::test::fixture("lint"));
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.output.find("scenes/hovering.json: "), std::string::npos) << all.output;
    EXPECT_NE(all.output.find("scenes/covered.json: "), std::string::npos) << all.output;
    EXPECT_EQ(all.output.find("scenes/clean.json: "), std::string::npos) << all.output;

    const LintRun beyond = lint(7, pf::test::fixture("lint"));
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.output, "scene 7: the build list has 7 scenes\n");
}

// Both checks are needed: the status alone would let a printed line through, and the output alone
// a silent failure.
TEST(Lint, EveryShippedLevelIsClean) {
    const LintRun run = lint(-1, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

}  // namespace
