/*
 * Keeps one heap-allocated Sprite per name and refills it on re-registration, so pointers handed
 * out earlier see the new picture.
 */
#include "engine/Sprites.h"

namespace engine {

const Sprite& Sprites::Register(const std::string& name, Bitmap bitmap, SpriteBorder border,
                                float pixelsPerUnit) {
    auto& slot = sprites[name];
    if (!slot) {
        slot = std::make_unique<Sprite>();
        slot->name = name;
    }
    slot->bitmap = std::make_shared<const Bitmap>(std::move(bitmap));
    slot->border = border;
    // Zero, negative or NaN falls back to 1, because NativeSize divides by it.
    slot->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    ++slot->version;
    return *slot;
}

const Sprite* Sprites::Get(std::string_view name) const {
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : it->second.get();
}

}  // namespace engine
