#pragma once

#include <vector>

#include "board/GameArt.h"
#include "engine/App.h"
#include "engine/art/SpriteFactory.h"

// Registers every picture of the game with an app; they are drawn once per test program.
inline void RegisterGameSprites(engine::App& app) {
    static const std::vector<engine::art::NamedSprite> sprites = engine::art::BuildSprites(GameArt::Request());
    for (const auto& s : sprites) {
        const auto b = static_cast<float>(s.border);
        app.GetSprites().Register(s.name, engine::Bitmap(s.bitmap), engine::SpriteBorder{b, b, b, b});
    }
}
