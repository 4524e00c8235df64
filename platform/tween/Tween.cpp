#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/time/Time.h"

namespace pf::tween {

namespace {

constexpr float kPi = 3.14159265358979f;

enum class Kind { Move, Punch, Shake, Fade };

struct Tween {
    Kind kind;
    ObjRef target;
    Options opts;
    float time = 0;
    float elapsed = 0;
    std::int64_t bornFrame = -1;  // a tween born during a frame waits for the next one
    bool begun = false;
    // Move: a path of up to three coordinates; mask says which ones the tween owns.
    glm::vec3 from{0}, to{0};
    glm::bvec3 mask{true, true, true};
    bool fromGiven = false;  // moveFrom: 'from' is fixed, 'to' is where the object stood
    // Punch and shake: the scale they started from and the amount.
    glm::vec3 baseScale{1}, amount{0};
    std::uint64_t rng = 0;
    float alphaFrom = 1, alphaTo = 1;
};

std::vector<Tween>& tweens() {
    static std::vector<Tween> list;
    return list;
}
AlphaHooks& alphaHooks() {
    static AlphaHooks h;
    return h;
}
// The frame in progress (between input sampling and the end of the frame), or -1 between frames.
std::int64_t& frameInProgress() {
    static std::int64_t f = -1;
    return f;
}
std::uint64_t& rngSeed() {
    static std::uint64_t s = 0x9E3779B97F4A7C15ULL;
    return s;
}

float jitter(std::uint64_t& s) {
    // xorshift64*: the shake's own stream, so shaking never changes the game's random draws.
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    const std::uint64_t r = s * 2685821657736338717ULL;
    return static_cast<float>(r >> 40) / static_cast<float>(1 << 24) * 2.0f - 1.0f;
}

glm::vec3 positionOf(Object& o, bool local) {
    return local ? o.transform().localPosition : o.transform().position();
}
void setPosition(Object& o, bool local, const glm::vec3& p) {
    if (local) {
        o.transform().localPosition = p;
    } else {
        o.transform().setPosition(p);
    }
}

void forEachAlpha(Object& o, const std::function<void(Object&)>& fn) {
    fn(o);
    for (auto* ch : o.children()) forEachAlpha(*ch, fn);
}

// Removes the running tween of this kind on obj; returns it (kind == the kind asked) if any.
bool takeRunning(Object& obj, Kind kind, Tween& out) {
    auto& list = tweens();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->kind == kind && it->target.id() == obj.id()) {
            out = *it;
            list.erase(it);
            return true;
        }
    }
    return false;
}

// The start values are taken when the delay ends; moveFrom has its own from the beginning.
void begin(Tween& t, Object& o) {
    t.begun = true;
    switch (t.kind) {
        case Kind::Move:
            if (!t.fromGiven) {
                const glm::vec3 now = positionOf(o, t.opts.local);
                for (int i = 0; i < 3; ++i) t.from[i] = t.mask[i] ? now[i] : 0.0f;
            }
            break;
        case Kind::Fade: {
            float a = 1.0f;
            if (alphaHooks().get) alphaHooks().get(o, a);
            t.alphaFrom = a;
            break;
        }
        default: break;
    }
}

void apply(Tween& t, Object& o, float u) {
    switch (t.kind) {
        case Kind::Move: {
            const float e = ease(t.opts.ease, u);
            glm::vec3 p = positionOf(o, t.opts.local);
            for (int i = 0; i < 3; ++i)
                if (t.mask[i]) p[i] = t.from[i] + (t.to[i] - t.from[i]) * e;
            setPosition(o, t.opts.local, p);
            break;
        }
        case Kind::Punch:
            o.transform().localScale = t.baseScale + t.amount * punchCurve(u);
            break;
        case Kind::Shake: {
            if (u >= 1.0f) {
                o.transform().localScale = t.baseScale;
                break;
            }
            glm::vec3 j{jitter(t.rng), jitter(t.rng), jitter(t.rng)};
            o.transform().localScale = t.baseScale + t.amount * (1.0f - u) * j;
            break;
        }
        case Kind::Fade: {
            if (!alphaHooks().set) break;
            const float a = t.alphaFrom + (t.alphaTo - t.alphaFrom) * ease(t.opts.ease, u);
            forEachAlpha(o, [a](Object& x) { alphaHooks().set(x, a); });
            break;
        }
    }
}

void start(Tween t, Object& obj) {
    t.target = ObjRef(&obj);
    t.bornFrame = frameInProgress();
    t.time = std::max(0.0f, t.time);
    t.opts.delay = std::max(0.0f, t.opts.delay);
    tweens().push_back(t);
    Tween& n = tweens().back();
    if (n.opts.delay <= 0.0f) begin(n, obj);
    // A zero-length tween is done at once.
    if (n.begun && n.time <= 0.0f) {
        apply(n, obj, 1.0f);
        tweens().pop_back();
    }
}

// A new tween of a kind, before its kind's own values are set.
Tween make(Kind kind, float time, const Options& opts) {
    Tween t{};
    t.kind = kind;
    t.opts = opts;
    t.time = time;
    return t;
}

// A new tween of a kind replaces the one running on obj.
void dropRunning(Object& obj, Kind kind) {
    Tween old;
    takeRunning(obj, kind, old);
}

// The scale a punch or shake returns to: that of the one it replaces, or else the current scale;
// one of the other kind running on the same scale hands over its rest scale too.
glm::vec3 restScale(Object& obj, Kind kind, Kind other) {
    Tween old;
    glm::vec3 base = takeRunning(obj, kind, old) ? old.baseScale : obj.transform().localScale;
    for (auto& s : tweens())
        if (s.kind == other && s.target.id() == obj.id()) base = s.baseScale;
    return base;
}

class TweenSystem : public System {
public:
    const char* name() const override { return "tween"; }
    void sampleInput() override { frameInProgress() = time().frame; }
    void endFrame() override { frameInProgress() = -1; }
    void reset() override {
        frameInProgress() = -1;
        tweens().clear();
        rngSeed() = 0x9E3779B97F4A7C15ULL;
    }
    void updateTweens(float dt) override {
        auto& list = tweens();
        const std::int64_t frame = time().frame;
        // Index loop: nothing here starts tweens, but entries are erased as they finish.
        for (std::size_t i = 0; i < list.size();) {
            Tween& t = list[i];
            Object* o = t.target.get();
            if (!o) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (t.bornFrame == frame) {
                ++i;
                continue;
            }
            t.elapsed += t.opts.unscaled ? time().unscaledDelta : dt;
            if (!t.begun) {
                if (t.elapsed < t.opts.delay) {
                    ++i;
                    continue;
                }
                begin(t, *o);
            }
            const float run = t.elapsed - t.opts.delay;
            const float u = t.time > 0.0f ? std::min(1.0f, run / t.time) : 1.0f;
            apply(t, *o, u);
            if (u >= 1.0f) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
};

PF_SYSTEM(TweenSystem, 70);

}  // namespace

float ease(Ease e, float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear: return u;
        case Ease::InQuad: return u * u;
        case Ease::OutQuad: return u * (2.0f - u);
        case Ease::InOutQuad: return u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u);
        case Ease::InCubic: return u * u * u;
        case Ease::OutCubic: {
            const float v = 1.0f - u;
            return 1.0f - v * v * v;
        }
        case Ease::InOutCubic: {
            if (u < 0.5f) return 4.0f * u * u * u;
            const float v = 1.0f - u;
            return 1.0f - 4.0f * v * v * v;
        }
        case Ease::InOutSine: return 0.5f - 0.5f * std::cos(kPi * u);
        case Ease::OutBack: {
            constexpr float c = 1.70158f;
            const float v = u - 1.0f;
            return 1.0f + (c + 1.0f) * v * v * v + c * v * v;
        }
    }
    return u;
}

float punchCurve(float u) {
    constexpr float kAttack = 0.1f;  // the jolt: a straight rise to the full amount
    if (u <= 0.0f || u >= 1.0f) return 0.0f;
    if (u < kAttack) return u / kAttack;
    const float v = (u - kAttack) / (1.0f - kAttack);
    // Two wobbles with a quadratic decay, ending at rest exactly.
    return std::cos(v * 2.0f * kPi * 2.0f) * (1.0f - v) * (1.0f - v);
}

void moveTo(Object& obj, glm::vec3 position, float time, Options opts) {
    dropRunning(obj, Kind::Move);
    Tween t = make(Kind::Move, time, opts);
    t.to = position;
    start(t, obj);
}

void moveFrom(Object& obj, glm::vec3 position, float time, Options opts) {
    Tween old;
    Tween t = make(Kind::Move, time, opts);
    // Where the object stands, or where a move that this one replaces was taking it.
    glm::vec3 rest = positionOf(obj, opts.local);
    if (takeRunning(obj, Kind::Move, old) && old.opts.local == opts.local) {
        for (int i = 0; i < 3; ++i)
            if (old.mask[i]) rest[i] = old.to[i];
    }
    t.to = rest;
    t.from = position;
    t.fromGiven = true;
    setPosition(obj, opts.local, position);
    start(t, obj);
}

void moveAxis(Object& obj, Axis axis, float to, float time, Options opts) {
    dropRunning(obj, Kind::Move);
    Tween t = make(Kind::Move, time, opts);
    const int a = static_cast<int>(axis);
    t.mask = glm::bvec3(a == 0, a == 1, a == 2);
    t.to[a] = to;
    start(t, obj);
}

void punchScale(Object& obj, glm::vec3 amount, float time, Options opts) {
    Tween t = make(Kind::Punch, time, opts);
    t.amount = amount;
    t.baseScale = restScale(obj, Kind::Punch, Kind::Shake);
    start(t, obj);
}

void shakeScale(Object& obj, glm::vec3 amount, float time, Options opts) {
    Tween t = make(Kind::Shake, time, opts);
    t.amount = amount;
    t.baseScale = restScale(obj, Kind::Shake, Kind::Punch);
    rngSeed() = rngSeed() * 6364136223846793005ULL + 1442695040888963407ULL;
    t.rng = rngSeed() | 1;
    start(t, obj);
}

void fadeTo(Object& obj, float alpha, float time, Options opts) {
    dropRunning(obj, Kind::Fade);
    Tween t = make(Kind::Fade, time, opts);
    t.alphaTo = alpha;
    start(t, obj);
}

void stop(Object& obj) {
    auto& list = tweens();
    for (auto it = list.begin(); it != list.end();) {
        if (it->target.id() == obj.id()) {
            if (it->kind == Kind::Punch || it->kind == Kind::Shake) obj.transform().localScale = it->baseScale;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

bool isRunning(const Object& obj) {
    for (auto& t : tweens())
        if (t.target.id() == obj.id()) return true;
    return false;
}

void setAlphaHooks(AlphaHooks hooks) { alphaHooks() = std::move(hooks); }

}  // namespace pf::tween
