// The game binary on storage that fails: it plays on to its last frame, says so in one line
// however many saves it tries, and never spoils the file it found. And two copies of the game on
// one data folder, killed at once over and over, never leave an empty or unreadable file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/settings/Settings.h"
#include "support/Isolated.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The driver fixture's ticker stores a new count every 0.1 s: 300 changes in this run.
std::vector<std::string> playArgs(const std::string& data, const std::string& dump) {
    return {"--headless", "--content", fixture("driver"), "--data-dir", data, "--frames", "600", "--dt", "0.05",
            "--dump", dump};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(StorageScenario, FailingStorageIsReportedOnceAndThePlayGoesOn) {
    const std::string kept = R"({"DemoTicks": 5})";
    struct Case {
        const char* what;
        std::function<void(const std::string& data)> prepare;  // before any mount
        std::function<std::string(const std::string& data)> mount;  // nullptr: runs here
        std::string data;       // the data folder, relative to the test folder
        std::string mustSay;    // in the one line
        std::string fileAfter;  // what the data folder's settings.json (or the file itself) holds after
    };
    const Case cases[] = {
        {"the data folder is a regular file", [](const std::string& d) { writeFile(d, "not a folder"); }, nullptr,
         "data", "cannot be saved", "not a folder"},
        {"the settings file cannot be read",
         [&](const std::string& d) {
             fs::create_directories(d + "/settings.json");
             writeFile(d + "/settings.json/inside", kept);
         },
         nullptr, "data", "cannot be read", ""},
        {"a read-only data folder",
         [&](const std::string& d) {
             fs::create_directories(d);
             writeFile(d + "/settings.json", kept);
         },
         mountReadOnly, "data", "cannot be saved", kept},
        {"a full file system", [](const std::string& d) { fs::create_directories(d); },
         [&](const std::string& d) {
             if (std::string why = mountSmall(d, 64 * 1024); !why.empty()) return why;
             writeFile(d + "/settings.json", kept);
             fillUp(d);
             return std::string();
         },
         "data", "No space left on device", kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = tempDir();
        const std::string data = base + "/" + c.data;
        const std::string out = base + "/out";
        fs::create_directories(out);
        c.prepare(data);
        // The run, and what the data folder holds at its end (a mount goes with its child).
        auto play = [&] {
            auto r = runGame(playArgs(data, out + "/dump.json"), false);
            writeFile(out + "/status", std::to_string(r.status));
            writeFile(out + "/output", r.output);
            const std::string file = fs::is_regular_file(data) ? data : data + "/settings.json";
            writeFile(out + "/after", fs::is_regular_file(file) ? readFile(file) : "");
            int entries = 0;
            std::error_code ec;
            for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().filename() != "filler") ++entries;
            writeFile(out + "/entries", std::to_string(entries));
            return 0;
        };
        if (c.mount) {
            auto r = isolated([&] { return c.mount(data); }, play);
            if (!r.skip.empty()) {
                std::printf("[ SKIPPED  ] %s: %s\n", c.what, r.skip.c_str());
                continue;
            }
            ASSERT_EQ(r.status, 0);
        } else {
            play();
        }
        const std::string output = readFile(out + "/output");
        EXPECT_EQ(readFile(out + "/status"), "0") << output;
        const json dump = json::parse(readFile(out + "/dump.json"), nullptr, false);
        ASSERT_FALSE(dump.is_discarded()) << output;
        EXPECT_EQ(dump["frame"], 600) << "played to the last frame";
        EXPECT_GE(dump["settings"].value("DemoTicks", 0), 290) << "the changes are kept in memory";
        const auto said = lines(output);
        ASSERT_EQ(said.size(), 1u) << output;
        EXPECT_NE(said[0].find("settings.json"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.mustSay), std::string::npos) << said[0];
        EXPECT_EQ(dump["log"].size(), 1u) << "nor is it kept more than once";
        EXPECT_EQ(readFile(out + "/after"), c.fileAfter) << "the file found there is untouched";
        if (fs::is_directory(data) || c.mount) {
            EXPECT_LE(std::stoi(readFile(out + "/entries")), 1) << "no temporary or .bad file is left";
        }
    }
}

// Which settings file is in place: every rename that lands brings another inode or time stamp
// (inode numbers alone are reused at once).
std::tuple<ino_t, long, long> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Two copies on one folder, killed together at a different moment of each round: during start-up
// and reading (every fourth round), or at a varying offset after a write has landed, while one of
// them writes on every frame. The folder's lock lets one of them write.
TEST(StorageScenario, TwoCopiesKilledAtOnceNeverLeaveAnEmptyOrUnreadableFile) {
    const std::string data = tempDir();
    const std::string path = data + "/settings.json";
    const std::vector<std::string> args = {"--headless", "--content", fixture("driver"), "--data-dir", data,
                                           "--seconds", "1000000", "--dt", "0.1"};
    int written = 0;
    for (int round = 0; round < 200; ++round) {
        const auto before = fileId(path);
        const pid_t a = spawnGame(args);
        const pid_t b = spawnGame(args);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        if (round % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 7));
        } else {
            // However slow the machine, the kill lands once writing has begun: up to 5 s.
            for (int waited = 0; waited < 5000 && fileId(path) == before; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 11)));
        }
        ::kill(a, SIGKILL);
        ::kill(b, SIGKILL);
        int st = 0;
        ::waitpid(a, &st, 0);
        EXPECT_TRUE(WIFSIGNALED(st)) << "round " << round << ": a copy ended by itself, status " << st;
        ::waitpid(b, &st, 0);
        EXPECT_TRUE(WIFSIGNALED(st)) << "round " << round << ": a copy ended by itself, status " << st;
        if (!fs::exists(path)) continue;
        const std::string text = readFile(path);
        ASSERT_FALSE(text.empty()) << "round " << round << ": an empty settings file";
        auto parsed = Settings::parse(text);
        ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error() << "\n" << text;
        if (fileId(path) != before) ++written;
    }
    EXPECT_GE(written, 140) << "rounds in which a write landed before the kill";
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace pf::test
