#include "TestWorld.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace pf::test {

std::string fixture(const std::string& name) { return std::string(PF_FIXTURES) + "/" + name; }

namespace {

namespace fs = std::filesystem;

// The machine's locale never reaches a test, nor a game that a test starts: the game takes its
// language from these variables, so a test that depends on a language sets it itself.
const bool kLocaleCleared = [] {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) ::unsetenv(var);
    return true;
}();

std::vector<std::string>& madeDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

void removeTempDirs() {
    for (const std::string& dir : madeDirs()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        if (!ec) continue;
        // A test that made a folder read-only and stopped before it gave the rights back.
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
        if (ec) std::fprintf(stderr, "pf-test: cannot remove %s: %s\n", dir.c_str(), ec.message().c_str());
    }
    madeDirs().clear();
}

// Every folder that tempDir made goes when its test ends, passed or failed.
class TempDirCleaner : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { removeTempDirs(); }
};
const bool kCleanerAdded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirCleaner);
    return true;
}();

}  // namespace

std::string tempDir() {
    // mkdtemp picks a name nobody holds, so another user's folder or one left by an earlier run
    // (process ids wrap) is never taken over.
    std::string path = (fs::temp_directory_path() / "pf-test-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp " << path << ": " << std::strerror(errno);
        return path;
    }
    madeDirs().push_back(path);
    return path;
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

std::string inFrameOrder(const std::string& script) {
    std::vector<std::pair<std::int64_t, std::string>> lines;
    std::size_t pos = 0;
    while (pos < script.size()) {
        std::size_t end = script.find('\n', pos);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(pos, end - pos);
        pos = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        const std::int64_t frame = j.is_object() && j.contains("frame") && j["frame"].is_number_integer()
                                       ? j["frame"].get<std::int64_t>()
                                       : 0;
        lines.emplace_back(frame, line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::string out;
    for (auto& [f, l] : lines) out += l + "\n";
    return out;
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
    const RunResult run = runCommand(cmd);
    r.status = run.status;
    r.output = run.output;
    if (withDump && std::filesystem::exists(dumpPath)) {
        r.dump = nlohmann::json::parse(readFile(dumpPath), nullptr, false);
    }
    return r;
}

int spawnGame(const std::vector<std::string>& args) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string bin = PF_BINARY;
        std::vector<std::string> copy = args;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

RunResult runCommand(const std::string& command) {
    RunResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

nlohmann::json dumpFields(const nlohmann::json& dump, const std::string& path, const std::string& type) {
    if (!dump.is_object() || !dump.contains("objects")) return nullptr;
    for (auto& o : dump["objects"])
        if (o["path"] == path)
            for (auto& c : o["components"])
                if (c["type"] == type) return c["fields"];
    return nullptr;
}

}  // namespace pf::test
