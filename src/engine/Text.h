#pragma once

#include <optional>
#include <string>

#include "engine/Graphic.h"
#include "engine/Vec2.h"

namespace engine {

enum class TextAlign : std::uint8_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

// A UTF-8 string drawn in the node's rectangle. Font size is in canvas units. Lines break at
// "\n". A text with a best-fit minimum is fitted to its box in three steps, each only when the
// one before is not enough: shrink the font down to the minimum on one line, then (with wrapping)
// break lines at spaces, then cut the end with an ellipsis. Without a minimum the font keeps its
// size and only wraps. An outline draws the text around itself at distance (in canvas units) in
// the outline colour; a shadow once at an offset. Texts are not raycast targets unless told.
class Text : public Graphic {
public:
    struct Effect {
        Color color{0, 0, 0, 0.5f};
        Vec2 distance{1.0f, -1.0f};
    };

    Text() : Graphic(false, true) {}
    explicit Text(std::string value, float size = 32.0f) : Graphic(false, true), fontSize(size) {
        SetText(std::move(value));
    }

    // The text shown: the text as set, through the app's translator (Fonts::Translate).
    [[nodiscard]] const std::string& GetText() const { return text; }
    // The text as set, before translation.
    [[nodiscard]] const std::string& SourceText() const { return source; }
    void SetText(std::string value);
    // Translates the text as set again (after a change of language).
    void Retranslate();
    // A text that is not the game's own (a name a player typed) is shown as it is.
    [[nodiscard]] bool Translatable() const { return translatable; }
    void SetTranslatable(bool value);
    [[nodiscard]] float FontSize() const { return fontSize; }
    void SetFontSize(float value) { fontSize = value; }
    [[nodiscard]] bool Bold() const { return bold; }
    void SetBold(bool value) { bold = value; }
    [[nodiscard]] TextAlign Alignment() const { return alignment; }
    void SetAlignment(TextAlign value) { alignment = value; }
    [[nodiscard]] bool Wrap() const { return wrap; }
    void SetWrap(bool value) { wrap = value; }
    // Shrinks the font (down to minSize) until the text fits the rectangle.
    [[nodiscard]] std::optional<float> BestFitMinSize() const { return bestFitMin; }
    void SetBestFit(std::optional<float> minSize) { bestFitMin = minSize; }

    [[nodiscard]] const std::optional<Effect>& Outline() const { return outline; }
    void SetOutline(std::optional<Effect> value) { outline = value; }
    [[nodiscard]] const std::optional<Effect>& Shadow() const { return shadow; }
    void SetShadow(std::optional<Effect> value) { shadow = value; }

    // The size the text needs at its font size (width unlimited unless wrapping), canvas units.
    [[nodiscard]] Vec2 PreferredSize() const;

    // How the text is drawn in its box at a number of window pixels per canvas unit.
    struct Fitted {
        std::string shown;   // what is drawn: the text, or its start and an ellipsis
        int pixelSize = 0;   // font size in window pixels
        int wrapWidth = 0;   // line width in window pixels; 0 draws one line per "\n"
        Vec2 extent{};       // size of the drawn text, canvas units
        bool fits = true;    // the whole text is drawn within the box
    };
    // Measured once per change of text, box, font or scale.
    [[nodiscard]] const Fitted& Fit(float pixelsPerUnit) const;

private:
    std::string source;
    std::string text;
    bool translatable = true;
    float fontSize = 32.0f;
    bool bold = false;
    bool wrap = true;
    TextAlign alignment = TextAlign::Center;
    std::optional<float> bestFitMin;
    std::optional<Effect> outline;
    std::optional<Effect> shadow;

    struct FitKey {
        std::string text;
        Vec2 box{};
        float pixelsPerUnit = 0;
        float fontSize = 0;
        std::optional<float> minSize;
        bool bold = false;
        bool wrap = false;
        bool operator==(const FitKey&) const = default;
    };
    mutable std::optional<FitKey> fitKey;
    mutable Fitted fitted;
};

}  // namespace engine
