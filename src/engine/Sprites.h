#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Bitmap.h"
#include "engine/Sprite.h"

namespace engine {

// The registry of sprites by name. Pointers answered by Get stay valid for the registry's life;
// registering a name again replaces the picture in place (images showing it follow).
// Textures are made lazily by each renderer, with linear filtering.
class Sprites {
public:
    const Sprite& Register(const std::string& name, Bitmap bitmap, SpriteBorder border = {},
                           float pixelsPerUnit = 1.0f);
    [[nodiscard]] const Sprite* Get(std::string_view name) const;
    [[nodiscard]] bool Has(std::string_view name) const { return Get(name) != nullptr; }
    [[nodiscard]] std::size_t Count() const { return sprites.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<Sprite>, Hash, std::equal_to<>> sprites;
};

}  // namespace engine
