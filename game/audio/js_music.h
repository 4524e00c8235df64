// A simpler persistent player: one randomly chosen track when it starts, no switches, no
// rotation. The first one survives scene loads; later copies destroy their own object.
#pragma once
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class js_music : public pf::Behaviour {
public:
    std::vector<pf::Asset<pf::AudioClip>> sounds;

    static js_music* GetInstance() { return instance.get(); }
    void PlayRandom();

    void onCreate() override;
    void onStart() override;
    static void reflect(pf::TypeBuilder<js_music>& t);

private:
    static inline pf::Ref<js_music> instance;
};
