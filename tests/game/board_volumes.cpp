// Shredders, shredder exits and death zones: which bodies they act on, the counts, the defeat and
// the locks.
#include <glm/glm.hpp>

#include "game/board/js_checker_bomb.h"
#include "platform/audio/Audio.h"
#include "platform/render/MeshRenderer.h"
#include "game/shot_helpers.h"

using nlohmann::json;

namespace {

class BoardVolumes : public shot::World {};

// A body floating without gravity at a constant velocity.
json mover(const std::string& name, const std::string& tag, glm::vec3 at, glm::vec3 v, json extra = json::object()) {
    json o = {{"name", name},
              {"tag", tag},
              {"position", {at.x, at.y, at.z}},
              {"body", {{"mass", 0.1}, {"useGravity", false}, {"velocity", {v.x, v.y, v.z}}}},
              {"collider", {{"shape", "sphere"}, {"radius", 0.3}}}};
    for (auto& [k, val] : extra.items()) o[k] = val;
    return o;
}

// A piece from its template, floating at a constant velocity.
json floatingPiece(const std::string& name, const std::string& templ, glm::vec3 at, glm::vec3 v) {
    return {{"name", name},
            {"template", templ},
            {"position", {at.x, at.y, at.z}},
            {"body", {{"mass", 0.1}, {"useGravity", false}, {"velocity", {v.x, v.y, v.z}}}}};
}

int playsOf(const std::string& clip) {
    int n = 0;
    for (auto& p : pf::audio::plays())
        if (p.clip == clip) ++n;
    return n;
}

TEST_F(BoardVolumes, ShredderDestroysColouredPiecesAndCountsThem) {
    struct Case {
        const char* tag;
        bool shredded;
        int black, white;  // counts afterwards (one of each colour at the start)
        bool loss;
        const char* effect;
    } cases[] = {
        {"Checker_black", true, 0, 1, false, "fx_shred_black"},
        {"Checker_white", true, 1, 0, true, "fx_shred_white"},
        {"Checker_deathProtect", false, 1, 1, false, nullptr},
        {"Untagged", false, 1, 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TearDown();
        SetUp();
        // The falling body enters the shredder (top at y = -2) after about half a second.
        start(json::array({shot::board(), mover("faller", c.tag, {10, -1.2f, 0}, {0, -2, 0}),
                           mover("b", "Checker_black", {-20, 5, 0}, {0, 0, 0}),
                           mover("w", "Checker_white", {-22, 5, 0}, {0, 0, 0}),
                           mover("x", c.tag, {-24, 5, 0}, {0, 0, 0})}));
        js_uiBomb::checkers_black_ammount = 1;
        js_uiBomb::checkers_white_ammount = 1;
        run(0.6);
        EXPECT_EQ(pf::world().find("faller") == nullptr, c.shredded);
        EXPECT_EQ(js_uiBomb::checkers_black_ammount, c.black);
        EXPECT_EQ(js_uiBomb::checkers_white_ammount, c.white);
        EXPECT_EQ(!shot::bombs().sw_CallLoss, c.loss);
        EXPECT_EQ(playsOf("sounds/shred.wav"), c.shredded ? 1 : 0);
        if (c.effect) {
            pf::Object* fx = pf::world().find(c.effect);
            ASSERT_NE(fx, nullptr);
            EXPECT_NEAR(fx->transform().forward().y, -1.0f, 1e-5f);
            run(1.1);
            EXPECT_EQ(pf::world().find(c.effect), nullptr);
        }
    }
}

TEST_F(BoardVolumes, DeathProtectionLetsAPiecePassOnlyWhileItLasts) {
    struct Case {
        float entersAt;  // seconds after the start
        bool survives;
    } cases[] = {{1.0f, true}, {3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entersAt);
        TearDown();
        SetUp();
        json protectedPiece = mover("p", "Checker_black", {10, -2 + 0.3f + c.entersAt, 0}, {0, -1, 0},
                                    {{"components", {{{"type", "js_checker"}, {"fields", {{"deathProtection", 2.0}}}}}}});
        start(json::array({shot::board(), protectedPiece}));
        EXPECT_EQ(js_uiBomb::checkers_black_ammount, 1);
        run(c.entersAt + 0.5);
        EXPECT_EQ(pf::world().find("p") != nullptr, c.survives);
        EXPECT_EQ(js_uiBomb::checkers_black_ammount, c.survives ? 1 : 0);
    }
}

TEST_F(BoardVolumes, ShreddersLeaveEverythingAloneWithoutACounterObject) {
    load(json({{"include", {{{"template", "templates/base/static_elements.json"}}}},
               {"objects",
                {mover("w", "Checker_white", {0, -1.2f, 0}, {0, -2, 0}),
                 {{"name", "shredder"}, {"position", {0, -3, 0}},
                  {"collider", {{"shape", "box"}, {"size", {10, 2, 10}}, {"isTrigger", true}}},
                  {"components", {{{"type", "js_shredder"}}}}}}}})
             .dump());
    run(1.0);
    EXPECT_NE(pf::world().find("w"), nullptr);
}

TEST_F(BoardVolumes, ShredderExitShredsWhatLeavesItsVolume) {
    struct Case {
        const char* tag;
        bool counter;  // "uiBombs" carries a js_uiBomb
        bool shredded;
        bool loss;
    } cases[] = {
        {"Checker_black", true, true, false},
        {"Checker_white", true, true, true},
        {"Checker_white", false, false, false},
        {"Checker_black", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.counter ? " with counter" : " without counter"));
        TearDown();
        SetUp();
        json safe = {{"name", "safe"},
                     {"position", {10, 5, 0}},
                     {"collider", {{"shape", "box"}, {"size", {2, 2, 2}}, {"isTrigger", true}}},
                     {"components",
                      {{{"type", "js_shredderExit"},
                        {"fields", {{"checkerBlastFX", "templates/fx/shred_black.json"}, {"checkerBlastSound", "sounds/shred.wav"}}}}}}};
        json objects = json::array({shot::board(), safe, mover("p", c.tag, {10, 5, 0}, {2, 0, 0})});
        if (c.counter) {
            start(objects);
        } else {
            objects.push_back({{"name", "uiBombs"}});
            load(json({{"include", {{{"template", "templates/base/static_elements.json"}}}}, {"objects", objects}}).dump());
            frames(1);
        }
        int black = js_uiBomb::checkers_black_ammount, white = js_uiBomb::checkers_white_ammount;
        run(1.0);
        EXPECT_EQ(pf::world().find("p") == nullptr, c.shredded);
        if (c.shredded) {
            EXPECT_NE(pf::world().find("fx_shred_black"), nullptr);
            bool isWhite = std::string(c.tag) == "Checker_white";
            EXPECT_EQ(js_uiBomb::checkers_white_ammount, white - (isWhite ? 1 : 0));
            EXPECT_EQ(js_uiBomb::checkers_black_ammount, black - (isWhite ? 0 : 1));
        }
        if (c.counter) {
            EXPECT_EQ(!shot::bombs().sw_CallLoss, c.loss);
        }
    }
}

float shadowAlpha(const std::string& piece) {
    pf::Object* shadow = pf::world().findPath(piece + "/shadow");
    return shadow->get<pf::MeshRenderer>()->drawMaterial()->color.a;
}

TEST_F(BoardVolumes, DeathZoneLocksColouredBodiesWhileInsideAndShowsTheirShadow) {
    // A zone from x = -1 to 1; the pieces cross it from left to right at 2 units per second.
    json zone = {{"name", "zone"},
                 {"position", {0, 0.8, 0}},
                 {"collider", {{"shape", "box"}, {"size", {2, 2, 6}}, {"isTrigger", true}}},
                 {"components", {{{"type", "js_deathZone"}}}}};
    start(json::array({zone, floatingPiece("black", "templates/piece_black.json", {-2, 0.8f, -2}, {2, 0, 0}),
                       floatingPiece("ball_black", "templates/ball_black.json", {-2, 0.8f, 0}, {2, 0, 0}),
                       mover("keeper", "Checker_deathProtection", {-2, 0.8f, 2}, {2, 0, 0}),
                       mover("plain", "Untagged", {-2, 0.8f, -2.8f}, {2, 0, 0})}));
    const auto locked = pf::Constraints::FreezePositionY | pf::Constraints::FreezeRotation;
    run(1.0);  // all inside
    EXPECT_EQ(shot::bodyOf("black")->constraints(), locked);
    EXPECT_EQ(shot::bodyOf("ball_black")->constraints(), locked);
    EXPECT_EQ(shot::bodyOf("keeper")->constraints(), locked);
    EXPECT_EQ(shot::bodyOf("plain")->constraints(), pf::Constraints::None);
    // The ball is put at the zone's rolling height.
    EXPECT_NEAR(pf::world().find("ball_black")->transform().position().y, 0.5f, 1e-4f);
    EXPECT_NEAR(shadowAlpha("black"), 1.0f, 1e-4f);

    run(1.3);  // all out again, shadows faded
    EXPECT_EQ(shot::bodyOf("black")->constraints(), pf::Constraints::None);
    EXPECT_EQ(shot::bodyOf("ball_black")->constraints(), pf::Constraints::None);
    EXPECT_EQ(shot::bodyOf("keeper")->constraints(), locked);
    EXPECT_NEAR(shadowAlpha("black"), 0.0f, 1e-4f);
}

TEST_F(BoardVolumes, ProtectedPieceEnteringADeathZoneStaysFreeUntilItEntersAgain) {
    json zone = {{"name", "zone"},
                 {"position", {0, 0.8, 0}},
                 {"collider", {{"shape", "box"}, {"size", {2, 2, 2}}, {"isTrigger", true}}},
                 {"components", {{{"type", "js_deathZone"}}}}};
    json p = mover("p", "Checker_black", {-1.5f, 0.8f, 0}, {1, 0, 0},
                   {{"components", {{{"type", "js_checker"}, {"fields", {{"deathProtection", 1.0}}}}}}});
    start(json::array({zone, p}));
    run(1.5);  // entered at about 0.2 s, protected; now unprotected but still inside
    EXPECT_EQ(pf::world().find("p")->tag, "Checker_black");
    EXPECT_EQ(shot::bodyOf("p")->constraints(), pf::Constraints::None);
    run(2.0);  // well out on the right; come back in
    shot::bodyOf("p")->setVelocity({-1, 0, 0});
    run(2.0);
    EXPECT_EQ(shot::bodyOf("p")->constraints(), pf::Constraints::FreezePositionY | pf::Constraints::FreezeRotation);
}

TEST_F(BoardVolumes, PiecesStartingInsideAZoneAreLockedFromTheFirstStep) {
    json zone = {{"name", "zone"},
                 {"position", {0, 0.5, 0}},
                 {"collider", {{"shape", "box"}, {"size", {4, 2, 4}}, {"isTrigger", true}}},
                 {"components", {{{"type", "js_deathZone"}}}}};
    // No board under it: the zone alone holds the piece up.
    start(json::array({zone, shot::piece("p", "black", {0, 0.5f, 0})}));
    run(1.0);
    EXPECT_NEAR(pf::world().find("p")->transform().position().y, 0.5f, 0.02f);
}

// Every piece leaves play once, whatever the path: the black count drops by one and no victory
// is declared while another black piece is still on the board.
TEST_F(BoardVolumes, APieceLeavesPlayOnceWhateverTakesItOut) {
    json shredderExit = {{"name", "safe"},
                         {"position", {10, 5, 0}},
                         {"collider", {{"shape", "box"}, {"size", {3, 3, 3}}, {"isTrigger", true}}},
                         {"components",
                          {{{"type", "js_shredderExit"},
                            {"fields", {{"checkerBlastFX", "templates/fx/shred_black.json"},
                                        {"checkerBlastSound", "sounds/shred.wav"}}}}}}};
    // A second shredder over the furniture's one: a piece falling there enters both in one step.
    json overlapping = {{"name", "shredder2"},
                        {"position", {20, -3, 0}},
                        {"collider", {{"shape", "box"}, {"size", {4, 2, 4}}, {"isTrigger", true}}},
                        {"components", {{{"type", "js_shredder"}}}}};
    json above = {{"name", "shredder3"},
                  {"position", {30, 0.4, 0}},
                  {"collider", {{"shape", "box"}, {"size", {4, 2, 4}}, {"isTrigger", true}}},
                  {"components", {{{"type", "js_shredder"}}}}};
    struct Case {
        const char* what;
        json objects;
        const char* strike;  // a bomb set off by a strike at the start
    } cases[] = {
        {"a bomb going off inside a shredder exit",
         json::array({shredderExit, floatingPiece("bomb", "templates/checker_bomb.json", {10, 5, 0}, {0, 0, 0})}),
         "bomb"},
        {"a piece falling into two overlapping shredders",
         json::array({overlapping, mover("faller", "Checker_black", {20, -1.5f, 0}, {0, -2, 0})}), nullptr},
        // Its own blast throws the bomb up into the shredder above it before it vanishes.
        {"a bomb shredded after it went off, before it vanished",
         json::array({floatingPiece("bomb", "templates/checker_bomb.json", {30, -1.05f, 0}, {0, 0, 0}), above}),
         "bomb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        json objects = c.objects;
        objects.push_back(shot::board());
        objects.push_back(mover("stays", "Checker_black", {-20, 5, 0}, {0, 0, 0}));
        start(objects);
        ASSERT_EQ(js_uiBomb::checkers_black_ammount, 2);
        if (c.strike) {
            pf::Contact contact;
            contact.otherObject = pf::world().find("stays");
            pf::world().find(c.strike)->get<js_checker_bomb>()->onContact(contact);
        }
        run(1.5);
        EXPECT_EQ(pf::world().find("bomb"), nullptr);
        EXPECT_EQ(pf::world().find("faller"), nullptr);
        EXPECT_EQ(js_uiBomb::checkers_black_ammount, 1);
        shot::bombs().WinCheck();
        run(1.5);
        EXPECT_TRUE(shot::bombs().sw_CallWin) << "no victory with a black piece on the board";
    }
}

// A piece that falls far below the board leaves play like a shredded piece of its colour, even
// one that passed a shredder while protected, so the level still reaches its verdict.
TEST_F(BoardVolumes, APieceFallingOffForGoodLeavesPlayAndTheLevelEnds) {
    struct Case {
        const char* colour;
        bool won, lost;
    } cases[] = {{"Checker_black", true, false}, {"Checker_white", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        TearDown();
        SetUp();
        json objects = json::array(
            {shot::board(),
             mover("p", c.colour, {10, -1, 0}, {0, -12, 0},
                   {{"components", {{{"type", "js_checker"}, {"fields", {{"deathProtection", 1.0}}}}}}})});
        // The white case keeps its black piece out of reach, so only the loss can end it.
        if (std::string(c.colour) == "Checker_white") objects.push_back(mover("b", "Checker_black", {-20, 5, 0}, {0, 0, 0}));
        start(objects, 1);
        run(1.2);  // protection over, the piece still falling above the limit
        ASSERT_NE(pf::world().find("p"), nullptr);
        shot::click().SimulateExplosion(-3, 0);
        run(6.0);
        EXPECT_EQ(pf::world().find("p"), nullptr);
        EXPECT_EQ(!shot::bombs().sw_CallWin, c.won);
        EXPECT_EQ(!shot::bombs().sw_CallLoss, c.lost);
    }
}

}  // namespace
