/*
 * Turns the argument list into Options, then plays one whole session from them and returns its
 * exit status. parseCommandLine() only reads arguments; run() prints what it hands back, loads the
 * input script, sets up the engine and steps it until it is finished. Before each frame the loop
 * applies the script entries that are due, using the check and apply pairs from
 * registerCoreActions(), and the recorder gets that frame's duration so the session can be played
 * back. The engine and the table of scripted durations outlive a call, so run() resets the one and
 * clears the other first.
 */
#include "app/Driver.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "app/InstallPaths.h"
#include "app/Usage.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"

#ifndef PF_VERSION
#define PF_VERSION "1.26"
#endif

namespace pf::app {

using nlohmann::json;

namespace {

Status fail(const std::string& what) { return Error{what}; }

// Longest runs the command line accepts: half a year at 60 frames a second.
constexpr std::uint64_t kMaxFrames = 1000000000;
// At 60 frames a second this is 9.6e8 frames, just under kMaxFrames, so both limits allow about
// the same length of run.
constexpr double kMaxSeconds = 1.6e7;

Status checkButton(const json& v) {
    if (!v.is_string() || (v != "Fire1" && v != "Fire2" && v != "Back"))
        return fail("expected \"Fire1\", \"Fire2\" or \"Back\"");
    return {};
}

// Replaces any earlier file. On failure run() turns the false into exit status 2, while the "dump"
// script action leaves it at the log line and plays on.
bool writeDump(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Log lines may quote file names that are not UTF-8; they must not abort the dump.
    out << Engine::get().dump().dump(1, ' ', false, json::error_handler_t::replace) << '\n';
    // A failed open also ends up here: the stream is then already in its failed state and the
    // write above does nothing.
    if (!out) {
        log::error(path + ": the dump could not be written");
        return false;
    }
    return true;
}

// A number option's check: finite and within [lo, hi]. CLI11's own number checks let NaN and
// infinity through (NaN is not "<= 0"), and a run for NaN seconds never ends.
CLI::Validator finiteIn(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            double v = 0;
            const char* end = s.data() + s.size();
            auto [p, ec] = std::from_chars(s.data(), end, v);
            // The whole text must be used up: "1.5s" stops at the s and is refused. "inf" and
            // "nan" do parse, which is why isfinite is asked before the range.
            if (ec != std::errc() || p != end || !std::isfinite(v) || v < lo || v > hi)
                return "expected a number from " + shortNumber(lo) + " to " + shortNumber(hi) + ", not " + quote(s);
            return {};
        },
        "");
}

// A whole-number option's check: digits only, within [lo, hi] (no sign wrapping, no saturating).
CLI::Validator wholeIn(std::uint64_t lo, std::uint64_t hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            std::uint64_t v = 0;
            const char* end = s.data() + s.size();
            auto [p, ec] = std::from_chars(s.data(), end, v);
            // For an unsigned type from_chars takes no sign, so "-1" fails to parse instead of
            // wrapping, and a value past 64 bits gives an out-of-range error instead of the
            // largest number.
            if (ec != std::errc() || p != end || v < lo || v > hi)
                return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                       quote(s);
            return {};
        },
        "");
}

// CLI11's messages echo the arguments; a newline in one must not split the error line.
std::string oneLine(std::string s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// WxH with each side from 16 to 16384; false for anything else.
bool parseSize(const std::string& s, int& w, int& h) {
    const char* end = s.data() + s.size();
    // For "1280x720" this reads 1280 and leaves p on the x; the second read starts behind it and
    // must reach the end. The p == end test has to come before *p is looked at. On false, w and h
    // may already be overwritten, so the caller must not use them.
    auto [p, ec] = std::from_chars(s.data(), end, w);
    if (ec != std::errc() || p == end || *p != 'x') return false;
    auto [q, ec2] = std::from_chars(p + 1, end, h);
    return ec2 == std::errc() && q == end && w >= 16 && h >= 16 && w <= 16384 && h <= 16384;
}

// The per-frame duration that a script set for a frame, if any.
std::map<std::int64_t, float>& scriptedDt() {
    // Keyed by frame number. It lives as long as the process, so a second run() would see the
    // first one's entries if it did not clear them.
    static std::map<std::int64_t, float> m;
    return m;
}

}  // namespace

// Each action is a check, which returns an error or an empty Status, and an apply, which carries
// it out. The applies read the value with get<>() and no type test of their own, so a value must
// have passed the check first.
void registerCoreActions() {
    auto& a = ScriptActions::get();
    a.add("down", {checkButton, [](const json& v) { Input::get().setButton(v.get<std::string>(), true); }});
    a.add("up", {checkButton, [](const json& v) { Input::get().setButton(v.get<std::string>(), false); }});
    a.add("axis", {[](const json& v) -> Status {
                       if (!v.is_object() || v.empty()) return fail("expected {\"Vertical\": value}");
                       // One action may set several axes, and one bad value refuses them all. The
                       // range test is a negated "inside", so a NaN fails it too.
                       for (auto& [k, x] : v.items())
                           if (!x.is_number() || !(x.get<double>() >= -1.0 && x.get<double>() <= 1.0))
                               return fail(quote(k) + ": expected a number from -1 to 1");
                       return {};
                   },
                   [](const json& v) {
                       for (auto& [k, x] : v.items()) Input::get().setAxis(k, x.get<float>());
                   }});
    a.add("app", {[](const json& v) -> Status {
                      if (!v.is_string() || (v != "pause" && v != "resume" && v != "quit"))
                          return fail("expected \"pause\", \"resume\" or \"quit\"");
                      return {};
                  },
                  [](const json& v) {
                      if (v == "pause") Engine::get().appPause(true);
                      if (v == "resume") Engine::get().appPause(false);
                      if (v == "quit") Engine::get().quit();
                  }});
    a.add("send", {[](const json& v) -> Status {
                       if (!v.is_string()) return fail("expected \"object:Type.Message\"");
                       const std::string s = v.get<std::string>();
                       // Both splits use the last match. In "uiBombs:js_uiBomb.Msg" the colon is
                       // at 7 and the dot at 17, giving a type of 17 - 7 - 1 = 9 characters. An
                       // object name may hold colons or dots, but the last dot must follow the
                       // last colon.
                       auto colon = s.rfind(':');
                       auto dot = s.rfind('.');
                       if (colon == std::string::npos || dot == std::string::npos || dot < colon)
                           return fail("expected \"object:Type.Message\"");
                       return {};
                   },
                   [](const json& v) {
                       const std::string s = v.get<std::string>();
                       auto colon = s.rfind(':');
                       auto dot = s.rfind('.');
                       std::string objName = s.substr(0, colon);
                       std::string type = s.substr(colon + 1, dot - colon - 1);
                       std::string msg = s.substr(dot + 1);
                       Object* o = objName.find('/') != std::string::npos ? world().findPath(objName, true)
                                                                          : world().find(objName, true);
                       // The check sees only the text; whether the object exists depends on the
                       // scene at this moment. A miss is logged and the session goes on.
                       if (!o) {
                           log::error("send " + s + ": no object " + quote(objName));
                           return;
                       }
                       if (!world().send(*o, type, msg)) log::error("send " + s + ": no such component or message");
                   }});
    // run() applies actions ahead of engine.frame(), so the dump shows the state before the frame
    // it is scheduled for.
    a.add("dump", {[](const json& v) -> Status {
                       if (!v.is_string() || v.get<std::string>().empty()) return fail("expected a file name");
                       return {};
                   },
                   [](const json& v) { writeDump(v.get<std::string>()); }});
    // The apply is empty because run() copies these values into scriptedDt() before the first
    // frame and looks them up there.
    a.add("dt", {[](const json& v) -> Status {
                     if (!v.is_number() || v.get<double>() <= 0.0 || v.get<double>() > 10.0)
                         return fail("expected a frame duration in seconds (0 to 10)");
                     return {};
                 },
                 [](const json&) {}});
    // Negative numbers and fractions are not unsigned in the JSON library, so the check refuses
    // them.
    a.add("seed", {[](const json& v) -> Status {
                       if (!v.is_number_unsigned()) return fail("expected a whole number");
                       return {};
                   },
                   [](const json& v) { random::seed(v.get<std::uint64_t>()); }});
}

CommandLine parseCommandLine(const std::vector<std::string>& argsIn) {
    CLI::App cli{"Piecefall: a physics puzzle with black and white pieces and a few bombs", "piecefall"};
    cli.formatter(usageFormatter());
    Options o;
    // Set before parsing, so that --content simply overwrites it.
    o.contentDir = defaultContentPaths().content;
    bool version = false;
    std::string size = "1280x720";
    cli.add_flag("--headless", o.headless, "no window and no audio device; fixed frame time");
    cli.add_option("--data-dir", o.dataDir, "folder of settings.json (default: the per-user data folder)");
    cli.add_option("--content", o.contentDir, "content folder");
    // Checked as text first: a number the option's type cannot hold must not wrap or saturate.
    cli.add_option("--scene", o.scene, "build index to load first")->check(wholeIn(0, 100000));
    auto* framesOpt = cli.add_option("--frames", o.frames, "quit after N frames")->check(wholeIn(1, kMaxFrames));
    // The lower limit keeps out 0, since run() takes only a positive value as a given limit.
    // Naming both --seconds and --frames is a parse error.
    cli.add_option("--seconds", o.seconds, "quit after T seconds of unscaled time")
        ->check(finiteIn(1e-6, kMaxSeconds))
        ->excludes(framesOpt);
    cli.add_option("--dt", o.dt, "frame time of headless runs in seconds")->check(finiteIn(1e-4, 1.0));
    cli.add_option("--input", o.input, "input script (JSON lines)");
    cli.add_option("--dump", o.dump, "write the state as JSON at exit");
    cli.add_option("--screenshot", o.screenshot, "write a PNG of the last frame");
    cli.add_option("--size", size, "window size WxH");
    cli.add_option("--language", o.language, "language name, e.g. German");
    // Seed 0 is valid and also the default, so only this callback can tell that the option was
    // given.
    cli.add_option("--seed", o.seed, "random seed")
        ->check(wholeIn(0, UINT64_MAX))
        ->each([&](const std::string&) { o.seedGiven = true; });
    cli.add_option("--record", o.record, "write the session as an input script");
    cli.add_flag("--version", version, "print the version and exit");

    CommandLine r;
    // CLI11 takes arguments from the back of the vector, so they are handed over in reverse.
    std::vector<std::string> args(argsIn.rbegin(), argsIn.rend());
    try {
        cli.parse(args);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a kind of ParseError: this handler must stand first, or --help
        // would end with status 2.
        r.out = cli.help();
        return r;
    } catch (const CLI::ParseError& e) {
        r.status = 2;
        r.err = oneLine(e.what());
        return r;
    }
    // Tested before the size, so --version answers even beside a malformed --size.
    if (version) {
        r.out = std::string(PF_VERSION) + "\n";
        return r;
    }
    if (!parseSize(size, o.width, o.height)) {
        r.status = 2;
        r.err = "--size " + quote(size) + ": expected WxH from 16x16 to 16384x16384, e.g. 1280x720";
        return r;
    }
    // The one path that fills options; run() takes an empty one as the sign to print and exit.
    r.options = std::move(o);
    return r;
}

int run(const std::vector<std::string>& argsIn) {
    CommandLine cl = parseCommandLine(argsIn);
    if (!cl.options) {
        std::fputs(cl.out.c_str(), stdout);
        if (!cl.err.empty()) std::fprintf(stderr, "piecefall: %s\n", cl.err.c_str());
        return cl.status;
    }
    // o, and the string references below, point into cl, which therefore has to live until the end
    // of the run.
    Options& o = *cl.options;
    const bool headless = o.headless;
    const std::string &input = o.input, &dump = o.dump, &record = o.record;
    const int scene = o.scene;
    const long long frames = o.frames;
    const double seconds = o.seconds, dt = o.dt;
    std::uint64_t seed = o.seed;
    bool seedGiven = o.seedGiven;

    registerCoreActions();
    std::vector<ScriptAction> script;
    // Read and parsed before the engine is touched, so a bad script ends the run with nothing to
    // shut down.
    if (!input.empty()) {
        auto text = content::readText(input);
        if (!text) {
            std::fprintf(stderr, "piecefall: %s\n", text.error().c_str());
            return 2;
        }
        auto parsed = parseScript(text.value(), input);
        if (!parsed) {
            std::fprintf(stderr, "piecefall: %s\n", parsed.error().c_str());
            return 2;
        }
        script = std::move(parsed.value());
    }
    scriptedDt().clear();
    for (auto& a : script) {
        if (a.kind == "dt") scriptedDt()[a.frame] = a.value.get<float>();
        // --seed beats the script, and the first seed at frame 0 beats later ones. With --seed 5
        // and a recording that starts with seed 9, the run uses 5.
        if (a.kind == "seed" && a.frame == 0 && !seedGiven) {
            seed = a.value.get<std::uint64_t>();
            seedGiven = true;
        }
    }
    // A fixed seed makes headless runs repeatable by default; a windowed game starts from the
    // clock.
    if (!seedGiven) seed = headless ? 1 : static_cast<std::uint64_t>(
                                              std::chrono::steady_clock::now().time_since_epoch().count());

    EngineConfig cfg;
    cfg.headless = headless;
    cfg.contentDir = o.contentDir;
    cfg.assetsDir = defaultContentPaths().assets;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.seed = seed;
    cfg.language = o.language;
    cfg.version = PF_VERSION;
    cfg.screenshot = o.screenshot;
    cfg.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;

    Engine& engine = Engine::get();
    engine.reset();
    log::setQuiet(false);
    content::setRoots({cfg.contentDir, cfg.assetsDir});
    auto& scenes = SceneManager::get();
    // Loaded before init so that --scene can be checked against the number of scenes while
    // stopping is still simple.
    if (Status s = scenes.loadBuildList(); !s) {
        std::fprintf(stderr, "piecefall: %s\n", s.error().c_str());
        return 2;
    }
    // The default of -1 passes and later becomes scene 0. With 3 scenes, 0 to 2 are accepted.
    if (scene >= scenes.sceneCount()) {
        std::fprintf(stderr, "piecefall: --scene %d: the build list has %d scenes\n", scene, scenes.sceneCount());
        return 2;
    }
    Settings::get().open(cfg.dataDir);
    engine.init(cfg);
    if (!engine.initError().empty()) {
        std::fprintf(stderr, "piecefall: %s\n", engine.initError().c_str());
        return 2;
    }
    if (!record.empty()) {
        Recorder::get().start(record);
        // Writes down the seed actually in use, even one from the clock. On playback the frame 0
        // rule above picks it up.
        Recorder::get().record(0, "seed", seed);
    }
    if (Status s = scenes.loadNow(scene < 0 ? 0 : scene); !s) {
        std::fprintf(stderr, "piecefall: %s\n", s.error().c_str());
        engine.shutdown();
        return 2;
    }

    std::size_t next = 0;
    auto last = std::chrono::steady_clock::now();
    while (!engine.finished()) {
        const std::int64_t f = time().frame;
        // Entries are taken strictly in order, so the script must be sorted by frame: one with a
        // late frame holds back those behind it. Using <= lets several entries share a frame.
        while (next < script.size() && script[next].frame <= f) {
            const auto& a = script[next++];
            // Both were dealt with before the loop. The duration is recorded below for every
            // frame, so recording it here would write it twice.
            if (a.kind == "dt" || a.kind == "seed") continue;
            // A replayed script records itself as written; the Input setters stay quiet meanwhile.
            if (a.kind != "dump") Recorder::get().record(f, a.kind, a.value);
            Recorder::get().setQuiet(true);
            if (const auto* h = ScriptActions::get().find(a.kind)) h->apply(a.value);
            Recorder::get().setQuiet(false);
        }
        float frameDt = static_cast<float>(dt);
        // A scripted duration wins over --dt and over the real clock, and skips the sleep; it
        // holds for this frame only.
        if (auto it = scriptedDt().find(f); it != scriptedDt().end()) {
            frameDt = it->second;
        } else if (!headless) {
            // Windowed: pace to the target frame rate and use the real duration.
            const double target = 1.0 / std::max(1, time().targetFrameRate);
            auto now = std::chrono::steady_clock::now();
            double elapsed = std::chrono::duration<double>(now - last).count();
            // At a target of 60 a frame lasts 16.7 ms, so after 10 ms of work this sleeps for the
            // other 6.7.
            if (elapsed < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - elapsed));
            // Read again because a sleep may last longer than asked. The 0.1 s cap turns a
            // two-second stall into one step of 0.1 s instead of a huge jump.
            now = std::chrono::steady_clock::now();
            frameDt = static_cast<float>(std::min(0.1, std::chrono::duration<double>(now - last).count()));
            // There is no earlier frame to measure from, so the first one gets the nominal length.
            if (f == 0) frameDt = static_cast<float>(target);
            last = now;
        }
        // Every frame's duration, headless too: the replay must not depend on its own --dt.
        Recorder::get().record(f, "dt", frameDt);
        // Decided before the frame runs, so the engine can be told in time. Frames count from 0:
        // with --frames 3 the last is f = 2. The 1e-9 keeps a rounding shortfall from adding a
        // frame.
        const bool lastFrame = (frames > 0 && f + 1 >= frames) ||
                               (seconds > 0 && time().unscaledTime + frameDt >= seconds - 1e-9);
        engine.setLastFrame(lastFrame);
        engine.frame(frameDt);
        if (!engine.lastLoadError().empty()) {
            // A level that cannot be built must not leave the game in the previous one.
            std::fprintf(stderr, "piecefall: %s\n", engine.lastLoadError().c_str());
            Recorder::get().stop();
            engine.shutdown();
            return 2;
        }
        // Called after frame(), so the last frame is played in full.
        if (lastFrame) engine.finish();
        // The replay ends where this session ended, however it ended.
        if (engine.finished()) Recorder::get().record(f, "app", "quit");
    }
    int status = 0;
    // Recording and dump are both attempted even if one fails, and either failure gives status 2.
    // The dump reads the live engine, so it must come before shutdown().
    if (!Recorder::get().stop()) status = 2;
    if (!dump.empty() && !writeDump(dump)) status = 2;
    engine.shutdown();
    return status;
}

}  // namespace pf::app
