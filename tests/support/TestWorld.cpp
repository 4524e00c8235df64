#include "TestWorld.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace pf::test {

std::string fixture(const std::string& name) { return std::string(PF_FIXTURES) + "/" + name; }

std::string tempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() /
                ("pf-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void TestWorld::SetUp() {
    log::setQuiet(true);
    Engine::get().reset();
    config.headless = true;
    config.contentDir = PF_FIXTURES;
    config.assetsDir = std::string(PF_SOURCE_DIR) + "/content";
    Settings::get().openMemory();
    Engine::get().init(config);
    // Then the generated sounds and fonts beside the game binary, as the game searches them.
    content::setRoots({config.contentDir, config.assetsDir,
                       std::filesystem::path(PF_BINARY).parent_path().string() + "/assets"});
}

void TearDown_impl() {
    Engine::get().reset();
    log::setQuiet(false);
}
void TestWorld::TearDown() { TearDown_impl(); }

std::vector<Object*> TestWorld::load(const std::string& jsonText) {
    auto doc = nlohmann::json::parse(jsonText);
    auto made = buildObjects(doc, "inline.json");
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made.ok()) return {};
    world().awaken(made.value());
    return made.value();
}

void TestWorld::frames(int n, float dt) {
    for (int i = 0; i < n; ++i) Engine::get().frame(dt);
}

RunResult runGame(const std::vector<std::string>& args, bool withDump) {
    RunResult r;
    std::string dumpPath;
    std::string cmd = std::string("'") + PF_BINARY + "'";
#if defined(__SANITIZE_ADDRESS__)
    // The software GL driver keeps a few allocations past exit from a module it has unloaded,
    // which no leak suppression can name; leak checks stay on for every run without a GL context.
    if (std::find(args.begin(), args.end(), "--screenshot") != args.end()) {
        const char* prior = std::getenv("ASAN_OPTIONS");
        cmd = "ASAN_OPTIONS='" + std::string(prior ? prior : "") + (prior && *prior ? ":" : "") + "detect_leaks=0' " + cmd;
    }
#endif
    for (auto& a : args) cmd += " '" + a + "'";
    if (withDump) {
        dumpPath = tempDir() + "/dump.json";
        cmd += " --dump '" + dumpPath + "'";
    }
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (withDump && std::filesystem::exists(dumpPath)) {
        r.dump = nlohmann::json::parse(readFile(dumpPath), nullptr, false);
    }
    return r;
}

}  // namespace pf::test
