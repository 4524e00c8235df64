#include "platform/settings/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/log/Log.h"

namespace pf {

using nlohmann::json;

Settings& Settings::get() {
    static Settings s;
    return s;
}

std::string Settings::filePath() const { return (std::filesystem::path(dir_) / "settings.json").string(); }

Result<std::map<std::string, Settings::Value>> Settings::parse(const std::string& text) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return Error{"not valid JSON"};
    if (!doc.is_object()) return Error{"expected an object of keys"};
    std::map<std::string, Value> out;
    for (auto& [k, v] : doc.items()) {
        if (v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX) {
            out[k] = v.get<int>();
        } else if (v.is_string()) {
            out[k] = v.get<std::string>();
        } else {
            return Error{"key \"" + k + "\": expected an integer or a string"};
        }
    }
    return out;
}

std::string Settings::serialise(const std::map<std::string, Value>& values) {
    json doc = json::object();
    for (auto& [k, v] : values) {
        if (std::holds_alternative<int>(v)) {
            doc[k] = std::get<int>(v);
        } else {
            doc[k] = std::get<std::string>(v);
        }
    }
    return doc.dump(2) + "\n";
}

void Settings::openMemory() {
    values_.clear();
    dir_.clear();
    memory_ = true;
    dirty_ = false;
}

void Settings::open(const std::string& dir) {
    namespace fs = std::filesystem;
    values_.clear();
    dirty_ = false;
    dir_ = dir;
    memory_ = dir.empty();
    if (memory_) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const std::string path = filePath();
    // A temporary file left by a write that was cut short holds nothing the real file lacks.
    fs::remove(path + ".tmp", ec);
    if (!fs::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto parsed = parse(ss.str());
    if (parsed) {
        values_ = std::move(parsed.value());
        return;
    }
    const std::string bad = path + ".bad";
    fs::rename(path, bad, ec);
    log::error(path + ": " + parsed.error() + "; kept aside as " + bad + ", starting from defaults");
}

bool Settings::has(const std::string& key) const { return values_.count(key) != 0; }

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return fallback;
    return std::get<int>(it->second);
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return fallback;
    return std::get<std::string>(it->second);
}

void Settings::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Settings::setString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Settings::remove(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Settings::clear() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

bool Settings::flush() {
    if (!dirty_) return true;
    if (memory_) {
        dirty_ = false;
        return true;
    }
    const std::string path = filePath();
    const std::string tmp = path + ".tmp";
    const std::string text = serialise(values_);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::error(tmp + ": cannot be written: " + std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            log::error(tmp + ": write failed: " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        log::error(tmp + ": could not be saved: " + std::strerror(errno));
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        log::error(path + ": could not be replaced: " + std::strerror(errno));
        return false;
    }
    // The rename itself is durable once the folder is synced.
    int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    dirty_ = false;
    return true;
}

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/piecefall";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/piecefall";
    return {};
}

}  // namespace pf
