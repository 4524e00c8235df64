// The game as users get it: installed with cmake --install to a scratch prefix, or unpacked
// from its Debian package with dpkg -x into a scratch root (no system change). Either way the
// binary runs from another folder on the content beside it, and the desktop entry, icons and
// metainfo are where desktops look and pass Debian's validators.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TestWorld.h"

namespace pf::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Shell = RunResult;
Shell shell(const std::string& command) { return runCommand(command); }
// A shell word.
std::string shq(const std::string& s) { return "'" + s + "'"; }

// The README's command-line block, as --help must print it.
std::string readmeUsage() {
    const std::string readme = readFile(std::string(PF_SOURCE_DIR) + "/README.md");
    const std::string head = "## Command line\n\n```\n";
    const std::size_t from = readme.find(head);
    if (from == std::string::npos) return {};
    const std::size_t start = from + head.size();
    return readme.substr(start, readme.find("```", start) - start);
}

// Checks a tree with usr-like layout under `prefix`: the binary started from a folder outside
// it plays on the content beside it, --content still overrides that, and --help prints the
// README's command line.
void expectRunsOnItsOwnContent(const std::string& prefix) {
    const std::string bin = prefix + "/" + PF_BINDIR + "/piecefall";
    const std::string share = prefix + "/" + PF_DATADIR + "/piecefall";
    ASSERT_TRUE(fs::exists(bin)) << bin;
    ASSERT_TRUE(fs::exists(share + "/content/build.json"));
    ASSERT_TRUE(fs::exists(share + "/assets/sounds/blast.wav"));
    const std::string elsewhere = tempDir();
    auto run = [&](const std::string& args) {
        return shell("cd " + shq(elsewhere) + " && " + shq(bin) + " --headless --data-dir " +
                     shq(elsewhere + "/data") + " " + args);
    };
    Shell ok = run("--frames 10 --dump " + shq(elsewhere + "/dump.json"));
    ASSERT_EQ(ok.status, 0) << ok.output;
    const json dump = json::parse(readFile(elsewhere + "/dump.json"), nullptr, false);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["frame"], 10);
    for (const auto& line : dump["log"]) {
        // The marker's line of the missing Java class is the one error a desktop run logs.
        const std::string text = line.get<std::string>();
        if (text.rfind("error: ", 0) == 0) {
            EXPECT_NE(text.find("OrvaneMarker"), std::string::npos) << text;
        }
    }
    // The installed build list, cut to two levels, is the one it reads; --content overrides it.
    writeFile(share + "/content/build.json", R"({"scenes": ["scenes/level01.json", "scenes/level02.json"]})");
    Shell cut = run("--frames 2 --scene 4");
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.output.find("the build list has 2 scenes"), std::string::npos) << cut.output;
    Shell overridden = run("--frames 2 --scene 4 --content " + shq(std::string(PF_SOURCE_DIR) + "/content"));
    EXPECT_EQ(overridden.status, 0) << overridden.output;

    Shell help = shell(shq(bin) + " --help");
    EXPECT_EQ(help.status, 0);
    const std::string usage = readmeUsage();
    ASSERT_FALSE(usage.empty()) << "README.md has no command-line block";
    EXPECT_NE(help.output.find(usage), std::string::npos) << help.output << "\nREADME:\n" << usage;
}

TEST(Install, ToAnyPrefixTheGameRunsOnTheContentBesideIt) {
    const std::string prefix = tempDir() + "/some where/opt";  // a space, too
    Shell install = shell(shq(PF_CMAKE) + " --install " + shq(PF_BUILD_DIR) + " --prefix " + shq(prefix));
    ASSERT_EQ(install.status, 0) << install.output;
    expectRunsOnItsOwnContent(prefix);
}

TEST(Install, DesktopEntryIconsAndMetainfoPassTheirValidators) {
    const std::string prefix = tempDir();
    Shell install = shell(shq(PF_CMAKE) + " --install " + shq(PF_BUILD_DIR) + " --prefix " + shq(prefix));
    ASSERT_EQ(install.status, 0) << install.output;
    const std::string share = prefix + "/" + PF_DATADIR;
    const std::string id = PF_APP_ID;
    const std::string desktop = share + "/applications/" + id + ".desktop";
    const std::string metainfo = share + "/metainfo/" + id + ".metainfo.xml";
    Shell entry = shell("desktop-file-validate " + shq(desktop));
    EXPECT_EQ(entry.status, 0) << entry.output;
    EXPECT_EQ(entry.output, "") << "warnings count too";
    Shell meta = shell("appstreamcli validate --no-net --pedantic " + shq(metainfo));
    EXPECT_EQ(meta.status, 0) << meta.output;
    EXPECT_EQ(meta.output.find("W:"), std::string::npos) << meta.output;
    EXPECT_EQ(meta.output.find("P:"), std::string::npos) << meta.output;
    // The entry names the icon and the metainfo the entry, by the one application id.
    EXPECT_NE(readFile(desktop).find("\nIcon=" + id + "\n"), std::string::npos);
    const std::string xml = readFile(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<release version=\"1.26\""), std::string::npos) << "the game's version";
    for (int size : {64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = share + "/icons/hicolor/" + dir + "/apps/" + id + ".png";
        int w = 0, h = 0, channels = 0;
        ASSERT_EQ(stbi_info(png.c_str(), &w, &h, &channels), 1) << png;
        EXPECT_EQ(w, size);
        EXPECT_EQ(h, size);
        EXPECT_EQ(channels, 4) << "transparent corners need alpha";
    }
    const std::string svg = readFile(share + "/icons/hicolor/scalable/apps/" + id + ".svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(Package, TheDebianPackageUnpackedIntoAScratchRootRuns) {
    const std::string out = tempDir();
    Shell pack = shell("cd " + shq(PF_BUILD_DIR) + " && " + shq(PF_CPACK) + " -G DEB -B " + shq(out));
    ASSERT_EQ(pack.status, 0) << pack.output;
    std::string deb;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << pack.output;
    // The shared libraries the game links come as dependencies; so do the font and GL driver.
    Shell depends = shell("dpkg-deb -f " + shq(deb) + " Depends");
    EXPECT_EQ(depends.status, 0);
    for (const char* d : {"libsdl2-2.0-0", "libbullet", "fonts-dejavu-core", "libgl1-mesa-dri"})
        EXPECT_NE(depends.output.find(d), std::string::npos) << d << " in " << depends.output;
    const std::string root = out + "/root";
    Shell unpack = shell("dpkg -x " + shq(deb) + " " + shq(root));
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_TRUE(fs::exists(root + "/usr/share/applications/" + std::string(PF_APP_ID) + ".desktop"));
    expectRunsOnItsOwnContent(root + "/usr");
}

}  // namespace
}  // namespace pf::test
