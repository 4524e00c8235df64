#include "game/outcome/js_uiBomb.h"

#include <algorithm>

#include "game/assets/StaticElements.h"
#include "game/blast/js_Click.h"
#include "game/levels/Stars.h"
#include "game/levels/Tutorial1.h"
#include "game/levels/js_uiSliding.h"
#include "game/outcome/js_EffectLossActivator.h"
#include "game/outcome/js_EffectWinActivator.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"


PF_REGISTER(js_uiBomb);

namespace {
constexpr const char* kBlack = "Checker_black";
constexpr const char* kWhite = "Checker_white";

js_Click* blastController() {
    pf::Object* o = pf::world().findPath("_Varnholt/blast");
    return o ? o->get<js_Click>() : nullptr;
}
}  // namespace

void js_uiBomb::reflect(pf::TypeBuilder<js_uiBomb>& t) {
    // A negative count never reaches the last bomb, so the level could never end.
    t.field("bombAmmount", &js_uiBomb::bombAmmount)
        .range(0, 99)
        .field("checkers_white_ammountInitial", &js_uiBomb::checkers_white_ammountInitial)
        .field("checkers", &js_uiBomb::checkers)
        .field("bombText", &js_uiBomb::bombText)
        .field("lockerWinCheck", &js_uiBomb::lockerWinCheck)
        .field("sw_CallLoss", &js_uiBomb::sw_CallLoss)
        .field("sw_CallWin", &js_uiBomb::sw_CallWin);
    t.staticField("checkers_black_ammount", &js_uiBomb::checkers_black_ammount)
        .staticField("checkers_white_ammount", &js_uiBomb::checkers_white_ammount);
    t.message("decrementBomb", &js_uiBomb::decrementBomb)
        .message("RedrawBombIcons", &js_uiBomb::RedrawBombIcons)
        .message("bumpBombIcons", &js_uiBomb::bumpBombIcons)
        .message("WinCheck", &js_uiBomb::WinCheck)
        .message("CallWin", &js_uiBomb::CallWin)
        .message("CallLoss", &js_uiBomb::CallLoss);
}

void js_uiBomb::onCreate() {
    pf::time().targetFrameRate = 60;
    bombText = pf::ObjRef(pf::world().findPath("_Varnholt/3DBombs"));
    if (pf::Object* text = bombText.get()) {
        if (auto* mesh = text->get<pf::TextMesh>(); mesh && StaticElements::instance)
            mesh->setFont(StaticElements::instance->BombFont);
        if (auto* renderer = text->get<pf::MeshRenderer>(); renderer && StaticElements::instance)
            renderer->setSharedMaterial(StaticElements::instance->FontMaterial);
    }
    bombsAtStart_ = bombAmmount;
    RedrawBombIcons();
    countedOut_.clear();
    checkers_black_ammount = static_cast<int>(pf::world().findAllWithTag(kBlack).size());
    checkers_white_ammountInitial = static_cast<int>(pf::world().findAllWithTag(kWhite).size());
    checkers_white_ammount = checkers_white_ammountInitial;
}

void js_uiBomb::setBombText(const std::string& text) {
    if (pf::Object* o = bombText.get())
        if (auto* mesh = o->get<pf::TextMesh>()) mesh->setText(text);
}

void js_uiBomb::RedrawBombIcons() {
    if (bombAmmount < 0) return;
    switch (bombAmmount) {
        case 3: BBI(); setBombText("B B B"); break;
        case 2: BBI(); setBombText("B B"); break;
        case 1: BBI(); setBombText("B"); break;
        case 0:
            setBombText("");
            // Not once the level is won: the panel tells of a restart that will not come.
            if (pf::SceneManager::get().activeIndex() == 0 && Tutorial1::instance && sw_CallWin)
                if (pf::Object* panel = Tutorial1::instance->OutOfBombs.get()) panel->setActive(true);
            break;
        default: break;  // four or more: the scene's own text stays
    }
}

void js_uiBomb::bumpBombIcons() { BBI(); }

pf::Routine js_uiBomb::BBI() {
    pf::Object* text = bombText.get();
    if (!text) co_return;
    pf::tween::punchScale(*text, {0.1f, 0.0f, 0.1f}, 0.5f);
    float blinkDelay = 0.05f;
    // Only the alpha blinks: the colour is read again at each write, so a colour that the palette
    // sets meanwhile (its first frame comes after this routine's start) is never written back.
    auto setAlpha = [this](float a) {
        pf::Object* o = bombText.get();
        auto* renderer = o ? o->get<pf::MeshRenderer>() : nullptr;
        if (!renderer) return false;
        pf::Color c = renderer->material()->color;
        c.a = a;
        renderer->material()->setColor(c);
        return true;
    };
    for (int i = 0; i < 2; ++i) {
        if (!setAlpha(0.0f)) co_return;
        co_await pf::waitSeconds(blinkDelay + 0.1f);
        if (!setAlpha(1.0f)) co_return;
        co_await pf::waitSeconds(0.15f);
    }
}

void js_uiBomb::decrementBomb() {
    --bombAmmount;
    RedrawBombIcons();
    if (bombAmmount > 0) {
        WC();
    } else if (bombAmmount == 0) {
        WC();
        if (js_Click* click = blastController()) click->sw_InputAllowed = false;
        if (js_Click::instance)
            if (pf::Object* indicator = js_Click::instance->MildRepeatingExplosion.get()) pf::world().destroy(*indicator);
    }
}

void js_uiBomb::WinCheck() { WC(); }

pf::Routine js_uiBomb::WC() {
    if (!lockerWinCheck) {
        lockerWinCheck = true;
        co_return;
    }
    lockerWinCheck = false;
    double time = 0.0;
    // At least one pair of stop checks always runs: comparing a reference time of 0 with the
    // clock would let a shot in the run's first second be judged while the pieces still fly.
    // The clock is physics time: the verdict must not depend on the frame rate or slow motion.
    do {
        co_await CheckersHaveStopped();
        time = pf::time().fixedTime;
        co_await CheckersHaveStopped();
    } while (pf::time().fixedTime - time > 1.0 + 1e-6);

    if (checkers_black_ammount <= 0) {
        if (checkers_white_ammount == checkers_white_ammountInitial) CallWin();
    } else if (bombAmmount == 0) {
        CallLoss();
    }
    lockerWinCheck = true;
}

void js_uiBomb::collectCheckers() {
    checkers.clear();
    for (pf::Object* o : pf::world().findAllWithTag(kBlack)) checkers.emplace_back(o);
    for (pf::Object* o : pf::world().findAllWithTag(kWhite)) checkers.emplace_back(o);
}

// Counts physics steps, not frames: a frame may take no step (fast frames, slow motion), and
// a check that saw no step could find the pieces at rest before the blast has pushed them.
pf::Routine js_uiBomb::CheckersHaveStopped() {
    bool allSleeping = true;
    co_await pf::nextStep();
    for (;;) {
        collectCheckers();
        std::vector<pf::ObjRef> snapshot = checkers;
        for (const pf::ObjRef& ref : snapshot) {
            pf::Object* piece = ref.get();
            if (!piece) continue;
            auto* body = piece->get<pf::RigidBody>();
            if (!body) continue;
            if (piece->transform().position().y < kFallLimit) {
                fellOff(*piece);
                continue;
            }
            glm::vec3 v = body->velocity();
            if (v.x * v.x + v.y * v.y + v.z * v.z > 0.01f) {
                allSleeping = false;
                co_await pf::nextStep();
            }
        }
        if (allSleeping) co_return;
        allSleeping = true;
        co_await pf::nextStep();
    }
}

bool js_uiBomb::countOut(pf::Object& piece, bool white) {
    if (piece.destroying()) return false;
    if (std::find(countedOut_.begin(), countedOut_.end(), piece.id()) != countedOut_.end()) return false;
    countedOut_.push_back(piece.id());
    --(white ? checkers_white_ammount : checkers_black_ammount);
    return true;
}

void js_uiBomb::fellOff(pf::Object& piece) {
    const bool white = piece.tag == kWhite;
    if (countOut(piece, white) && white) CallLoss();
    pf::world().destroy(piece);
}

void js_uiBomb::CallWin() {
    if (!sw_CallWin) return;
    sw_CallWin = false;
    pf::Object* fx = pf::world().find("fx_effectWin");
    auto* activator = fx ? fx->get<js_EffectWinActivator>() : nullptr;
    if (!activator) return;
    int L = pf::SceneManager::get().activeIndex();
    int P = js_uiSliding::LevelProgress;
    js_uiSliding* sliding = js_uiSliding::instance.get();
    auto& settings = pf::Settings::get();
    const js_uiSliding::Progress before{P, sliding ? sliding->FirstPreview : settings.getInt("FirstPreview") == 1,
                                        sliding ? sliding->SecondPreview : settings.getInt("SecondPreview") == 1};
    const js_uiSliding::Progress after =
        js_uiSliding::AfterClear(before, L, pf::SceneManager::get().sceneCount());
    if (after != before) {
        js_uiSliding::LevelProgress = after.level;
        if (sliding) {
            sliding->FirstPreview = after.first;
            sliding->SecondPreview = after.second;
        }
        settings.setInt("FirstPreview", after.first ? 1 : 0);
        settings.setInt("SecondPreview", after.second ? 1 : 0);
        // Stored with the preview flags, in this frame's flush, so a kill before the next pause
        // or quit never loses the cleared level or leaves the flags out of step with it.
        if (after.level != before.level) settings.setInt("LevelProgress", after.level);
    }
    // Stored in the same flush as the progress; a worse win keeps the best.
    activator->starsEarned = stars::Earned(bombsAtStart_ - bombAmmount, pf::SceneManager::get().par(L));
    if (L >= 0) stars::Record(L, activator->starsEarned);
    activator->AW();
    if (js_Click* click = blastController()) click->sw_InputAllowed = false;
    lockerWinCheck = true;
}

void js_uiBomb::CallLoss() {
    if (!sw_CallLoss) return;
    sw_CallLoss = false;
    pf::Object* fx = pf::world().find("fx_effectLoss");
    auto* activator = fx ? fx->get<js_EffectLossActivator>() : nullptr;
    if (!activator) return;
    activator->AL();
    if (js_Click* click = blastController()) click->sw_InputAllowed = false;
    lockerWinCheck = true;
}
