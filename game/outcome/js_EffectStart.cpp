/*
 * The start hook and the message both launch the same routine without awaiting it, so the caller
 * returns while the sweep runs on.
 */
#include "game/outcome/js_EffectStart.h"

#include "game/outcome/Zigzag.h"

PF_REGISTER(js_EffectStart);

void js_EffectStart::reflect(pf::TypeBuilder<js_EffectStart>& t) {
    t.field("posX", &js_EffectStart::posX)
        .field("posZ", &js_EffectStart::posZ)
        .field("pos2X", &js_EffectStart::pos2X)
        .field("pos2Z", &js_EffectStart::pos2Z)
        .field("pos3X", &js_EffectStart::pos3X)
        .field("pos3Z", &js_EffectStart::pos3Z)
        .field("travelTime", &js_EffectStart::travelTime);
    t.message("MoveToPoint", &js_EffectStart::MoveToPoint);
}

void js_EffectStart::onStart() { MTP(); }

void js_EffectStart::MoveToPoint() { MTP(); }

pf::Routine js_EffectStart::MTP() {
    // Must come before the legs: until then the fields still hold the scene's values or the last
    // sweep's points.
    zigzag::drawWaypoints(posX, posZ, pos2X, pos2Z, pos3X, pos3Z);
    co_await zigzag::runLegs(*this, {posX, posZ, pos2X, pos2Z, pos3X, pos3Z}, travelTime);
}
