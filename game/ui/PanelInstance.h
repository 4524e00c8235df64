// The one-copy rule of the persistent menu panels (credits, exit, reset dialog): the first copy
// lives on across scenes, a later scene's copy goes at once.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace panel {

// Whether the kept copy's panel object is up.
inline bool shown(const pf::Behaviour* kept) {
    return kept && !kept->object().destroying() && kept->object().activeSelf();
}

// Called from onCreate: keeps self as the instance, or removes self when a copy is kept already.
// Returns whether self is the kept copy.
template <class T>
bool keepFirst(T& self, pf::Ref<T>& instance) {
    if (instance && instance.get() != &self) {
        // A later scene's copy: hidden at once so it never shows in the frame before it goes.
        self.object().setActive(false);
        pf::world().destroy(self.object());
        return false;
    }
    instance = pf::Ref<T>(&self);
    self.object().markPersistent();
    return true;
}

}  // namespace panel
