/*
 * Draws a panel's button and turns a click into a component message. onGui places the button with
 * js_panelBox::Place, the calculation the panel uses to keep its texts away, and calls Press when
 * it is clicked. Press splits the message into type and name, finds a receiver and sends to it,
 * logging an error when any of that fails.
 */
#include "game/ui/js_panelButton.h"

#include "game/display/ScreenOrientationMy.h"
#include "game/localisation/TextResolver.h"
#include "game/ui/js_panelBox.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"

PF_REGISTER(js_panelButton);

void js_panelButton::reflect(pf::TypeBuilder<js_panelButton>& t) {
    t.field("text", &js_panelButton::text)
        .field("rect", &js_panelButton::rect)
        .field("portraitRect", &js_panelButton::portraitRect)
        .field("message", &js_panelButton::message)
        .field("target", &js_panelButton::target)
        .field("style", &js_panelButton::style)
        .field("useSkinStyle", &js_panelButton::useSkinStyle);
    t.message("Press", [](js_panelButton& b) { b.Press(); });
}

void js_panelButton::onCreate() { text = TextResolver::Translate(text); }

void js_panelButton::onGui(pf::Gui& gui) {
    float scale = 1.0f;
    const pf::Rect r = js_panelBox::Place(rect, portraitRect, gui.screenWidth(), gui.screenHeight(),
                                          ScreenOrientationMy::IsLandscape(), &scale);
    pf::GuiStyle scaled = style;
    scaled.fontSize *= scale;
    // The skin's own button style is drawn without the portrait font scale; only the button's own
    // style carries it.
    const bool pressed = useSkinStyle ? gui.button(r, text) : gui.button(r, text, scaled);
    if (pressed) Press();
}

bool js_panelButton::Press() {
    // Split at the first dot: "Exit.Quit" gives type "Exit" and name "Quit". Without a dot there
    // is no type to look for, so nothing is sent.
    const std::size_t dot = message.find('.');
    if (dot == std::string::npos) {
        pf::log::error(object().path() + " / js_panelButton: message \"" + message + "\" is not \"Type.Message\"");
        return false;
    }
    const std::string type = message.substr(0, dot);
    const std::string name = message.substr(dot + 1);
    // Looked up afresh on each press and not kept, so a receiver created or removed between two
    // presses is taken into account.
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
        pf::log::error(object().path() + " / js_panelButton: nobody answers " + pf::quote(message));
        return false;
    }
    return true;
}
