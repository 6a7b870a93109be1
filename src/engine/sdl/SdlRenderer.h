#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace engine {

class Fonts;
class Sprites;
struct Sprite;

// Draws a draw list with an SDL renderer (a window's or the software one). Sprite textures are
// made on first use (linear filtering) and re-made when a sprite is replaced; text textures are
// cached by (string, pixel size, bold, wrap width, alignment) and dropped after a few seconds unused.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, Fonts& fonts);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the bar colour, draws the list, leaves presenting to the caller.
    void Draw(const DrawList& list);
    // Redraws only a region (window pixels) of what the target already holds: clears it and
    // draws the commands that reach into it, clipped to it. Null: the whole target.
    void DrawRegion(const DrawList& list, const SDL_Rect* region);
    void SetClearColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        clear[0] = r;
        clear[1] = g;
        clear[2] = b;
    }
    [[nodiscard]] std::size_t CachedTextCount() const { return texts.size(); }
    [[nodiscard]] SDL_Renderer* Handle() const { return renderer; }

private:
    struct SpriteTexture {
        SDL_Texture* texture = nullptr;
        std::uint32_t version = 0;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    SDL_Texture* TextureOf(const Sprite& sprite);
    const TextTexture* TextureOf(const std::string& key, const std::string& text, int px, bool bold, int wrap,
                                 int align);
    void DrawImage(const DrawCommand& c);
    void DrawText(const DrawCommand& c);
    void EvictTexts();

    SDL_Renderer* renderer;
    Fonts& fonts;
    std::unordered_map<const Sprite*, SpriteTexture> spriteTextures;
    std::unordered_map<std::string, TextTexture> texts;
    std::string keyScratch;
    std::vector<float> scratchXY;
    std::uint64_t frame = 0;
    std::uint8_t clear[3] = {0, 0, 0};
};

}  // namespace engine
