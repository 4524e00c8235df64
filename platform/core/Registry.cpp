/*
 * Stores what component classes declare about themselves and answers lookups by name, C++ type or
 * scene-file key. The tables fill during static initialisation through the PF_REGISTER registrars.
 * Components keep pointers to their TypeInfo, which relies on map entries staying put as more are
 * added. LoadContext's path search, also here, finds objects while a scene is being loaded.
 */
#include "platform/core/Registry.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pf {

Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::addType(std::string name) {
    auto& info = types_[name];
    info.name = std::move(name);
    return info;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::findByType(std::type_index type) const {
    // The index is rebuilt when the counts differ, that is, after types were added. It cannot be
    // filled in addType, which returns before the registrar sets cppType.
    if (byType_.empty() || byType_.size() != types_.size()) {
        auto& self = const_cast<Registry&>(*this);
        self.byType_.clear();
        for (auto& [n, info] : types_) self.byType_[info.cppType] = &info;
    }
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Returns null for an unknown name or a type without a factory. Setting type_ here spares attach
// the lookup.
std::unique_ptr<Component> Registry::make(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info || !info->make) return nullptr;
    auto c = info->make();
    c->type_ = info;
    return c;
}

void Registry::addObjectKey(std::string key, std::string typeName) { objectKeys_[std::move(key)] = std::move(typeName); }

const std::string* Registry::objectKeyType(std::string_view key) const {
    auto it = objectKeys_.find(key);
    return it == objectKeys_.end() ? nullptr : &it->second;
}

void Registry::addObjectKey(std::string key, ObjectKeyResolver resolver) {
    objectKeyResolvers_[std::move(key)] = std::move(resolver);
}

const Registry::ObjectKeyResolver* Registry::objectKeyResolver(std::string_view key) const {
    auto it = objectKeyResolvers_.find(key);
    return it == objectKeyResolvers_.end() ? nullptr : &it->second;
}

void Registry::addStatic(StaticInfo info) {
    for (auto& s : statics_)
        if (s.name == info.name) {
            // A repeated name replaces the entry in place, so each name is reset once.
            s = std::move(info);
            return;
        }
    statics_.push_back(std::move(info));
}

void Registry::resetStatics() {
    for (auto& s : statics_) s.reset();
}

Object* LoadContext::resolvePath(const std::string& path) const { return resolvePath(path, {}); }

Object* LoadContext::resolvePath(const std::string& path,
                                 const std::vector<std::pair<std::string, Object*>>& within) const {
    // "/A/B/C" splits into head "A" and rest "B/C".
    std::string_view p = path;
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    auto slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    // Searched from the back, so the latest entry wins among equal names. If the head matches but
    // the rest is not found below it, the search goes on to other entries, then the roots, then
    // the whole world.
    for (auto it = within.rbegin(); it != within.rend(); ++it)
        if (it->second && it->first == head) {
            if (rest.empty()) return it->second;
            if (Object* o = it->second->findChild(rest)) return o;
        }
    for (Object* r : roots)
        if (r && r->name() == head) {
            if (rest.empty()) return r;
            if (Object* o = r->findChild(rest)) return o;
        }
    return world().findPath(path, true);
}

std::string objectPathOf(ObjectId id) {
    Object* o = resolve(id);
    return o ? o->path() : std::string();
}

// Tests components in the order they were attached and returns the first match, or null.
Component* findComponentOf(Object& obj, const std::function<bool(Component*)>& match) {
    for (auto& c : obj.components())
        if (match(c.get())) return c.get();
    return nullptr;
}

}  // namespace pf
