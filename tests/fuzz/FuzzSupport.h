// Shared pieces of the fuzz targets: a scratch content folder for loaders that read files by
// name, and the one-line rule for error messages.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace pf::fuzz {

// A folder of this process for files the loaders read; removed at exit.
// The name is never freed: the exit handler that removes the folder runs after static strings die.
inline const std::string& scratch() {
    static const std::string* dir = [] {
        auto* d = new std::string((std::filesystem::temp_directory_path() / ("pf-fuzz-" + std::to_string(::getpid()))).string());
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return d;
    }();
    return *dir;
}

inline void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A failure says why, on one line.
inline void checkErrorLine(const std::string& e) {
    if (e.empty() || e.find('\n') != std::string::npos) __builtin_trap();
}

}  // namespace pf::fuzz

#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace pf::fuzz {

// A quiet headless engine with its settings in memory, for targets that run the engine. A
// content folder given here is the engine's own; `assets` joins it in the search.
inline bool startEngine(const char* contentDir = nullptr, const char* assetsDir = nullptr) {
    log::setQuiet(true);
    EngineConfig cfg;
    cfg.headless = true;
    if (contentDir) cfg.contentDir = contentDir;
    if (assetsDir) cfg.assetsDir = assetsDir;
    Settings::get().openMemory();
    Engine::get().init(cfg);
    return true;
}

// Loads the bytes as the content file `name` of a scratch folder searched before `roots`, as a
// scene naming it would, after clearing the loader's cache; a refusal is one line.
template <class T>
void loadAsset(const std::uint8_t* data, std::size_t size, const std::string& name,
               std::vector<std::string> roots, void (*clearCache)()) {
    const std::string dir = scratch() + "/assets";
    writeBytes(dir + "/" + name, data, size);
    roots.insert(roots.begin(), dir);
    content::setRoots(roots);
    clearCache();
    auto a = Asset<T>::byName(name);
    if (!a) checkErrorLine(a.error());
    clearCache();
}

}  // namespace pf::fuzz
