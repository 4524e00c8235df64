// The game's one-shot sounds, each synthesised at 44100 Hz and mastered (no DC, peak below 0 dBFS,
// silent at both ends).
#pragma once
#include "Synth.h"

namespace pf::assetgen {

constexpr int kEffectRate = 44100;

Signal makeBlast();      // low boom with a noise burst, 0.8 s
Signal makeCrash();      // wooden clack of two pieces, 0.15 s
Signal makeShred();      // grinding whoosh, 0.5 s
Signal makeWhiteLoss();  // sad falling tone, 0.8 s
Signal makeVictory();    // rising arpeggio into a held major chord, 2 s
Signal makeDefeat();     // falling minor arpeggio, 1.5 s
Signal makeClick();      // UI click, 0.05 s

}  // namespace pf::assetgen
