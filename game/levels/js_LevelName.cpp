/*
 * Writes the active scene's index plus one into the object's text at start, so scene 0 reads as
 * level 1.
 */
#include "game/levels/js_LevelName.h"

#include <string>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/render/TextMesh.h"

PF_REGISTER(js_LevelName);

void js_LevelName::reflect(pf::TypeBuilder<js_LevelName>&) {}

void js_LevelName::onStart() {
    if (auto* text = object().get<pf::TextMesh>())
        text->setText(std::to_string(pf::SceneManager::get().activeIndex() + 1));
}
