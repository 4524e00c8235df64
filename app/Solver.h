// The level solver: searches every sequence of shots (one grid point per bomb, fired once the
// level rests) for the fewest bombs that win, and how forgiving each winning sequence is.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pf::app {

struct SolveOptions {
    int scene = 0;
    std::string contentDir;  // "" = the default content
    int maxBombs = -1;       // -1 = the level's bomb count
    int jobs = 0;            // 0 = the number of cores
    bool robustness = true;  // margins of the winning sequences of par bombs
    bool firstOnly = false;  // stop at the first winning sequence of par bombs (par stays exact)
};

struct Shot {
    int x = 0, z = 0;         // the grid point
    float aimX = 0, aimZ = 0;  // where the pointer aims on the board (it snaps to x, z)
    long frame = 0;            // the frame of the press, counting from the level's start
};

struct Sequence {
    std::vector<Shot> shots;
    double margin = 0.0;  // share of the 8 neighbours of each shot that also win
    bool played = true;   // false: known to win through an equivalent state, not played itself
};

struct SolveResult {
    bool ok = false;  // false: the scene could not be set up (error says why)
    std::string error;
    int bombs = 0;
    std::optional<int> par;
    long long searched = 0;           // sequences tried
    std::vector<Sequence> winning;    // every winning sequence of par bombs found
    std::optional<Sequence> best;     // the most forgiving of them
    int firstShots = 0;               // the first shots the player has (grid points that move a body)
    int winningFirstShots = 0;        // of those, the ones that start a winning sequence of par bombs
    std::vector<std::pair<int, int>> winningFirsts;  // their grid points
    double firstWinShare() const {
        return firstShots == 0 ? 0.0 : static_cast<double>(winningFirstShots) / firstShots;
    }
    double seconds = 0.0;
};

// Searches scene `options.scene` exhaustively up to the bomb limit.
SolveResult solveScene(const SolveOptions& options);

// The best sequence as an input script that `piecefall --scene N` plays to the win.
std::string replayScript(const Sequence& sequence);

// The command line of piecefall-solve (argv[0] excluded); returns the exit status.
int solveMain(const std::vector<std::string>& args);

}  // namespace pf::app
