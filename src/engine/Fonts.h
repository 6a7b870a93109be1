#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

// The packaged faces opened per pixel size on demand: DejaVu Sans (DejaVuSans.ttf, -Bold) for the
// Latin texts and Nanum Gothic (NanumGothic.ttf, NanumGothicBold.ttf) for a text with a letter the first does
// not have, Hangul above all. Text textures are cached by the renderers; this class measures and rasterises.
//
// It also holds the app's translator of shown texts: every label's text passes through it when set
// (engine::Text), so a game in another language shows that language without each screen asking.
class Fonts {
public:
    enum class Face { Latin, Hangul };
    // Answers the text to show for a text as written; the text itself when there is no translation.
    using Translator = std::function<std::string(const std::string&)>;

    explicit Fonts(std::filesystem::path resourcesFolder);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Null when the font files or SDL_ttf are missing (text then draws nothing).
    [[nodiscard]] TTF_Font* Get(int pixelSize, bool bold, Face face = Face::Latin);
    [[nodiscard]] bool Available();
    [[nodiscard]] bool HasHangulFace();
    // The face a text draws with: Hangul when the Latin face lacks one of its letters and the Hangul
    // face has them.
    [[nodiscard]] Face FaceFor(const std::string& text, int pixelSize, bool bold);
    // Pixel size of the text as laid out (lines split at "\n", wrapped at wrapWidth when > 0).
    [[nodiscard]] std::pair<int, int> Measure(const std::string& text, int pixelSize, bool bold,
                                              int wrapWidth);
    // White text with alpha (blended); the caller frees the surface. Null for empty text.
    [[nodiscard]] SDL_Surface* Render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                      int align /*0 left, 1 centre, 2 right*/);

    void SetTranslator(Translator value) { translator = std::move(value); }
    [[nodiscard]] std::string Translate(const std::string& text) const;

private:
    [[nodiscard]] TTF_Font* Open(const std::string& file, int pixelSize);
    [[nodiscard]] TTF_Font* ForText(const std::string& text, int pixelSize, bool bold);

    std::filesystem::path folder;
    std::map<std::tuple<int, bool, Face>, TTF_Font*> fonts;
    Translator translator;
    bool initialised = false;
    bool failed = false;
};

}  // namespace engine
