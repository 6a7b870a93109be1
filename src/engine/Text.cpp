#include "engine/Text.h"

#include <cmath>

#include "engine/App.h"
#include "engine/Node.h"

namespace engine {

void Text::SetText(std::string value) {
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
    int px = std::max(1, static_cast<int>(std::lround(fontSize)));
    int wrapWidth = wrap ? static_cast<int>(GetNode().Size().x) : 0;
    auto [w, h] = app->GetFonts().Measure(text, px, bold, wrapWidth);
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace engine
