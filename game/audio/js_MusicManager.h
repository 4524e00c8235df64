// The run's music manager: an endless random rotation over the tracks, the music and sound
// switches (kept in the settings store) and the pause flag. The first one survives every scene
// load; a later copy destroys its own object at set-up.
#pragma once
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_MusicManager : public pf::Behaviour {
public:
    std::vector<pf::Asset<pf::AudioClip>> sounds;
    bool M_Mute = true;
    bool S_Mute = true;
    bool paused = false;
    static inline pf::Ref<js_MusicManager> instance;

    static js_MusicManager* GetInstance() { return instance.get(); }
    void MusicFlip();
    void SoundFlip();
    void PlayRandom();
    void MusicEnableOnStart();
    void SoundEnableOnStart();
    // Sets the pause flag and holds the game clock with it: while the pause menu is open the board
    // stands still (no physics step, wait or verdict) and goes on exactly where it was.
    void SetPaused(bool p);

    void onCreate() override;
    void onStart() override;
    static void reflect(pf::TypeBuilder<js_MusicManager>& t);

private:
    void Load();
    pf::Routine PR();
    pf::AudioSource* source() const;
};
