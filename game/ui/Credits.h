// The credits panel: a persistent object shown from the pause menu; blocks blast input while shown.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class Credits : public pf::Behaviour {
public:
    static inline pf::Ref<Credits> instance;
    // The panel; it is the object carrying this component.
    pf::ObjRef _credits;

    static bool Active();
    void ShowCredits();
    void GideCredits();

    void onCreate() override;
    void onStart() override;

    static void reflect(pf::TypeBuilder<Credits>& t);
};
