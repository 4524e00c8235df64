// The settings store: values, the file on disk, recovery from a bad file, and atomic writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestWorld.h"

namespace pf::test {
namespace {

namespace fs = std::filesystem;

class SettingsStore : public TestWorld {
protected:
    Settings& s = Settings::get();
};

TEST_F(SettingsStore, ValuesRoundTripThroughTheFile) {
    const std::string dir = tempDir();
    s.open(dir);
    EXPECT_FALSE(fs::exists(s.filePath())) << "nothing is written before a change";
    s.setInt("LevelProgress", 3);
    s.setString("T1", " ");
    s.setString("Unicode", "Größe \"quoted\"\n");
    s.setInt("Negative", -2147483647 - 1);
    s.setInt("Gone", 1);
    s.remove("Gone");
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
    s.open(dir);
    EXPECT_EQ(s.getInt("LevelProgress"), 3);
    EXPECT_EQ(s.getString("T1"), " ");
    EXPECT_EQ(s.getString("Unicode"), "Größe \"quoted\"\n");
    EXPECT_EQ(s.getInt("Negative"), -2147483647 - 1);
    EXPECT_FALSE(s.has("Gone"));
    // A key read as the other type gives the fallback.
    EXPECT_EQ(s.getInt("T1", 9), 9);
    EXPECT_EQ(s.getString("LevelProgress", "none"), "none");
    EXPECT_EQ(s.getInt("Missing", 5), 5);
    // The file is the plain JSON object the design shows.
    auto doc = nlohmann::json::parse(readFile(s.filePath()));
    EXPECT_EQ(doc["LevelProgress"], 3);
    EXPECT_EQ(doc["T1"], " ");
}

TEST_F(SettingsStore, SettingTheSameValueIsNoChange) {
    s.open(tempDir());
    s.setInt("A", 1);
    ASSERT_TRUE(s.flush());
    s.setInt("A", 1);
    s.remove("Absent");
    EXPECT_FALSE(s.dirty());
    s.setString("A", "1");  // another type is another value
    EXPECT_TRUE(s.dirty());
}

TEST_F(SettingsStore, ABadFileIsKeptAsideLoggedAndDefaultsUsed) {
    const std::pair<const char*, std::string> cases[] = {
        {"torn JSON", "{\"LevelProgress\": 3, \"T1"},
        {"not an object", "[1, 2]"},
        {"a value of another kind", "{\"LevelProgress\": 1.5}"},
        {"an integer out of range", "{\"LevelProgress\": 9999999999}"},
        {"empty", ""},
        {"binary", std::string("\xff\xfe\x00\x01", 4)},
    };
    for (const auto& [what, text] : cases) {
        const std::string dir = tempDir();
        writeFile(dir + "/settings.json", text);
        log::clearCapture();
        s.open(dir);
        EXPECT_TRUE(s.values().empty()) << what;
        EXPECT_FALSE(fs::exists(dir + "/settings.json")) << what;
        ASSERT_TRUE(fs::exists(dir + "/settings.json.bad")) << what;
        EXPECT_EQ(readFile(dir + "/settings.json.bad"), text) << what;
        ASSERT_EQ(log::captured().size(), 1u) << what;
        EXPECT_EQ(log::captured()[0].level, log::Level::Error);
        EXPECT_NE(log::captured()[0].text.find("settings.json"), std::string::npos) << what;
        // The game goes on and its next write makes a good file.
        s.setInt("LevelProgress", 1);
        ASSERT_TRUE(s.flush()) << what;
        s.open(dir);
        EXPECT_EQ(s.getInt("LevelProgress"), 1) << what;
    }
}

TEST_F(SettingsStore, FlushedAtTheEndOfAFrameWithChangesOnPauseAndOnQuit) {
    const std::string dir = tempDir();
    s.open(dir);
    auto stored = [&](const char* key) {
        if (!fs::exists(s.filePath())) return -1;
        auto doc = nlohmann::json::parse(readFile(s.filePath()));
        return doc.contains(key) ? doc[key].get<int>() : -1;
    };
    frames(1);
    EXPECT_FALSE(fs::exists(s.filePath()));
    s.setInt("Frame", 1);
    EXPECT_EQ(stored("Frame"), -1);
    frames(1);
    EXPECT_EQ(stored("Frame"), 1);
    s.setInt("Pause", 2);
    Engine::get().appPause(true);
    EXPECT_EQ(stored("Pause"), 2);
    s.setInt("Quit", 3);
    Engine::get().quit();
    EXPECT_EQ(stored("Quit"), -1) << "quitting takes effect at the end of the frame";
    frames(1);
    EXPECT_TRUE(Engine::get().finished());
    EXPECT_EQ(stored("Quit"), 3);
}

// Root writes into a read-only folder, so the case that runs for every user, CI's root too, is
// a data folder that cannot exist because a regular file stands where its parent should be.
TEST_F(SettingsStore, AnUnwritableFolderIsLoggedNotFatal) {
    struct Case {
        const char* what;
        bool asRootToo;
        std::function<std::string(const std::string& base)> block;  // returns the data folder
        std::function<void(const std::string& base, const std::string& dir)> unblock;
    };
    const Case cases[] = {
        {"a regular file in the folder's path", true,
         [](const std::string& base) {
             writeFile(base + "/blocker", "not a folder");
             return base + "/blocker/data";
         },
         [](const std::string& base, const std::string& dir) {
             fs::remove(base + "/blocker");
             fs::create_directories(dir);
         }},
        {"a read-only folder", false,
         [](const std::string& base) {
             fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec);
             return base;
         },
         [](const std::string& base, const std::string&) { fs::permissions(base, fs::perms::owner_all); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.asRootToo && ::geteuid() == 0) continue;  // root writes anywhere
        const std::string base = tempDir();
        const std::string dir = c.block(base);
        s.open(dir);
        log::clearCapture();
        s.setInt("A", 1);
        EXPECT_FALSE(s.flush());
        EXPECT_TRUE(s.dirty()) << "the change is kept for the next try";
        ASSERT_EQ(log::captured().size(), 1u);
        EXPECT_EQ(log::captured()[0].level, log::Level::Error);
        EXPECT_NE(log::captured()[0].text.find("settings.json"), std::string::npos) << log::captured()[0].text;
        c.unblock(base, dir);
        EXPECT_TRUE(s.flush());
        s.open(dir);
        EXPECT_EQ(s.getInt("A"), 1);
    }
}

// A child writes the store in a loop and is killed mid-write; whatever instant the kill lands
// on, the file holds one complete state: an older one or the newest.
TEST_F(SettingsStore, AKillDuringAWriteNeverLeavesATornFile) {
    const std::string dir = tempDir();
    auto consistent = [](const Settings& st) {
        const int n = st.getInt("n", -1);
        return n >= 0 && st.getString("s") == std::string(static_cast<std::size_t>(n % 97) * 50, 'x') + std::to_string(n);
    };
    int lastSeen = -1;
    for (int round = 0; round < 6; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Settings& st = Settings::get();
            st.open(dir);
            for (int n = st.getInt("n", -1) + 1;; ++n) {
                st.setInt("n", n);
                st.setString("s", std::string(static_cast<std::size_t>(n % 97) * 50, 'x') + std::to_string(n));
                if (!st.flush()) ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 11 * round));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: status " << status;
        if (!fs::exists(dir + "/settings.json")) continue;  // killed before its first rename
        auto parsed = Settings::parse(readFile(dir + "/settings.json"));
        ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error();
        s.open(dir);
        EXPECT_FALSE(fs::exists(dir + "/settings.json.bad"));
        ASSERT_TRUE(consistent(s)) << "round " << round;
        EXPECT_GE(s.getInt("n"), lastSeen) << "states only move forward";
        lastSeen = s.getInt("n");
    }
    EXPECT_GT(lastSeen, 0) << "the writer never got a write through";
}

}  // namespace
}  // namespace pf::test
