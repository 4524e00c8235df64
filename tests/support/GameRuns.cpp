/*
 * Reads the shipped text files and plays the game binary from a script to collect its state at
 * chosen frames. playDumps builds a temporary folder with settings and one merged script, runs the
 * game to its end, then parses the dump files it left. The dumps pass through files, so they are
 * read after the process has exited.
 */
#include "support/GameRuns.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/TestWorld.h"

namespace pf::test {

std::vector<std::string> shippedLanguages() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(std::string(PF_SOURCE_DIR) + "/content/text"))
        if (e.path().extension() == ".txt") out.push_back(e.path().stem().string());
    // Directory iteration has no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, std::string> shippedDictionary(const std::string& language) {
    std::map<std::string, std::string> out;
    std::ifstream in(std::string(PF_SOURCE_DIR) + "/content/text/" + language + ".txt");
    // Splits at the first equals sign, so a=b=c maps a to b=c. Lines without one are skipped, and
    // a repeated key keeps its last value.
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

std::vector<std::string> scriptLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::map<int, nlohmann::json> playDumps(const nlohmann::json& stored, std::vector<std::string> lines,
                                        const std::vector<int>& dumpAt, int frames,
                                        const std::vector<std::string>& args) {
    using nlohmann::json;
    const std::string dir = tempDir();
    std::filesystem::create_directories(dir + "/data");
    if (!stored.is_null()) writeFile(dir + "/data/settings.json", stored.dump());
    // Appended after the script's own lines, so the stable sort below keeps each dump behind the
    // other lines of its frame.
    for (int f : dumpAt) lines.push_back(json({{"frame", f}, {"dump", dir + "/d" + std::to_string(f) + ".json"}}).dump());
    // The game applies a script's lines in file order, each when its frame comes, so a line of an
    // earlier frame after a later one would wait for it: put them in frame order.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        // A line without a frame counts as frame 0.
        return json::parse(a).value("frame", 0) < json::parse(b).value("frame", 0);
    });
    std::string text;
    for (auto& l : lines) text += l + "\n";
    writeFile(dir + "/script.jsonl", text);
    std::vector<std::string> all = {"--headless", "--data-dir", dir + "/data", "--input", dir + "/script.jsonl",
                                    "--frames", std::to_string(frames)};
    all.insert(all.end(), args.begin(), args.end());
    RunResult r = runGame(all, false);
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<int, json> out;
    for (int f : dumpAt) {
        const std::string p = dir + "/d" + std::to_string(f) + ".json";
        // With exceptions off, a broken dump becomes a discarded json value instead of a throw.
        if (std::filesystem::exists(p)) out[f] = json::parse(readFile(p), nullptr, false);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return out;
}

}  // namespace pf::test
