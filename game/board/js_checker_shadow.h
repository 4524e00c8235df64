// A piece's blob shadow: held at a half turn about the vertical relative to its piece, and faded
// in or out when a death zone asks.
#pragma once
#include "platform/core/Registry.h"

class js_checker_shadow : public pf::Behaviour {
public:
    void DisableShadow();
    void EnableShadow();
    void onLateUpdate() override;

    static void reflect(pf::TypeBuilder<js_checker_shadow>& t);

private:
    void fadeTo(float alpha);
};
