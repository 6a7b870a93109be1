/*
 * Sets an image's sprite by name (none when no app is running), its fill, held within 0 to 1, and
 * its node's size.
 */
#include "engine/Image.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Node.h"

namespace engine {

void Image::SetSprite(std::string_view name) {
    App* app = App::CurrentOrNull();
    sprite = app ? app->GetSprites().Get(name) : nullptr;
}

void Image::SetFillAmount(float value) {
    fillAmount = std::clamp(value, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
    if (sprite) GetNode().SetSize(sprite->NativeSize());
}

}  // namespace engine
