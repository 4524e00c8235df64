// The exit panel: a persistent object opened by the back key; a second back press, or its quit
// button, flushes the settings and quits.
#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class Exit : public pf::Behaviour {
public:
    static inline pf::Ref<Exit> instance;
    // The panel; it is the object carrying this component.
    pf::ObjRef _exit;

    static bool Active();
    void ShowExit();
    void HideExit();
    void Quit();

    void onCreate() override;
    void onStart() override;
    // Runs only while the panel is shown.
    void onUpdate() override;

    static void reflect(pf::TypeBuilder<Exit>& t);

private:
    // The frame in which the panel was shown: the back press that opened it must not also quit.
    std::int64_t shownFrame_ = -1;
};
