// The bomb counter and level judge: shows the bombs left as "B" letters on the 3D text, counts
// the black and white pieces in play, and after every blast waits until the pieces rest to
// declare victory, defeat, or let play go on.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_uiBomb : public pf::Behaviour {
public:
    int bombAmmount = 0;
    static inline int checkers_black_ammount = 0;
    static inline int checkers_white_ammount = 0;
    int checkers_white_ammountInitial = 0;
    std::vector<pf::ObjRef> checkers;
    pf::ObjRef bombText;
    bool lockerWinCheck = true;
    bool sw_CallLoss = true;
    bool sw_CallWin = true;

    void onCreate() override;

    void decrementBomb();
    void RedrawBombIcons();
    void bumpBombIcons();
    void WinCheck();
    void CallWin();
    void CallLoss();

    // A piece leaves play once, whatever takes it out (a shredder, a shredder exit, its own
    // explosion, a fall below the board): lowers the white or the black count and returns true,
    // or returns false and counts nothing when the piece was already counted out or is being
    // destroyed. Overlapping volumes, a bomb shredded after it went off and a collider that
    // vanishes inside a volume all land here.
    static bool countOut(pf::Object& piece, bool white);
    // Below this height a piece has fallen off the board for good (every shredder lies above):
    // the stop check takes it out of play as if shredded, so every level reaches a verdict.
    static constexpr float kFallLimit = -20.0f;

    static void reflect(pf::TypeBuilder<js_uiBomb>& t);

private:
    pf::Routine BBI();
    pf::Routine WC();
    pf::Routine CheckersHaveStopped();
    void setBombText(const std::string& text);
    // The pieces in play, black first, as one pass of the stop check sees them.
    void collectCheckers();
    void fellOff(pf::Object& piece);
    int bombsAtStart_ = 0;  // the level's bombs, for the stars of a win
    // Pieces counted out in this level (ids are never reused, so a stale one matches nothing).
    static inline std::vector<pf::ObjectId> countedOut_;
};
