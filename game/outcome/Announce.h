// The opening shared by the win and loss sequences: the effects below are told to start, the HUD
// steps aside (closing the pause menu if it is open), a sound plays and the announcement flies in
// with its words, then gets a punch.
#pragma once
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/time/Routine.h"

class js_LevelRestart;
class js_MusicManager;

namespace outcome {

// Ends half a second in, when the punch starts. Owned by `owner`: it ends with it.
pf::Routine announce(pf::Behaviour& owner, const char* effectMessage, js_LevelRestart* hud, js_MusicManager* music,
                     const pf::Asset<pf::AudioClip>& sound, pf::ObjRef announcement, const std::string& words);

}  // namespace outcome
