#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Color.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Vec2.h"

// Helpers for building screens and popups in code, in canvas units (720 x 1280, origin at the
// parent's centre, y up). Every button plays "btn-click" and squashes when pressed.
//
//   auto& card = UiBuild::Panel(screen, {560, 420});
//   UiBuild::Label(card, "Pack 1", 44, {500, 60}, {0, 150}).SetBold(true);
//   UiBuild::ButtonWithLabel(card, "Play", {260, 96}, {0, -140}, UiBuild::PRIMARY, [] { ... });
class UiBuild {
public:
    // The bands every screen keeps for the bars, in canvas units from the edges of the area the
    // screens are given (which ends above the advert banner when one shows). A screen's own parts
    // go between TOP_BAR and BOTTOM_BAR; the game screen keeps TITLE_ROW under the top bar for the
    // level title and the undo button, and its playing field is what is left. NOTCH is the strip
    // a notched screen hides under its cut-out; the app's notch test answers no, so it is 0.
    struct Bands {
        static constexpr float NOTCH = 0.0f;
        static constexpr float TOP_BAR = 120.0f;
        static constexpr float BOTTOM_BAR = 152.0f;
        static constexpr float TITLE_ROW = 84.0f;
        static constexpr float MARGIN = 12.0f;
        // Centre of the top bar's counters below the top edge, of the bottom bar's buttons above
        // the bottom edge, and of the title row below the top edge.
        static constexpr float TOP_BAR_CENTRE = NOTCH + TOP_BAR / 2;
        static constexpr float BOTTOM_BAR_CENTRE = BOTTOM_BAR / 2;
        static constexpr float TITLE_ROW_CENTRE = NOTCH + TOP_BAR + TITLE_ROW / 2;
        // The playing field's insets from the top and the bottom edge.
        static constexpr float FIELD_TOP = NOTCH + TOP_BAR + TITLE_ROW + MARGIN;
        static constexpr float FIELD_BOTTOM = BOTTOM_BAR + MARGIN;
        // What the top and bottom bars leave to a screen, in the local space of a node that fills
        // the screens' area.
        [[nodiscard]] static engine::RectF Content(const engine::Node& screen);
    };

    // The house colours. Every text keeps a contrast of at least 4.5:1 with what is behind it:
    // white reads on PRIMARY, SECONDARY, DANGER and SUCCESS, and SECONDARY and ACCENT_TEXT read
    // as text on PANEL. ACCENT is too light for white text (buttons of it get dark labels).
    static constexpr engine::Color BACKGROUND = engine::Color::FromHex(0x1d2b4f);
    static constexpr engine::Color PANEL = engine::Color::FromHex(0xf6f7fb);
    static constexpr engine::Color PRIMARY = engine::Color::FromHex(0x2d6ad0);
    static constexpr engine::Color SECONDARY = engine::Color::FromHex(0x646d85);
    static constexpr engine::Color ACCENT = engine::Color::FromHex(0xf3a712);
    static constexpr engine::Color ACCENT_TEXT = engine::Color::FromHex(0xa35a00);
    static constexpr engine::Color DANGER = engine::Color::FromHex(0xc6372c);
    static constexpr engine::Color SUCCESS = engine::Color::FromHex(0x278040);
    static constexpr engine::Color TEXT_DARK = engine::Color::FromHex(0x26304a);
    static constexpr engine::Color TEXT_LIGHT = engine::Color::FromHex(0xffffff);
    // Stars, crowns and reward bursts.
    static constexpr engine::Color GOLD = engine::Color::FromHex(0xf5c542);

    // A child filling its parent, optionally with a flat colour behind.
    static engine::Node& FullScreen(engine::Node& parent, const std::string& name,
                                    std::optional<engine::Color> background = std::nullopt);
    // A rounded panel with a soft shadow.
    static engine::Node& Panel(engine::Node& parent, engine::Vec2 size, engine::Vec2 position = {},
                               engine::Color color = PANEL, bool shadow = true);
    // A text in a box; light texts get a subtle shadow to stay readable on any background. It
    // fits its box by shrinking (to 0.6 of its size, or 0.85 in a box tall enough for two
    // lines), then wrapping, then an ellipsis.
    static engine::Text& Label(engine::Node& parent, const std::string& text, float fontSize,
                               engine::Vec2 size, engine::Vec2 position = {}, engine::Color color = TEXT_DARK,
                               bool bold = false);
    // A rounded button with a centred label.
    static engine::Button& ButtonWithLabel(engine::Node& parent, const std::string& text, engine::Vec2 size,
                                           engine::Vec2 position, engine::Color color,
                                           std::function<void()> onClick, float fontSize = 0);
    // A round button showing a white icon sprite ("icon_back", "icon_close", ...).
    static engine::Button& IconButton(engine::Node& parent, const std::string& icon, engine::Vec2 size,
                                      engine::Vec2 position, engine::Color color,
                                      std::function<void()> onClick);
    // A title ribbon named "Banner" in a colour, for a label on top; it takes no pointer input.
    static engine::Node& Banner(engine::Node& parent, engine::Vec2 size, engine::Vec2 position, engine::Color color);
    // An icon alone (no button).
    static engine::Image& Icon(engine::Node& parent, const std::string& icon, engine::Vec2 size,
                               engine::Vec2 position = {}, engine::Color color = TEXT_LIGHT);
    // Makes any node a button with the house press feedback and click sound.
    static engine::Button& MakeButton(engine::Node& node, std::function<void()> onClick);
    // The label of a button made by ButtonWithLabel (null for other nodes).
    [[nodiscard]] static engine::Text* ButtonLabel(engine::Button& button);
    // A row of page indicator dots named "PageDot0", "PageDot1", ..., centred on x = 0 at height y,
    // spacing apart; answers their pictures in order (they take no pointer input).
    static std::vector<engine::Image*> PageDots(engine::Node& parent, int count, float size, float spacing,
                                                float y);
    // Contrast ratio of two colours by their relative luminance (1 ... 21); a translucent
    // foreground is first blended over the background.
    [[nodiscard]] static float ContrastRatio(engine::Color foreground, engine::Color background);
    // TEXT_LIGHT or TEXT_DARK, whichever reads better on the background.
    [[nodiscard]] static engine::Color ReadableTextOn(engine::Color background);
    // Recolours a label and keeps its shadow fitting: light texts get one, dark texts none.
    static void SetLabelColor(engine::Text& label, engine::Color color);
    // Places a node: size and position relative to the parent's centre.
    static engine::Node& Place(engine::Node& node, engine::Vec2 size, engine::Vec2 position);
    // Places a node by an anchor of its parent: size, and position of its centre from that
    // anchor ({0.5, 1} is the middle of the top edge, {0, 0} the bottom left corner).
    static engine::Node& PlaceAt(engine::Node& node, engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position);
};
