/*
 * Turns JSON scene and template documents into live objects in the world. Text is located under
 * the content roots, scanned and parsed, then walked by a Builder that expands includes and
 * template references, applies overrides, creates objects and attaches components with their
 * fields. Fixups queued in the LoadContext run once the whole tree stands, and a failure at any
 * step removes what was built and comes back as one error line. The instantiate functions and
 * SceneManager sit on top and awaken the finished objects. Templates share one cache that lives
 * until SceneManager::reset, and a scene change is first requested, then performed by
 * performPendingLoad.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"

namespace pf {

namespace content {
constexpr int kMaxJsonDepth = 256;

namespace {
// The list is a function-local static, so it is ready on first use, even during static
// initialisation. Until setRoots replaces it, the single root is the relative folder "content".
std::vector<std::string>& rootList() {
    static std::vector<std::string> r{"content"};
    return r;
}
}  // namespace
void setRoots(std::vector<std::string> roots) { rootList() = std::move(roots); }
const std::vector<std::string>& roots() { return rootList(); }

// Returns the path of the first root that holds the file, so the order of the roots decides which
// one wins: with roots {"a", "b"} and x.json in both, the result is a/x.json. An empty string
// means refused or not found, and callers must test for it. Any name containing ".." is refused,
// even inside a longer word.
std::string resolve(const std::string& name) {
    namespace fs = std::filesystem;
    // Content names stay inside the content roots.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return {};
    for (const auto& root : rootList()) {
        fs::path p = fs::path(root) / name;
        std::error_code ec;
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing, so the search simply moves on to the next root.
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

Result<std::string> readText(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder opens like an empty file; it must not read as empty content.
    if (fs::is_directory(path, ec)) return Error{path + ": is a folder, expected a file"};
    // Binary mode keeps the bytes as stored, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path + ": cannot be read"};
    std::ostringstream ss;
    // For an empty file this sets the fail bit on ss, not on in, so the file comes back as an
    // empty string and it is left to the parser to reject it.
    ss << in.rdbuf();
    if (in.bad()) return Error{path + ": cannot be read"};
    return ss.str();
}

namespace {
// "line L, column C" of a byte offset (1-based), for error lines.
std::string placeOf(const std::string& text, std::size_t byte) {
    // An error at the end of the input may point past the last byte; it is clamped so the loop
    // below stays inside the text.
    byte = std::min(byte, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < byte; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const std::string column = "column " + std::to_string(byte - lineStart + 1);
    // One-line texts (script lines) have their line named by the caller.
    if (text.find('\n') == std::string::npos) return column;
    return "line " + std::to_string(line) + ", " + column;
}

// What the parser cannot say with a place: the first value nested deeper than the limit (copies
// and comparisons of a document recurse once per level) and the first number out of range.
struct Fault {
    std::size_t at = std::string::npos;
    std::string what;
};
// A light pass over the raw text that tracks only strings, brackets and numbers; other syntax
// errors are left to the parser. An empty "what" in the result means nothing was found.
Fault scanJson(const std::string& text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Brackets and digits inside strings must not count, so the whole string is skipped. A
            // backslash skips the character after it, which keeps an escaped quote from ending the
            // string early.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            // Depth is raised before the test, so 256 open brackets pass and the 257th is reported
            // at its own position.
            if (++depth > kMaxJsonDepth)
                return {i, "values nest deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes the longest run of number characters without checking its grammar. strchr also
            // matches the terminating zero of its set, so a zero byte in the text has to be
            // excluded separately.
            std::size_t end = i;
            while (end < text.size() && std::strchr("+-.eE0123456789", text[end]) && text[end] != '\0') ++end;
            // strtod returns infinity for a value too large for a double, so 1e999 is caught here
            // while 1e300 passes. For a malformed run it converts the leading part and the parser
            // rejects the rest.
            const double v = std::strtod(text.substr(i, end - i).c_str(), nullptr);
            if (!std::isfinite(v)) return {i, "number out of range (expected a finite number)"};
            // The run holds at least the character at i, so end - 1 is never before i, and the
            // loop's own ++i continues right after the number.
            i = end - 1;
        }
    }
    return {};
}
}  // namespace

// The scan comes first because its faults carry a place and stop the text before a deeply nested
// document is built. The path is used only in error lines, so text that did not come from a file
// can be parsed too.
Result<json> parseJson(const std::string& text, const std::string& path) {
    if (Fault f = scanJson(text); !f.what.empty()) return Error{path + ": " + placeOf(text, f.at) + ": " + f.what};
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's byte is one past the offending character.
        return Error{path + ": " + placeOf(text, e.byte == 0 ? 0 : e.byte - 1) + ": not valid JSON"};
    } catch (const json::exception&) {
        return Error{path + ": not valid JSON"};
    }
}

Result<json> readJson(const std::string& path) {
    auto text = readText(path);
    if (!text) return Error{text.error()};
    return parseJson(text.value(), path);
}
}  // namespace content

namespace {

// One depth counter is shared by includes, child objects and object template references. A list
// included at depth 10 therefore leaves 22 further levels for its objects' children before 32 is
// exceeded.
constexpr int kMaxDepth = 32;
// Objects and template copies one instantiation may make: includes that each include the next
// twice would otherwise expand without end.
constexpr std::size_t kMaxExpansion = 50000;

std::string nameOf(const json& obj) {
    if (obj.is_object()) {
        auto it = obj.find("name");
        if (it != obj.end() && it->is_string()) return it->get<std::string>();
    }
    return "Object";
}

// Builds the place used in error lines, such as objects[2] "Player". The index stays in it because
// names may be missing or repeated.
std::string describe(const json& obj, const std::string& where) {
    std::string s = where;
    if (obj.is_object() && obj.contains("name") && obj["name"].is_string())
        s += " " + quote(obj["name"].get<std::string>());
    return s;
}

// Keyed by content name. Holders of a shared_ptr keep their template alive even after the cache is
// cleared.
std::map<std::string, std::shared_ptr<Template>>& templateCache() {
    static std::map<std::string, std::shared_ptr<Template>> cache;
    return cache;
}

// Only a document that passed the checks is cached, so a failed name is read again on the next
// request. The cached template is shared by its users, so anything that applies overrides must
// work on a copy of its document.
Result<std::shared_ptr<Template>> loadTemplate(const std::string& name) {
    auto& cache = templateCache();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string path = content::resolve(name);
    if (path.empty()) return Error{"template " + quote(name) + " not found in the content folder"};
    auto doc = content::readJson(path);
    if (!doc) return Error{doc.error()};
    if (!doc.value().is_object() || !doc.value().contains("objects") || !doc.value()["objects"].is_array())
        return Error{path + ": expected an object with an \"objects\" array"};
    auto t = std::make_shared<Template>(Template{name, path, std::move(doc.value())});
    cache[name] = t;
    return t;
}

// The object declared with this type runs the constructor during static initialisation. Templates
// requested through AssetLoader then come from the same cache as those named in includes.
struct TemplateLoaderInstall {
    TemplateLoaderInstall() {
        AssetLoader<Template>::kind = "template";
        AssetLoader<Template>::load = [](const std::string& n) -> Result<std::shared_ptr<Template>> {
            return loadTemplate(n);
        };
    }
} templateLoaderInstall;

// Finds the object JSON at "A/B/C" among a list of object JSONs (for overrides).
json* findJsonPath(json& objects, std::string_view path) {
    // "A/B/C" splits into head "A" and rest "B/C", and the recursion looks for the rest among the
    // children of A. Without a slash the rest is empty and the match itself is the result.
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!objects.is_array()) return nullptr;
    // The first object with the name decides: siblings with the same name further on are not
    // tried, even when the rest of the path is missing below the first. The returned pointer leads
    // into the given JSON and is valid only while the arrays around it are not resized.
    for (auto& o : objects) {
        if (!o.is_object() || !o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>() != head)
            continue;
        if (rest.empty()) return &o;
        if (!o.contains("children")) return nullptr;
        return findJsonPath(o["children"], rest);
    }
    return nullptr;
}

// Applies {"path": {key: value, "components": {"Type": {field: value}}}} to a copy of objects.
Status applyOverrides(json& objects, const json& overrides, const std::string& where) {
    if (!overrides.is_object()) return Error{where + ": \"overrides\": expected an object of object paths"};
    for (auto& [path, patch] : overrides.items()) {
        json* target = findJsonPath(objects, path);
        if (!target) return Error{where + ": \"overrides\": no object " + quote(path) + " in the template"};
        if (!patch.is_object()) return Error{where + ": \"overrides\" " + quote(path) + ": expected an object"};
        for (auto& [key, value] : patch.items()) {
            if (key != "components") {
                (*target)[key] = value;
                continue;
            }
            if (!value.is_object())
                return Error{where + ": \"overrides\" " + quote(path) + ": \"components\": expected {type: fields}"};
            if (!target->contains("components")) (*target)["components"] = json::array();
            json& comps = (*target)["components"];
            if (!comps.is_array()) return Error{where + ": " + quote(path) + ": \"components\" is not an array"};
            for (auto& [type, fields] : value.items()) {
                if (!fields.is_object())
                    return Error{where + ": \"overrides\" " + quote(path) + " / " + quote(type) + ": expected an object of fields"};
                json* comp = nullptr;
                // The first component of the type receives the fields. If the object has none, one
                // is added, so an override can also give an object a new component.
                for (auto& c : comps)
                    if (c.is_object() && c.contains("type") && c["type"] == type) {
                        comp = &c;
                        break;
                    }
                if (!comp) {
                    comps.push_back({{"type", type}, {"fields", json::object()}});
                    comp = &comps.back();
                }
                // Fields not named in the patch keep the template's values: {"speed": 1, "size":
                // 2} patched with {"speed": 5} becomes {"speed": 5, "size": 2}.
                if (!comp->contains("fields") || !(*comp)["fields"].is_object()) (*comp)["fields"] = json::object();
                for (auto& [f, v] : fields.items()) (*comp)["fields"][f] = v;
            }
        }
    }
    return {};
}

// Walks one document and holds the state of a single build: the chain of open templates, the
// expansion count and whether an error is already complete. After an error the build is over and
// the instance is not used again. The top file name is kept apart because ctx_.file changes while
// includes are built.
class Builder {
public:
    Builder(LoadContext& ctx, Object* top) : ctx_(ctx), top_(top), topFile_(ctx.file) {}

    // Included objects are built before the document's own, so they also come first in ctx_.roots,
    // whose first entry is what the instantiate functions return.
    Status buildList(const json& doc, Object* parent, int depth) {
        if (depth > kMaxDepth) 
            return whole(topFile_ + ": templates nest more than " + std::to_string(kMaxDepth) + " deep (down to " +
                         quote(ctx_.file) + ")");
        if (!doc.is_object()) return Error{ctx_.file + ": expected an object with \"objects\""};
        for (auto& [key, v] : doc.items()) {
            (void)v;
            if (key != "objects" && key != "include" && key != "comment")
                return Error{ctx_.file + ": unknown key " + quote(key) + " (expected \"objects\" or \"include\")"};
        }
        if (doc.contains("include")) {
            const json& inc = doc["include"];
            if (!inc.is_array()) return Error{ctx_.file + ": \"include\": expected an array"};
            for (std::size_t i = 0; i < inc.size(); ++i) {
                std::string where = ctx_.file + ": include[" + std::to_string(i) + "]";
                const json& e = inc[i];
                if (!e.is_object() || !e.contains("template") || !e["template"].is_string())
                    return Error{where + ": expected {\"template\": name, \"overrides\": {...}}"};
                auto t = loadTemplate(e["template"].get<std::string>());
                if (!t) return Error{where + ": " + t.error()};
                if (Status s = enter(*t.value()); !s) return s;
                json objects = t.value()->doc["objects"];
                if (e.contains("overrides")) {
                    Status s = applyOverrides(objects, e["overrides"], where);
                    if (!s) return s;
                }
                // The template's other keys are kept, above all its own "include" list, so nested
                // includes are expanded by the recursive call.
                json sub = t.value()->doc;
                sub["objects"] = objects;
                // While the template is built, error lines must name its file. The old name is put
                // back before the status is looked at, so the error path restores it as well.
                std::string saved = ctx_.file;
                ctx_.file = t.value()->file;
                Status s = buildList(sub, parent, depth + 1);
                ctx_.file = saved;
                chain_.pop_back();
                // Each enclosing include adds its place, giving a trail such as scene.json:
                // include[0]: room.json: objects[1] and so on. Errors made by whole() pass through
                // unchanged.
                if (!s) return whole_ ? s : Error{where + ": " + s.error()};
            }
        }
        if (doc.contains("objects")) {
            const json& objs = doc["objects"];
            if (!objs.is_array()) return Error{ctx_.file + ": \"objects\": expected an array"};
            for (std::size_t i = 0; i < objs.size(); ++i) {
                Object* made = nullptr;
                Status s = buildObject(objs[i], parent, describe(objs[i], "objects[" + std::to_string(i) + "]"),
                                       depth, &made);
                if (!s) return s;
            }
        }
        return {};
    }

    // Builds one object and, through its "children" key, everything below it. A template reference
    // is first merged into a plain object description, and the function then calls itself with
    // that.
    Status buildObject(const json& src, Object* parent, const std::string& where, int depth, Object** made) {
        if (depth > kMaxDepth) return Error{ctx_.file + ": " + where + ": objects nest too deeply"};
        if (!src.is_object()) return Error{ctx_.file + ": " + where + ": expected an object"};
        const json& o = src;  // no copy: objects hold their whole subtree
        if (o.contains("template")) {
            if (!o["template"].is_string()) return Error{ctx_.file + ": " + where + ": \"template\": expected a name"};
            auto t = loadTemplate(o["template"].get<std::string>());
            if (!t) return Error{ctx_.file + ": " + where + ": " + t.error()};
            if (Status s = enter(*t.value()); !s) return s;
            // The many returns below all have to close the entry that enter() pushed, so a
            // destructor does it. It is declared only after enter() succeeded, because a failed
            // enter() pushes nothing.
            struct Leave {
                std::vector<std::string>& chain;
                ~Leave() { chain.pop_back(); }
            } leave{chain_};
            json objects = t.value()->doc["objects"];
            if (objects.size() != 1 || !objects[0].is_object())
                return Error{t.value()->file + ": expected exactly one root object for use as an object template"};
            if (o.contains("overrides")) {
                // Override paths of an object template start below its root.
                if (!o["overrides"].is_object())
                    return Error{ctx_.file + ": " + where + ": \"overrides\": expected an object of object paths"};
                json wrapped = json::object();
                for (auto& [p, patch] : o["overrides"].items()) {
                    // With a template root named "Tank", the path "Turret/Gun" becomes
                    // "Tank/Turret/Gun", and an empty path or "." becomes "Tank", the root itself.
                    std::string full = nameOf(objects[0]);
                    if (!p.empty() && p != ".") full += "/" + p;
                    wrapped[full] = patch;
                }
                Status s = applyOverrides(objects, wrapped, ctx_.file + ": " + where);
                if (!s) return s;
            }
            // The referencing object's keys win over the template's, but component and child
            // arrays are appended: children [A] in the template and [B] in the reference give [A,
            // B]. Overrides are already in objects[0] at this point. If the template root is
            // itself a reference, its "template" key survives in merged and the recursive call
            // resolves it.
            json merged = objects[0];
            for (auto& [k, v] : o.items())
                if (k != "template" && k != "overrides") {
                    if (k == "components" && merged.contains("components") && merged["components"].is_array() &&
                        v.is_array()) {
                        for (auto& c : v) merged["components"].push_back(c);
                    } else if (k == "children" && merged.contains("children") && merged["children"].is_array() &&
                               v.is_array()) {
                        for (auto& c : v) merged["children"].push_back(c);
                    } else {
                        merged[k] = v;
                    }
                }
            // The copy may be renamed; references inside it use the template's root name.
            ctx_.scope.emplace_back(nameOf(objects[0]), nullptr);
            Status s = buildObject(merged, parent, where, depth + 1, made);
            ctx_.scope.pop_back();
            return s;
        }

        std::string name = "Object";
        if (o.contains("name")) {
            if (!o["name"].is_string()) return Error{ctx_.file + ": " + where + ": \"name\": expected a string"};
            name = o["name"].get<std::string>();
        }
        // Counted before the object is created, so hitting the limit creates nothing more.
        if (Status s = grow(); !s) return s;
        Object& obj = world().create(name, parent);
        *made = &obj;
        // Fills the scope entries still waiting for their root, from the innermost outwards. When
        // a template's root is itself a template reference, two entries wait for this one object
        // and both get it; the walk stops at the first entry already filled by an outer object.
        for (auto it = ctx_.scope.rbegin(); it != ctx_.scope.rend() && !it->second; ++it) it->second = &obj;
        // Recorded before the keys are read, so that buildObjects can remove an object whose keys
        // turn out to be wrong. Descendants have another parent and are not listed.
        if (parent == top_) ctx_.roots.push_back(&obj);
        const std::string at = ctx_.file + ": " + where;
        for (auto& [key, value] : o.items()) {
            Status s = readKey(obj, key, value, at, depth);
            if (!s) return s;
        }
        return {};
    }

private:
    // An error that already names its place; enclosing includes do not prefix it again.
    Status whole(std::string message) {
        whole_ = true;
        return Error{std::move(message)};
    }

    // The count covers the whole build and never goes down. Fifteen files that each include the
    // next twice ask for 2 + 4 + ... + 32768 = 65534 copies, which breaks this limit while the
    // nesting is still far below kMaxDepth.
    Status grow() {
        if (++expanded_ <= kMaxExpansion) return {};
        return whole(topFile_ + ": the scene expands to more than " + std::to_string(kMaxExpansion) +
                     " objects and template copies (includes repeated in a loop?)");
    }

    // Starts copying a template, unless it is already being copied further out.
    Status enter(const Template& t) {
        for (const auto& name : chain_)
            if (name == t.name)
                return whole(topFile_ + ": include cycle: " + quote(t.name) + " includes itself" +
                             (chain_.back() == t.name ? "" : " through " + quote(chain_.back())));
        if (Status s = grow(); !s) return s;
        chain_.push_back(t.name);
        return {};
    }

    Status readVec(const json& v, glm::vec3& out, const std::string& at, const std::string& key) {
        Status s = Codec<glm::vec3>::read(v, out, ctx_);
        if (!s) return Error{at + ": " + quote(key) + ": " + s.error()};
        return {};
    }

    // Applies one key of an object description. Built-in keys are tested first, then the keys
    // known to the Registry, so a registered key cannot replace a built-in one. Whatever is left
    // is an error, which makes misspelled keys show up at load.
    Status readKey(Object& obj, const std::string& key, const json& value, const std::string& at, int depth) {
        if (key == "name" || key == "comment") return {};
        if (key == "tag") {
            if (!value.is_string()) return Error{at + ": \"tag\": expected a string"};
            obj.tag = value.get<std::string>();
            return {};
        }
        if (key == "layer") {
            if (!integerIn(value, 0, 31))
                return Error{at + ": \"layer\": expected an integer from 0 to 31"};
            obj.layer = value.get<int>();
            return {};
        }
        if (key == "active") {
            if (!value.is_boolean()) return Error{at + ": \"active\": expected true or false"};
            obj.setActive(value.get<bool>());
            return {};
        }
        if (key == "persistent") {
            if (!value.is_boolean()) return Error{at + ": \"persistent\": expected true or false"};
            // False does nothing here; it does not take the mark away from an object.
            if (value.get<bool>()) obj.markPersistent();
            return {};
        }
        if (key == "position") return readVec(value, obj.transform().localPosition, at, key);
        if (key == "scale") return readVec(value, obj.transform().localScale, at, key);
        if (key == "rotation") {
            glm::vec3 e(0.0f);
            Status s = readVec(value, e, at, key);
            // Converted only after a successful read, so a bad value leaves the rotation
            // untouched.
            if (s) obj.transform().localRotation = quatFromEuler(e);
            return s;
        }
        if (key == "children") {
            if (!value.is_array()) return Error{at + ": \"children\": expected an array"};
            for (std::size_t i = 0; i < value.size(); ++i) {
                Object* made = nullptr;
                // buildObject puts the file name in front of the place again, so it is cut off
                // here together with its ": ". From "a.json: objects[0]" the first 8 characters
                // go, leaving "objects[0] / children[1]" for the second child.
                Status s = buildObject(value[i], &obj, describe(value[i], std::string(at.substr(ctx_.file.size() + 2)) +
                                                                            " / children[" + std::to_string(i) + "]"),
                                       depth + 1, &made);
                if (!s) return s;
            }
            return {};
        }
        if (key == "components") {
            if (!value.is_array()) return Error{at + ": \"components\": expected an array"};
            for (std::size_t i = 0; i < value.size(); ++i) {
                const json& c = value[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Error{at + ": components[" + std::to_string(i) + "]: expected {\"type\": name, \"fields\": {...}}"};
                Status s = addComponent(obj, c["type"].get<std::string>(), c, at);
                if (!s) return s;
            }
            return {};
        }
        // For these keys the component type depends on the value: the resolver returns the type
        // and the fields to read, or an error. An array gives one component per element, and the
        // index is added to the error place.
        if (const auto* pick = Registry::get().objectKeyResolver(key)) {
            auto one = [&](const json& e, const std::string& where) -> Status {
                auto chosen = (*pick)(e);
                if (!chosen) return Error{at + ": " + quote(where) + ": " + chosen.error()};
                return addComponent(obj, chosen.value().first, json{{"fields", chosen.value().second}}, at);
            };
            if (!value.is_array()) return one(value, key);
            for (std::size_t i = 0; i < value.size(); ++i) {
                Status s = one(value[i], key + "[" + std::to_string(i) + "]");
                if (!s) return s;
            }
            return {};
        }
        // Here the key alone fixes the type. An array again means one component per element, so
        // the fields of a single component are given as an object, or as null to read no fields.
        if (const std::string* type = Registry::get().objectKeyType(key)) {
            if (value.is_array()) {
                for (auto& e : value) {
                    Status s = addComponent(obj, *type, json{{"fields", e}}, at);
                    if (!s) return s;
                }
                return {};
            }
            return addComponent(obj, *type, json{{"fields", value}}, at);
        }
        return Error{at + ": unknown key " + quote(key)};
    }

    // The component is attached before its fields are read, so the readers work on one that
    // already belongs to its object. A failure in a later field leaves it attached, and the
    // cleanup in buildObjects deals with the whole object.
    Status addComponent(Object& obj, const std::string& type, const json& c, const std::string& at) {
        const TypeInfo* info = Registry::get().find(type);
        if (!info) return Error{at + ": unknown component " + quote(type)};
        for (auto& [k, v] : c.items()) {
            (void)v;
            if (k != "type" && k != "fields" && k != "enabled")
                return Error{at + " / " + type + ": unknown key " + quote(k) + " (expected \"fields\" or \"enabled\")"};
        }
        auto comp = Registry::get().make(type);
        Component& ref = obj.attach(std::move(comp));
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) return Error{at + " / " + type + ": \"enabled\": expected true or false"};
            if (!c["enabled"].get<bool>()) ref.setEnabled(false);
        }
        if (!c.contains("fields")) return {};
        const json& fields = c["fields"];
        if (fields.is_null()) return {};
        if (!fields.is_object()) return Error{at + " / " + type + ": \"fields\": expected an object"};
        for (auto& [fname, fval] : fields.items()) {
            const FieldInfo* f = info->field(fname);
            if (!f) return Error{at + " / " + type + ": field " + quote(fname) + " is not a field of " + type};
            // Set before the read because the reader receives ctx_ and can use the place itself;
            // the error line below uses the same text.
            ctx_.where = at + " / " + type + ": field " + quote(fname);
            Status s = f->read(ref, fval, ctx_);
            if (!s) return Error{ctx_.where + ": " + s.error()};
        }
        return {};
    }

    LoadContext& ctx_;
    Object* top_;
    std::string topFile_;
    std::vector<std::string> chain_;  // templates being copied, outermost first
    std::size_t expanded_ = 0;
    bool whole_ = false;
};

}  // namespace

// Returns the objects made directly under parent, not yet awakened, so that the caller can still
// place them and must then call awaken. A document without objects gives an empty list, which is
// not an error.
Result<std::vector<Object*>> buildObjects(const json& doc, const std::string& file, Object* parent) {
    LoadContext ctx;
    ctx.file = file;
    Builder b(ctx, parent);
    Status s;
    // The checks above each access are meant to catch every fault; a JSON access that slips
    // through still becomes a load error, never a crash.
    try {
        s = b.buildList(doc, parent, 0);
        if (s) {
            // Fixups run only after every object exists, so one can refer to an object built later
            // than the one that queued it. The first failure ends the loop and fails the build.
            for (auto& fix : ctx.fixups) {
                s = fix();
                if (!s) break;
            }
        }
    } catch (const json::exception& e) {
        s = Error{file + ": " + e.what()};
    }
    std::vector<Object*> made = ctx.roots;
    if (!s) {
        // The roots cover partly built objects too, so a failed build hands none of its objects to
        // the caller.
        for (Object* o : made) world().destroyImmediately(*o);
        return Error{s.error()};
    }
    return made;
}

// Only the first root is moved and returned; further roots keep the transforms from the template.
// A template without objects gives null with no log line.
Object* instantiate(const Asset<Template>& tmpl, const glm::vec3& position, const glm::quat& rotation, Object* parent) {
    if (!tmpl) {
        log::error("instantiate: no template given");
        return nullptr;
    }
    auto made = buildObjects(tmpl->doc, tmpl->file, parent);
    if (!made) {
        log::error(made.error());
        return nullptr;
    }
    if (made.value().empty()) return nullptr;
    Object* root = made.value().front();
    // Placement comes before awaken, so code that runs on awakening already sees the final
    // position and rotation.
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    world().awaken(made.value());
    return root;
}

Object* instantiate(const Asset<Template>& tmpl) {
    // The null case goes through the other overload, which logs it and returns before it uses the
    // position.
    if (!tmpl) return instantiate(tmpl, {}, {});
    auto made = buildObjects(tmpl->doc, tmpl->file);
    if (!made) {
        log::error(made.error());
        return nullptr;
    }
    world().awaken(made.value());
    return made.value().empty() ? nullptr : made.value().front();
}

SceneManager& SceneManager::get() {
    static SceneManager m;
    return m;
}

// Fills local lists and stores them only at the very end, so a failed call leaves the scenes and
// pars as they were. Without a "par" key the stored pars become empty.
Status SceneManager::loadBuildList() {
    std::string path = content::resolve("build.json");
    if (path.empty()) return Error{"build.json: not found in the content folder"};
    auto doc = content::readJson(path);
    if (!doc) return Error{doc.error()};
    const json& d = doc.value();
    if (!d.is_object() || !d.contains("scenes") || !d["scenes"].is_array())
        return Error{path + ": expected {\"scenes\": [scene file names]}"};
    std::vector<std::string> list;
    for (std::size_t i = 0; i < d["scenes"].size(); ++i) {
        if (!d["scenes"][i].is_string()) return Error{path + ": scenes[" + std::to_string(i) + "]: expected a string"};
        list.push_back(d["scenes"][i].get<std::string>());
    }
    if (list.empty()) return Error{path + ": scenes: expected at least one scene"};
    // Every level is checked now: a missing or broken later one would otherwise show only when
    // the player reaches it.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = path + ": scenes[" + std::to_string(i) + "]: ";
        const std::string file = content::resolve(list[i]);
        if (file.empty()) return Error{where + quote(list[i]) + " not found in the content folder"};
        // The parsed scene is only checked to be an object and then dropped. Its keys, templates
        // and components are not examined until the scene is loaded.
        auto scene = content::readJson(file);
        if (!scene) return Error{where + scene.error()};
        if (!scene.value().is_object()) return Error{where + file + ": expected an object with \"objects\""};
    }
    std::vector<int> pars;
    if (d.contains("par")) {
        const json& p = d["par"];
        if (!p.is_array() || p.size() != list.size())
            return Error{path + ": par: expected an array of " + std::to_string(list.size()) +
                         " whole numbers, one per scene"};
        for (std::size_t i = 0; i < p.size(); ++i) {
            // A par of 0 or a fraction could never be met with whole bombs; a level holds at most 99.
            if (!integerIn(p[i], 1, 99))
                return Error{path + ": par[" + std::to_string(i) + "]: expected a whole number from 1 to 99"};
            pars.push_back(p[i].get<int>());
        }
    }
    scenes_ = std::move(list);
    pars_ = std::move(pars);
    return {};
}

// Valid pars start at 1, so 0 clearly means that there is none, be it for a bad index or a build
// list without pars.
int SceneManager::par(int index) const {
    if (index < 0 || index >= static_cast<int>(pars_.size())) return 0;
    return pars_[static_cast<std::size_t>(index)];
}

// Only notes the request, so the current scene stays intact while the caller is still running. A
// second request before performPendingLoad replaces the first, and a bad index leaves an earlier
// request standing.
void SceneManager::loadScene(int index) {
    if (index < 0 || index >= sceneCount()) {
        log::error("loadScene: no scene with build index " + std::to_string(index));
        return;
    }
    pending_ = index;
}

Status SceneManager::performPendingLoad() {
    if (pending_ < 0) return {};
    int index = pending_;
    // Cleared before loading, so a loadScene call made during the load is kept for the next round
    // and a failed load is not repeated.
    pending_ = -1;
    return loadNow(index);
}

Status SceneManager::loadNow(int index) {
    if (index < 0 || index >= sceneCount()) return Error{"no scene with build index " + std::to_string(index)};
    return loadFile(scenes_[static_cast<std::size_t>(index)], index);
}

// The file is found and parsed before the old scene is destroyed, so a missing or malformed file
// leaves the current world running. An error in buildObjects comes after that point: the old scene
// is gone, and active_ and activeFile_ already name the new one.
Status SceneManager::loadFile(const std::string& contentName, int index) {
    std::string path = content::resolve(contentName);
    if (path.empty()) return Error{contentName + ": scene not found in the content folder"};
    auto doc = content::readJson(path);
    if (!doc) return Error{doc.error()};
    world().destroyNonPersistent();
    active_ = index;
    activeFile_ = contentName;
    auto made = buildObjects(doc.value(), path);
    if (!made) return Error{made.error()};
    world().awaken(made.value());
    return {};
}

// The build list and its pars are kept; only the template cache and the record of the active and
// pending scene are dropped.
void SceneManager::reset() {
    // A new run may read another content folder.
    templateCache().clear();
    active_ = -1;
    pending_ = -1;
    activeFile_.clear();
}

}  // namespace pf
