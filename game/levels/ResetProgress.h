// The progress-reset dialog: a persistent panel that wipes the saved progress, the stars and the
// tutorial marks and restarts from the first level.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class ResetProgress : public pf::Behaviour {
public:
    static inline pf::Ref<ResetProgress> instance;
    // The dialog; it is the object carrying this component, so hiding it ends Active().
    pf::ObjRef _ResetDialog;

    // True while the live dialog's own object is active.
    static bool Active();
    void ShowDialog();
    void CloseDialog();
    void ResetAllProgress();

    void onCreate() override;

    static void reflect(pf::TypeBuilder<ResetProgress>& t);
};
