/*
 * Opens packaged font files on demand and uses them to measure and rasterise text. Measure and
 * Render both pick the face through ForText, which asks FaceFor and then Get, so a text is
 * measured with the font it is drawn with. Get starts SDL_ttf on its first call and keeps each
 * opened font by size, weight and face. The fonts belong to this object until its destructor
 * closes them.
 */
#include "engine/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// The next code point of UTF-8 text at `at` (advanced past it); a broken byte reads as itself.
std::uint32_t NextCodePoint(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // The lead byte tells how many bytes follow, and the mask below keeps its payload bits. EA B0
    // 80 has two more: 0xA, then 0x2B0, then 0xAC00.
    int extra = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
    // A sequence cut off by the end of the text falls back to a single byte, so nothing is read
    // past the end.
    if (extra > 0 && at + extra >= text.size()) extra = 0;
    std::uint32_t cp = extra == 0 ? first : first & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (byte(at + k) & 0x3f);
    at += 1 + extra;
    return cp;
}

}  // namespace

Fonts::Fonts(std::filesystem::path resourcesFolder) : folder(std::move(resourcesFolder)) {}

Fonts::~Fonts() {
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    fonts.clear();
    // Comes after the fonts are closed, since they must not outlive the library that opened them.
    if (initialised) TTF_Quit();
}

bool Fonts::Available() {
    return Get(16, false) != nullptr;
}

bool Fonts::HasHangulFace() {
    return Get(16, false, Face::Hangul) != nullptr;
}

TTF_Font* Fonts::Open(const std::string& file, int pixelSize) {
    return TTF_OpenFont((folder / file).string().c_str(), pixelSize);
}

TTF_Font* Fonts::Get(int pixelSize, bool bold, Face face) {
    if (failed) return nullptr;
    if (!initialised) {
        if (TTF_Init() != 0) {
            failed = true;
            return nullptr;
        }
        initialised = true;
    }
    pixelSize = std::clamp(pixelSize, 1, 512);
    const auto key = std::make_tuple(pixelSize, bold, face);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    const bool hangul = face == Face::Hangul;
    const char* regular = hangul ? "NanumGothic.ttf" : "DejaVuSans.ttf";
    TTF_Font* font =
        Open(bold ? (hangul ? "NanumGothicBold.ttf" : "DejaVuSans-Bold.ttf") : regular, pixelSize);
    // Without a bold file the regular one stands in and is stored under the bold key.
    if (!font && bold) font = Open(regular, pixelSize);
    // Failing to open a Latin font while nothing is stored yet turns text off for good: later
    // calls return null at once.
    if (!font && face == Face::Latin && fonts.empty()) {
        std::fprintf(stderr, "fonts: cannot open the packaged fonts\n");
        failed = true;
        return nullptr;
    }
    // A null is stored as well, so a missing file is not looked for again at this size, weight and
    // face.
    fonts[key] = font;
    return font;
}

Fonts::Face Fonts::FaceFor(const std::string& text, int pixelSize, bool bold) {
    TTF_Font* latin = Get(pixelSize, bold);
    if (!latin) return Face::Latin;
    for (std::size_t at = 0; at < text.size();) {
        const std::uint32_t cp = NextCodePoint(text, at);
        // ASCII is taken as present in the Latin face. The first other letter it lacks decides the
        // face for the whole text.
        if (cp < 0x80 || cp == '\n' || TTF_GlyphIsProvided32(latin, cp)) continue;
        TTF_Font* hangul = Get(pixelSize, bold, Face::Hangul);
        return hangul && TTF_GlyphIsProvided32(hangul, cp) ? Face::Hangul : Face::Latin;
    }
    return Face::Latin;
}

TTF_Font* Fonts::ForText(const std::string& text, int pixelSize, bool bold) {
    return Get(pixelSize, bold, FaceFor(text, pixelSize, bold));
}

std::pair<int, int> Fonts::Measure(const std::string& text, int pixelSize, bool bold, int wrapWidth) {
    TTF_Font* font = ForText(text, pixelSize, bold);
    if (!font || text.empty()) return {0, 0};
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        // Text of several lines is measured by rendering it, so the size includes the real line
        // breaks. The alignment passed does not matter here.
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
    TTF_Font* font = ForText(text, pixelSize, bold);
    if (!font || text.empty()) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    // The alignment stays on the shared font, so it is set on every render rather than left from
    // the last text.
    TTF_SetFontWrappedAlign(font, align == 1
                                      ? TTF_WRAPPED_ALIGN_CENTER
                                      : (align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT));
    // A newline needs the wrapping call even without a wrap width; a width of 0 breaks only at
    // newlines.
    if (wrapWidth > 0 || text.find('\n') != std::string::npos)
        return TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                              static_cast<Uint32>(std::max(0, wrapWidth)));
    return TTF_RenderUTF8_Blended(font, text.c_str(), white);
}

std::string Fonts::Translate(const std::string& text) const {
    if (!translator || text.empty()) return text;
    return translator(text);
}

}  // namespace engine
