// The settings file as the game opens it: any bytes in settings.json give a store that reads,
// takes a write and flushes it; what it then holds on disk opens again to the same values.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (pf::log::setQuiet(true), true);
    (void)quiet;
    const std::string dir = pf::fuzz::scratch() + "/data";
    std::filesystem::remove_all(dir);
    pf::fuzz::writeBytes(dir + "/settings.json", data, size);
    auto& s = pf::Settings::get();
    s.open(dir);
    (void)s.getInt("LevelProgress", 0);
    (void)s.getString("T1", "");
    s.setInt("FuzzKey", 7);
    if (!s.flush()) return 0;
    const auto before = s.values();
    s.open(dir);
    if (s.values() != before) __builtin_trap();
    s.openMemory();
    pf::log::clearCapture();
    return 0;
}
