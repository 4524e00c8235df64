// Test support: a fresh headless engine per test, fixture paths, and running the game binary.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace pf::test {

std::string fixture(const std::string& name);  // tests/fixtures/<name>
// A new empty folder under $TMPDIR (or /tmp), removed with everything in it when the test ends.
std::string tempDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// An input script's lines sorted by frame (stable), as the game requires: for scripts assembled
// from parts, such as a stored session and the dumps a test adds.
std::string inFrameOrder(const std::string& script);

// A fresh engine: headless, content from tests/fixtures, then content/, then the generated assets;
// settings in memory.
class TestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads a scene document given as JSON text.
    std::vector<Object*> load(const std::string& jsonText);
    void frames(int n, float dt = 1.0f / 60.0f);
    EngineConfig config;
};

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr
    nlohmann::json dump;
};
// Runs the game binary with args; adds --dump to a temp file and reads it back.
RunResult runGame(const std::vector<std::string>& args, bool withDump = true);
// Starts the game binary in the background, its output thrown away; returns its process id.
int spawnGame(const std::vector<std::string>& args);
// Runs a shell command: its exit status and its output (stdout and stderr together).
RunResult runCommand(const std::string& command);
// The fields of the component `type` on the object at `path` in a dump, or null.
nlohmann::json dumpFields(const nlohmann::json& dump, const std::string& path, const std::string& type);

}  // namespace pf::test
