// The settings store: values, the file on disk, recovery from a bad file, and atomic writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "tests/support/Isolated.h"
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

// A family of keys goes at once, and only that family: keys that sort beside it stay.
TEST_F(SettingsStore, RemovingAPrefixTakesOnlyTheKeysThatStartWithIt) {
    s.open(tempDir());
    for (const char* k : {"Card", "Card_", "Card_arrow", "Card_zones", "Card`", "Cards", "Bard_x", "Stars_1"})
        s.setInt(k, 1);
    ASSERT_TRUE(s.flush());
    s.removePrefix("Nothing_");
    EXPECT_FALSE(s.dirty()) << "no key went";
    s.removePrefix("Card_");
    EXPECT_TRUE(s.dirty());
    std::vector<std::string> left;
    for (const auto& [k, v] : s.values()) left.push_back(k);
    EXPECT_EQ(left, (std::vector<std::string>{"Bard_x", "Card", "Card`", "Cards", "Stars_1"}));
}

TEST_F(SettingsStore, AFileThatIsNoObjectIsKeptAsideLoggedAndDefaultsUsed) {
    const std::pair<const char*, std::string> cases[] = {
        {"torn JSON", "{\"LevelProgress\": 3, \"T1"},
        {"not an object", "[1, 2]"},
        {"empty", ""},
        {"binary", std::string("\xff\xfe\x00\x01", 4)},
        {"far too large", "{\"a\": \"" + std::string(2u << 20, 'x') + "\"}"},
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
        EXPECT_NE(log::captured()[0].text.find("kept aside as " + dir + "/settings.json.bad"), std::string::npos)
            << what;
        // The game goes on and its next write makes a good file.
        s.setInt("LevelProgress", 1);
        ASSERT_TRUE(s.flush()) << what;
        s.open(dir);
        EXPECT_EQ(s.getInt("LevelProgress"), 1) << what;
    }
}

// One bad value costs that key alone: the others are kept, the file is copied aside as it was,
// and the next write leaves the bad key out.
TEST_F(SettingsStore, OnlyTheKeysOfAWrongKindAreDropped) {
    using Map = std::map<std::string, Settings::Value>;
    const struct {
        const char* what;
        std::string text;
        Map kept;
        std::vector<std::string> named;
    } cases[] = {
        {"a string where the progress is an integer", R"({"LevelProgress": "3", "M_Mute": 0, "T1": " "})",
         {{"M_Mute", 0}, {"T1", " "}}, {"\"LevelProgress\": expected an integer"}},
        {"a fraction", R"({"LevelProgress": 1.5, "FirstPreview": 1})", {{"FirstPreview", 1}},
         {"\"LevelProgress\": expected an integer"}},
        {"integers out of range", R"({"SecondPreview": 9999999999, "Other": -2147483649, "LevelProgress": 4})",
         {{"LevelProgress", 4}}, {"\"SecondPreview\": expected an integer", "\"Other\": expected an integer or a string"}},
        // Keys numbered per level share one declaration by their prefix.
        {"a string as a level's stars", R"({"Stars_4": "3", "Stars_12": 2, "StarsNote": "kept"})",
         {{"Stars_12", 2}, {"StarsNote", "kept"}}, {"\"Stars_4\": expected an integer"}},
        {"null, arrays and objects", R"({"A": null, "B": [1], "C": {}, "S_Mute": 1})", {{"S_Mute", 1}},
         {"\"A\"", "\"B\"", "\"C\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = tempDir();
        writeFile(dir + "/settings.json", c.text);
        log::clearCapture();
        s.open(dir);
        EXPECT_EQ(s.values(), c.kept);
        ASSERT_EQ(log::captured().size(), 1u);
        const std::string& line = log::captured()[0].text;
        EXPECT_EQ(log::captured()[0].level, log::Level::Error);
        for (const auto& n : c.named) EXPECT_NE(line.find(n), std::string::npos) << line;
        EXPECT_NE(line.find("kept as " + dir + "/settings.json.bad"), std::string::npos) << line;
        EXPECT_EQ(readFile(dir + "/settings.json.bad"), c.text);
        // The cleaned store reaches the file without anything else changing.
        frames(1);
        auto reread = Settings::parse(readFile(dir + "/settings.json"));
        ASSERT_TRUE(reread.ok()) << reread.error();
        EXPECT_EQ(reread.value(), c.kept);
    }
}

TEST_F(SettingsStore, EachDamagedFileGetsACopyOfItsOwn) {
    const std::string dir = tempDir();
    const std::string texts[] = {"{", R"({"LevelProgress": "x"})", "[]", R"({"M_Mute": []})"};
    for (const auto& t : texts) {
        writeFile(dir + "/settings.json", t);
        s.open(dir);
    }
    EXPECT_EQ(readFile(dir + "/settings.json.bad"), texts[0]);
    EXPECT_EQ(readFile(dir + "/settings.json.bad.1"), texts[1]);
    EXPECT_EQ(readFile(dir + "/settings.json.bad.2"), texts[2]);
    EXPECT_EQ(readFile(dir + "/settings.json.bad.3"), texts[3]);
}

// A file that is there but cannot be read may hold all the player's progress: it is neither
// taken for damage nor replaced.
TEST_F(SettingsStore, AFileThatCannotBeReadIsNeverOverwritten) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::string& p) { fs::create_directory(p); }, false},
        {"no read permission",
         [](const std::string& p) {
             writeFile(p, R"({"LevelProgress": 5})");
             fs::permissions(p, fs::perms::none);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root reads every file
        const std::string dir = tempDir();
        const std::string path = dir + "/settings.json";
        c.make(path);
        log::clearCapture();
        s.open(dir);
        EXPECT_TRUE(s.values().empty());
        EXPECT_FALSE(s.saving());
        ASSERT_EQ(log::captured().size(), 1u);
        EXPECT_NE(log::captured()[0].text.find(path + ": cannot be read ("), std::string::npos)
            << log::captured()[0].text;
        s.setInt("LevelProgress", 0);
        EXPECT_FALSE(s.flush());
        frames(3);
        EXPECT_EQ(log::captured().size(), 1u) << "reported once";
        EXPECT_FALSE(fs::exists(path + ".bad"));
        fs::permissions(path, fs::perms::owner_all);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(readFile(path), R"({"LevelProgress": 5})");
        }
    }
}

// Only one process writes a data folder; a second one plays with what it read and writes nothing,
// so two copies of the game can never tear the file or undo each other's progress.
TEST_F(SettingsStore, ASecondWriterOnTheFolderPlaysOnWithoutSaving) {
    const std::string dir = tempDir();
    writeFile(dir + "/settings.json", R"({"LevelProgress": 2})");
    writeFile(dir + "/settings.json.tmp", "left by an old writer");
    writeFile(dir + "/settings.json.4242.tmp", "left by a killed writer");
    {
        DataDir first;
        first.setPath(dir);
        std::string why;
        ASSERT_EQ(first.lock(why), DataDir::Lock::Held);
        log::clearCapture();
        s.open(dir);
        EXPECT_EQ(s.getInt("LevelProgress"), 2) << "it still reads";
        EXPECT_FALSE(s.saving());
        ASSERT_EQ(log::captured().size(), 1u);
        EXPECT_NE(log::captured()[0].text.find("another copy of the game uses this data folder"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir + "/settings.json.4242.tmp")) << "the holder's temporaries are left alone";
        s.setInt("LevelProgress", 7);
        EXPECT_FALSE(s.flush());
        EXPECT_EQ(readFile(dir + "/settings.json"), R"({"LevelProgress": 2})");
    }
    // The folder is free again: the next run writes, and clears what cut-short writers left.
    s.open(dir);
    EXPECT_TRUE(s.saving());
    EXPECT_FALSE(fs::exists(dir + "/settings.json.tmp"));
    EXPECT_FALSE(fs::exists(dir + "/settings.json.4242.tmp"));
    s.setInt("LevelProgress", 7);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(s.values().at("LevelProgress"), Settings::Value(7));
    EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), false);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "settings.json");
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

// The ways a save fails that root cannot wave through. Each is reported once, however often the
// game tries; the tries back off, no try leaks a descriptor or touches the file on disk, and the
// first try that is due after the fault is gone saves the changes.
TEST_F(SettingsStore, AFailingSaveIsReportedOnceRetriedLaterAndLeaksNothing) {
    using Step = std::function<std::string(const std::string&)>;  // "" or why it cannot be done here
    const std::string before = R"({"LevelProgress": 3})";
    auto noMount = [](const std::string&) { return std::string(); };
    auto limitFileSize = [](rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {bytes, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    };
    struct Case {
        const char* what;
        Step mount;
        std::function<void(const std::string&)> fault, mend;  // before the store opens; after the tries
    };
    const Case cases[] = {
        {"the data folder is a file", noMount,
         [](const std::string& d) {
             fs::remove_all(d);
             writeFile(d, "a file");
         },
         [](const std::string& d) { fs::remove(d); }},
        {"files may not grow", noMount, [&](const std::string&) { limitFileSize(8); },
         [&](const std::string&) { limitFileSize(RLIM_INFINITY); }},
        {"a read-only file system", mountReadOnly, nullptr, unmount},
        {"a full file system",
         [&](const std::string& d) {
             if (std::string why = mountSmall(d, 64 * 1024); !why.empty()) return why;
             writeFile(d + "/settings.json", before);
             fillUp(d);
             return std::string();
         },
         nullptr, [](const std::string& d) { fs::remove(d + "/filler"); }},
    };
    enum : int { Passed, SavedDespiteFault, LeakedDescriptors, NotReportedOnce, FileTouched, TriedTooSoon, NotRecovered };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = tempDir();
        writeFile(dir + "/settings.json", before);
        // In a child either way: the faults change the whole process.
        auto r = isolated([&] { return c.mount(dir); }, [&]() -> int {
            Settings& st = Settings::get();
            if (c.fault) c.fault(dir);
            st.open(dir);
            log::clearCapture();
            st.setInt("LevelProgress", 4);
            if (st.flushIfDue(0.0)) return SavedDespiteFault;
            const int fds = openDescriptors();
            for (int i = 0; i < 200; ++i) {
                if (st.flush()) return SavedDespiteFault;
                st.flushIfDue(i / 60.0);
            }
            if (openDescriptors() != fds) return LeakedDescriptors;
            const auto& lines = log::captured();
            if (lines.size() != 1 || lines[0].level != log::Level::Error || lines[0].text.find(dir) == std::string::npos)
                return NotReportedOnce;
            if (fs::is_regular_file(dir + "/settings.json") && readFile(dir + "/settings.json") != before)
                return FileTouched;
            if (fs::is_directory(dir) && std::distance(fs::directory_iterator(dir), fs::directory_iterator()) > 2)
                return FileTouched;  // settings.json and the filler, no temporary
            c.mend(dir);
            // The explicit tries pushed the next frame's try out to the longest wait, a minute.
            if (st.flushIfDue(30.0) || !st.dirty()) return TriedTooSoon;
            if (!st.flushIfDue(70.0) || st.dirty()) return NotRecovered;
            if (lines.size() != 2 || lines[1].text.find("saved again") == std::string::npos) return NotReportedOnce;
            return Passed;
        });
        if (!r.skip.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.what, r.skip.c_str());
            continue;
        }
        const char* names[] = {"passed", "saved despite the fault", "leaked descriptors", "not reported once",
                               "touched the file on disk", "tried before the back-off ended", "did not recover"};
        EXPECT_EQ(r.status, Passed) << (r.status >= 0 && r.status <= NotRecovered ? names[r.status] : "crashed");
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
        s.openMemory();  // the child must find the folder unlocked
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
