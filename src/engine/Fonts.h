#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

// The two packaged faces (DejaVuSans.ttf and DejaVuSans-Bold.ttf) opened per pixel size on
// demand. Text textures are cached by the renderers; this class measures and rasterises.
class Fonts {
public:
    explicit Fonts(std::filesystem::path resourcesFolder);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Null when the font files or SDL_ttf are missing (text then draws nothing).
    [[nodiscard]] TTF_Font* Get(int pixelSize, bool bold);
    [[nodiscard]] bool Available();
    // Pixel size of the text as laid out (lines split at "\n", wrapped at wrapWidth when > 0).
    [[nodiscard]] std::pair<int, int> Measure(const std::string& text, int pixelSize, bool bold,
                                              int wrapWidth);
    // White text with alpha (blended); the caller frees the surface. Null for empty text.
    [[nodiscard]] SDL_Surface* Render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                      int align /*0 left, 1 centre, 2 right*/);

private:
    std::filesystem::path folder;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    bool initialised = false;
    bool failed = false;
};

}  // namespace engine
