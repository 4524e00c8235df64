/*
 * Records each noted call as "object.what" in one list shared by the whole test program, and
 * registers the probe's fields, its Ping message and its static counter by name. The list only
 * grows until a caller clears it.
 */
#include "core_probe.h"

#include "platform/core/Object.h"

namespace pf::test {

std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string> eventsOf(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start, so "First" picks up "First.create" and
    // also "FirstChild.create".
    for (auto& e : events())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

int Probe::total = 0;

void Probe::note(const std::string& what) {
    if (quiet && (what == "update" || what == "late")) return;
    events().push_back(object().name() + "." + what);
}

void Probe::reflect(TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("offset", &Probe::offset)
        .field("color", &Probe::color)
        .field("target", &Probe::target)
        .field("other", &Probe::other)
        .field("values", &Probe::values)
        .field("prefab", &Probe::prefab)
        .field("quiet", &Probe::quiet);
    t.message("Ping", &Probe::Ping);
    t.staticField("total", &Probe::total);
}

PF_REGISTER(Probe);

}  // namespace pf::test
