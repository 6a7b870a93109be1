#include "engine/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Fonts.h"
#include "engine/Node.h"

namespace engine {

namespace {

constexpr const char* ELLIPSIS = "\xE2\x80\xA6";
// Each shrinking step takes this much off the font size (canvas units).
constexpr float SHRINK_STEP = 2.0f;

int PixelSize(float size, float pixelsPerUnit) {
    return std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit)));
}

// The sizes tried, from the font's own size down to the minimum (always the last one).
std::vector<float> SizesDownTo(float size, float minSize) {
    std::vector<float> sizes;
    for (float s = size; s > minSize; s -= SHRINK_STEP) sizes.push_back(s);
    sizes.push_back(std::min(size, minSize));
    return sizes;
}

// Start of the UTF-8 character that holds byte i.
std::size_t CharStart(const std::string& text, std::size_t i) {
    while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

// The text cut to its first `bytes` bytes (at a character start), trailing spaces dropped, and an
// ellipsis.
std::string Cut(const std::string& text, std::size_t bytes) {
    std::string head = text.substr(0, CharStart(text, bytes));
    while (!head.empty() && (head.back() == ' ' || head.back() == '\n')) head.pop_back();
    return head + ELLIPSIS;
}

}  // namespace

void Text::SetText(std::string value) {
    // Counters and timers set their text every frame, mostly unchanged: translate only a change
    // (a change of language goes through Retranslate).
    if (value == source) return;
    source = std::move(value);
    Retranslate();
}

void Text::Retranslate() {
    App* app = App::CurrentOrNull();
    text = app && translatable ? app->GetFonts().Translate(source) : source;
}

void Text::SetTranslatable(bool value) {
    translatable = value;
    Retranslate();
}

Vec2 Text::PreferredSize() const {
    App* app = App::CurrentOrNull();
    if (!app || text.empty()) return {};
    // Whole pixels, at least one: 0.3 gives 1.
    int px = std::max(1, static_cast<int>(std::lround(fontSize)));
    int wrapWidth = wrap ? static_cast<int>(GetNode().Size().x) : 0;
    auto [w, h] = app->GetFonts().Measure(text, px, bold, wrapWidth);
    return {static_cast<float>(w), static_cast<float>(h)};
}

const Text::Fitted& Text::Fit(float pixelsPerUnit) const {
    FitKey key{text, GetNode().Size(), pixelsPerUnit, fontSize, bestFitMin, bold, wrap};
    if (fitKey && *fitKey == key) return fitted;
    fitKey = key;
    fitted = Fitted{text, PixelSize(fontSize, pixelsPerUnit), 0, {}, true};
    App* app = App::CurrentOrNull();
    if (!app || text.empty() || pixelsPerUnit <= 0.0f) return fitted;
    Fonts& fonts = app->GetFonts();
    // Half a pixel of slack: the box and the measure are both rounded.
    const float boxW = key.box.x * pixelsPerUnit + 0.5f;
    const float boxH = key.box.y * pixelsPerUnit + 0.5f;
    const int wrapPixels = std::max(1, static_cast<int>(key.box.x * pixelsPerUnit));
    auto fitsAt = [&](const std::string& shown, int px, int wrapWidth) {
        auto [w, h] = fonts.Measure(shown, px, bold, wrapWidth);
        fitted.extent = {static_cast<float>(w) / pixelsPerUnit, static_cast<float>(h) / pixelsPerUnit};
        return static_cast<float>(w) <= boxW && static_cast<float>(h) <= boxH;
    };
    auto settle = [&](std::string shown, int px, int wrapWidth, bool whole) -> const Fitted& {
        fitted.shown = std::move(shown);
        fitted.pixelSize = px;
        fitted.wrapWidth = wrapWidth;
        fitted.fits = whole;
        return fitted;
    };

    const float minSize = bestFitMin.value_or(fontSize);
    const std::vector<float> sizes = SizesDownTo(fontSize, minSize);
    // 1. Shrink, on the lines the text has.
    for (float s : sizes)
        if (fitsAt(text, PixelSize(s, pixelsPerUnit), 0)) return settle(text, PixelSize(s, pixelsPerUnit), 0, true);
    // 2. Wrap, at the largest size that then fits.
    if (wrap)
        for (float s : sizes)
            if (fitsAt(text, PixelSize(s, pixelsPerUnit), wrapPixels))
                return settle(text, PixelSize(s, pixelsPerUnit), wrapPixels, true);
    // 3. Cut: the longest start of the text that fits with an ellipsis, at the smallest size.
    const int px = PixelSize(sizes.back(), pixelsPerUnit);
    const int wrapWidth = wrap ? wrapPixels : 0;
    std::size_t lo = 0, hi = text.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fitsAt(Cut(text, mid), px, wrapWidth))
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string shown = Cut(text, lo);
    (void)fitsAt(shown, px, wrapWidth);
    return settle(std::move(shown), px, wrapWidth, false);
}

}  // namespace engine
