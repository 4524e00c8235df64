#include "game/ui/js_panelButton.h"

#include "game/localisation/TextResolver.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"

PF_REGISTER(js_panelButton);

void js_panelButton::reflect(pf::TypeBuilder<js_panelButton>& t) {
    t.field("text", &js_panelButton::text)
        .field("rect", &js_panelButton::rect)
        .field("message", &js_panelButton::message)
        .field("target", &js_panelButton::target)
        .field("style", &js_panelButton::style)
        .field("useSkinStyle", &js_panelButton::useSkinStyle);
    t.message("Press", [](js_panelButton& b) { b.Press(); });
}

void js_panelButton::onCreate() { text = TextResolver::Translate(text); }

void js_panelButton::onGui(pf::Gui& gui) {
    const float W = static_cast<float>(gui.screenWidth());
    const float H = static_cast<float>(gui.screenHeight());
    const pf::Rect r{rect.x * W, rect.y * H, rect.z * W, rect.w * H};
    const bool pressed = useSkinStyle ? gui.button(r, text) : gui.button(r, text, style);
    if (pressed) Press();
}

bool js_panelButton::Press() {
    const std::size_t dot = message.find('.');
    if (dot == std::string::npos) {
        pf::log::error(object().path() + " / js_panelButton: message \"" + message + "\" is not \"Type.Message\"");
        return false;
    }
    const std::string type = message.substr(0, dot);
    const std::string name = message.substr(dot + 1);
    pf::Object* receiver = target.get();
    if (!receiver) {
        // Persistent panels and scene components alike: the first object carrying the type.
        for (pf::Object* o : pf::world().allObjects())
            if (o->getByTypeName(type)) {
                receiver = o;
                break;
            }
    }
    if (!receiver || !pf::world().send(*receiver, type, name)) {
        pf::log::error(object().path() + " / js_panelButton: nobody answers \"" + message + "\"");
        return false;
    }
    return true;
}
