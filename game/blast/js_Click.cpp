/*
 * Turns pointer input into blasts. Each update casts a ray from the pointer while Fire1 is held; a
 * hit on the board sets sw_click and lets aim move the markers, and the release calls detonate,
 * which spends a bomb and pushes the bodies in range. A shot needs several flags at once:
 * sw_InputAllowed, switched by the timed pause in PI, pressArmed_, set when the press begins, and
 * sw_click from the last held frame. AimRing reads the same switches, marker and radius through
 * the static instance.
 */
#include "game/blast/js_Click.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/assets/StaticElements.h"
#include "game/audio/js_MusicManager.h"
#include "game/levels/ResetProgress.h"
#include "game/levels/Tutorial1.h"
#include "game/outcome/js_uiBomb.h"
#include "game/ui/Credits.h"
#include "game/ui/Exit.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

PF_REGISTER(js_Click);

void js_Click::reflect(pf::TypeBuilder<js_Click>& t) {
    t.field("blastObject", &js_Click::blastObject)
        .field("blastFX", &js_Click::blastFX)
        .field("blastDecalFX", &js_Click::blastDecalFX)
        .field("QuadX", &js_Click::QuadX)
        .field("QuadZ", &js_Click::QuadZ)
        .field("radius", &js_Click::radius)
        .field("power", &js_Click::power)
        .field("fx_crosshair_h", &js_Click::fx_crosshair_h)
        .field("fx_crosshair_v", &js_Click::fx_crosshair_v)
        .field("snd_blast", &js_Click::snd_blast)
        .field("sw_click", &js_Click::sw_click)
        .field("sw_InputAllowed", &js_Click::sw_InputAllowed)
        .field("MildRepeatingExplosion", &js_Click::MildRepeatingExplosion);
    t.staticField("instance", &js_Click::instance);
    // The message form takes no argument, so content always gets a half-second pause; PauseInput
    // called from code chooses its own length.
    t.message("PauseInput", [](js_Click& c) { c.PauseInput(0.5f); });
    t.message("SimulateExplosion", [](js_Click& c) { c.SimulateExplosion(0.0f, 0.0f); });
}

void js_Click::onStart() {
    instance = pf::Ref<js_Click>(this);
    PI(0.5f);
    // A scene without the shared assets still works: the indicator reference stays empty and aim
    // skips it.
    if (StaticElements::instance) {
        pf::Object* indicator = pf::instantiate(StaticElements::instance->MildRepeatingExplosion, glm::vec3(0.0f),
                                                glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        MildRepeatingExplosion = pf::ObjRef(indicator);
        if (indicator && Tutorial1::TutuorialIsActive) indicator->setActive(false);
    }
}

bool js_Click::boardCovered() {
    const js_MusicManager* music = js_MusicManager::GetInstance();
    return ResetProgress::Active() || Credits::Active() || Exit::Active() || Tutorial1::TutuorialIsActive ||
           (music && music->paused);
}

bool js_Click::shotsLeft() {
    pf::Object* counter = pf::world().find("uiBombs");
    const js_uiBomb* bombs = counter ? counter->get<js_uiBomb>() : nullptr;
    // Without a counter object or its component, shots are unlimited. Otherwise a bomb must be
    // left and both switches must still be true; either one going false blocks the shot.
    return !bombs || (bombs->bombAmmount > 0 && bombs->sw_CallWin && bombs->sw_CallLoss);
}

void js_Click::onUpdate() {
    auto& input = pf::Input::get();
    const bool covered = boardCovered();
    // Opening or closing anything over the board disarms: the next release needs a new press.
    if (covered != coveredLastFrame_) {
        sw_click = false;
        pressArmed_ = false;
    }
    coveredLastFrame_ = covered;
    // Decided only in the frame the press begins. If input becomes allowed in the middle of a
    // hold, the markers start to follow, but that release does not fire.
    if (input.getButtonDown("Fire1")) pressArmed_ = sw_InputAllowed && !covered;
    if (input.getButton("Fire1") && sw_InputAllowed && !covered) {
        pf::Camera* camera = pf::Camera::main();
        pf::physics::RaycastHit hit;
        bool found = camera && pf::physics::raycast(camera->screenPointToRay(input.pointerPosition()), hit);
        if (!found) {
            // Sliding off the board cancels the aim. The ray is cast only while the button is
            // held, so the release goes by what the last held frame found.
            sw_click = false;
        } else if (hit.collider && hit.collider->object().name() == "bBoard_phys") {
            sw_click = true;
            aim(hit.point);
        } else {
            sw_click = false;
        }
    }
    // A press that a GUI button took is that button's, even if it ends over the board.
    if (input.getButtonUp("Fire1") && sw_click && sw_InputAllowed && pressArmed_ && !covered &&
        !pf::gui().holdsPress())
        detonate();
    // Has to follow the release test, which needs the flag still set in the frame the button goes
    // up.
    if (!input.getButton("Fire1")) pressArmed_ = false;
    // Written every frame, so a time scale set elsewhere lasts only until the next update here.
    pf::time().timeScale = input.getButton("Fire2") ? 0.2f : 1.0f;
}

void js_Click::aim(const glm::vec3& point) {
    pf::Object* marker = blastObject.get();
    if (!marker) return;
    // The marker goes to the raw hit point first, because the snap below rounds this object's own
    // position, read after the move. It therefore tracks the pointer when moving the marker also
    // moves this object: 2.3 and -1.6 then become 2 and -2.
    marker->transform().setPosition(point);
    // Ties go to the even neighbour (the default rounding mode): 0.5 -> 0, 1.5 -> 2.
    glm::vec3 own = object().transform().position();
    float gx = std::nearbyint(own.x);
    float gz = std::nearbyint(own.z);
    glm::vec3 snapped(gx, 0.52f, gz);
    marker->transform().setPosition(snapped);
    if (pf::Object* indicator = MildRepeatingExplosion.get()) indicator->transform().setPosition(snapped);
    if (pf::Object* q = QuadX.get()) {
        glm::vec3 p = q->transform().position();
        // Each quad slides along one axis only: QuadX takes the snapped z and keeps its x, QuadZ
        // the reverse, so that they meet at the aimed point.
        q->transform().setPosition({p.x, p.y, gz});
    }
    if (pf::Object* q = QuadZ.get()) {
        glm::vec3 p = q->transform().position();
        q->transform().setPosition({gx, p.y, p.z});
    }
    if (auto* fx = fx_crosshair_v.get()) fx->play();
    if (auto* fx = fx_crosshair_h.get()) fx->play();
}

void js_Click::detonate() {
    pf::Object* marker = blastObject.get();
    // Never a shot without a bomb, nor after the verdict.
    if (!marker || !shotsLeft()) return;
    glm::vec3 c = marker->transform().position();
    // Forward (+z) straight down for the blast, along world left for the scorch mark.
    glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    glm::quat left = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    if (pf::Object* fx = pf::instantiate(blastFX, c, down)) pf::world().destroy(*fx, 1.0f);
    if (pf::Object* decal = pf::instantiate(blastDecalFX, c, left)) pf::world().destroy(*decal, 6.0f);
    if (auto* source = object().get<pf::AudioSource>()) source->playOneShot(snd_blast);

    // The bomb is spent whether or not the sphere below holds a body to push.
    if (pf::Object* counter = pf::world().find("uiBombs"))
        if (auto* bombs = counter->get<js_uiBomb>()) bombs->decrementBomb();

    for (pf::Collider* collider : pf::physics::overlapSphere(c, radius)) {
        // Only a body on the collider's own object is pushed, once per collider.
        if (auto* body = collider->object().get<pf::RigidBody>())
            body->addExplosionForce(power, c, radius, 0.0f, pf::ForceMode::Force);
    }
}

// Overlapping pauses do not add up: each call switches input off at once and sets it again when
// its own wait ends.
pf::Routine js_Click::PI(float pauseTime) {
    sw_InputAllowed = false;
    co_await pf::waitSeconds(pauseTime);
    // A pause that ends after the last bomb or the verdict leaves the input off.
    sw_InputAllowed = shotsLeft();
}

// Skips the checks on input, covering panels and the armed press; only the marker and shotsLeft,
// both tested in detonate, can still stop the blast.
void js_Click::SimulateExplosion(float x, float y) {
    sw_click = true;
    aim({x, y, 0.0f});
    detonate();
}
