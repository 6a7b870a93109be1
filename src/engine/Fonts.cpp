/*
 * Opens fonts on demand, caches them by size and weight, and measures or rasterises text with
 * them. SDL_ttf starts on the first Get, which the other methods go through. A failure to start
 * it, or to open the very first font, is remembered and turns later requests into null.
 */
#include "engine/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>

namespace engine {

Fonts::Fonts(std::filesystem::path resourcesFolder) : folder(std::move(resourcesFolder)) {}

Fonts::~Fonts() {
    // Fonts must be closed before TTF_Quit shuts the library down.
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    fonts.clear();
    if (initialised) TTF_Quit();
}

bool Fonts::Available() {
    return Get(16, false) != nullptr;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
    if (failed) return nullptr;
    if (!initialised) {
        if (TTF_Init() != 0) {
            failed = true;
            return nullptr;
        }
        initialised = true;
    }
    // Clamped before the key is made, so sizes 600 and 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    auto path = folder / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* font = TTF_OpenFont(path.string().c_str(), pixelSize);
    // Without the bold file, bold text falls back to the regular face.
    if (!font && bold) font = TTF_OpenFont((folder / "DejaVuSans.ttf").string().c_str(), pixelSize);
    // Gives up for good only while nothing has been cached.
    if (!font && fonts.empty()) {
        std::fprintf(stderr, "fonts: cannot open the packaged fonts\n");
        failed = true;
        return nullptr;
    }
    // A later failure is stored as null, so that size is not tried again.
    fonts[key] = font;
    return font;
}

std::pair<int, int> Fonts::Measure(const std::string& text, int pixelSize, bool bold, int wrapWidth) {
    TTF_Font* font = Get(pixelSize, bold);
    if (!font || text.empty()) return {0, 0};
    // TTF_SizeUTF8 measures a single line, so wrapped or multi-line text is rendered and the
    // surface's size is taken.
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        SDL_Surface* s = Render(text, pixelSize, bold, wrapWidth, 0);
        if (!s) return {0, 0};
        std::pair<int, int> size{s->w, s->h};
        SDL_FreeSurface(s);
        return size;
    }
    int w = 0, h = 0;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return {w, h};
}

SDL_Surface* Fonts::Render(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align) {
    TTF_Font* font = Get(pixelSize, bold);
    if (!font || text.empty()) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    // The alignment stays on the cached font, so it is set again before each render.
    TTF_SetFontWrappedAlign(font, align == 1
                                      ? TTF_WRAPPED_ALIGN_CENTER
                                      : (align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT));
    // A wrap width of 0 makes SDL_ttf break at newlines only.
    if (wrapWidth > 0 || text.find('\n') != std::string::npos)
        return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                              static_cast<Uint32>(std::max(0, wrapWidth)));
    return TTF_RenderUTF8_Blended(font, text.c_str(), white);
}

}  // namespace engine
