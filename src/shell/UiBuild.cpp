/*
 * Builds interface pieces in code: the builders create child nodes, place them, add components
 * such as Image, Text or Button, and hand back what they made. They stack on each other:
 * ButtonWithLabel and IconButton go through Place and MakeButton, then add a Label or Icon whose
 * colour is chosen from the fill. The colour functions support that choice by measuring brightness
 * and contrast.
 */
#include "shell/UiBuild.h"

#include <algorithm>
#include <cmath>

#include "engine/Button.h"
#include "engine/Image.h"
#include "shell/CommonButtonAnimation.h"
#include "shell/SoundManager.h"

namespace {

// An icon on a light fill is drawn dark; on any other fill white.
engine::Color IconColorFor(engine::Color fill) {
    // Weighted brightness, alpha ignored: a fill of {1, 1, 0.5} gives about 0.94 and a dark icon,
    // {0.2, 0.6, 0.3} about 0.45 and a light one.
    const float luma = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
    return luma > 0.72f ? UiBuild::TEXT_DARK : UiBuild::TEXT_LIGHT;
}

}  // namespace

engine::Node& UiBuild::Place(engine::Node& node, engine::Vec2 size, engine::Vec2 position) {
    node.SetAnchor({0.5f, 0.5f});
    node.SetPivot({0.5f, 0.5f});
    node.SetSizeDelta(size);
    node.SetAnchoredPosition(position);
    return node;
}

// The pivot stays central whatever the anchor: to sit flush inside the right edge, a node 80 wide
// with anchor x 1 needs position x -40.
engine::Node& UiBuild::PlaceAt(engine::Node& node, engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position) {
    node.SetAnchor(anchor);
    node.SetPivot({0.5f, 0.5f});
    node.SetSizeDelta(size);
    node.SetAnchoredPosition(position);
    return node;
}

engine::RectF UiBuild::Bands::Content(const engine::Node& screen) {
    const engine::RectF r = screen.Rect();
    const float top = NOTCH + TOP_BAR, bottom = BOTTOM_BAR;
    // y grows upwards, so the bottom band shifts the origin and both bands reduce the height. With
    // 200 above and 100 below, a screen 1280 high leaves 980; one shorter than its bands gives 0,
    // not a negative height.
    return {r.x, r.y + bottom, r.width, std::max(0.0f, r.height - top - bottom)};
}

engine::Node& UiBuild::FullScreen(engine::Node& parent, const std::string& name,
                                  std::optional<engine::Color> background) {
    engine::Node& node = parent.CreateChild(name);
    node.Stretch();
    if (background) {
        auto& img = node.AddComponent<engine::Image>();
        img.SetSprite("white");
        img.SetColor(*background);
    }
    return node;
}

engine::Node& UiBuild::Panel(engine::Node& parent, engine::Vec2 size, engine::Vec2 position,
                             engine::Color color, bool shadow) {
    // The shadow is a sibling, not a child, so moving or hiding the returned panel does not carry
    // it along. It is 56 larger and 10 lower: 28 shows at each side, 18 above and 38 below.
    if (shadow) {
        engine::Node& s = Place(parent.CreateChild("PanelShadow"), size + engine::Vec2{56, 56},
                                position + engine::Vec2{0, -10});
        auto& img = s.AddComponent<engine::Image>();
        img.SetSprite("panel_shadow");
        img.SetColor({0, 0, 0, 0.45f});
        img.SetRaycastTarget(false);
    }
    engine::Node& node = Place(parent.CreateChild("Panel"), size, position);
    auto& img = node.AddComponent<engine::Image>();
    img.SetSprite("panel");
    img.SetColor(color);
    return node;
}

engine::Text& UiBuild::Label(engine::Node& parent, const std::string& text, float fontSize, engine::Vec2 size,
                             engine::Vec2 position, engine::Color color, bool bold) {
    engine::Node& node = Place(parent.CreateChild("Label"), size, position);
    auto& label = node.AddComponent<engine::Text>(text, fontSize);
    label.SetColor(color);
    label.SetBold(bold);
    label.SetAlignment(engine::TextAlign::Center);
    // A box with room for two lines or more holds a paragraph: it wraps before it shrinks far.
    const bool paragraph = size.y >= fontSize * 2.3f;
    // The smallest size the fit may use, never under 14: at font size 30 a box 60 high allows 18,
    // while one 80 high passes 69, counts as a paragraph and allows 25.5.
    label.SetBestFit(std::max(14.0f, fontSize * (paragraph ? 0.85f : 0.6f)));
    SetLabelColor(label, color);
    return label;
}

void UiBuild::SetLabelColor(engine::Text& label, engine::Color color) {
    label.SetColor(color);
    const float luma = 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
    // Only light text gets a shadow; a label recoloured dark has its old one removed.
    if (luma > 0.6f)
        label.SetShadow(engine::Text::Effect{{0, 0, 0, 0.35f}, {0, -2.0f}});
    else
        label.SetShadow(std::nullopt);
}

namespace {

// Undoes the sRGB curve, since the weights in Luminance apply to linear light.
float Linear(float channel) {
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float Luminance(engine::Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

}  // namespace

// The WCAG contrast ratio, from 1 for equal colours to 21 for white on black. A translucent
// foreground is first blended over the background: white at half alpha on black is seen as mid
// grey and reaches only about 5.3.
float UiBuild::ContrastRatio(engine::Color foreground, engine::Color background) {
    const float a = std::clamp(foreground.a, 0.0f, 1.0f);
    const engine::Color seen = engine::Color::Lerp(background, foreground, a);
    const float l1 = Luminance(seen);
    const float l2 = Luminance(background);
    return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f);
}

engine::Color UiBuild::ReadableTextOn(engine::Color background) {
    return ContrastRatio(TEXT_LIGHT, background) >= ContrastRatio(TEXT_DARK, background) ? TEXT_LIGHT
                                                                                        : TEXT_DARK;
}

engine::Button& UiBuild::MakeButton(engine::Node& node, std::function<void()> onClick) {
    auto& button = node.AddComponent<engine::Button>();
    node.AddComponent<CommonButtonAnimation>();
    // The sound manager is looked up at each click, so a button may be built before one exists. An
    // empty onClick still gives the click sound.
    button.onClick.AddListener([onClick = std::move(onClick)] {
        if (SoundManager* sound = SoundManager::Instance()) sound->Play("btn-click");
        if (onClick) onClick();
    });
    return button;
}

engine::Button& UiBuild::ButtonWithLabel(engine::Node& parent, const std::string& text, engine::Vec2 size,
                                         engine::Vec2 position, engine::Color color,
                                         std::function<void()> onClick, float fontSize) {
    engine::Node& node = Place(parent.CreateChild("Button"), size, position);
    auto& img = node.AddComponent<engine::Image>();
    img.SetSprite("button");
    img.SetColor(color);
    auto& button = MakeButton(node, std::move(onClick));
    button.SetTarget(&img);
    // A fontSize of 0 or less means automatic: a button 80 high gets 33.6, one 100 high is capped
    // at 40.
    const float fs = fontSize > 0 ? fontSize : std::min(size.y * 0.42f, 40.0f);
    // The button art has a lower lip; the label sits a little above the middle.
    Label(node, text, fs, {size.x - 24, size.y - 16}, {0, size.y * 0.04f}, ReadableTextOn(color), true)
        .GetNode()
        .SetName("ButtonLabel");
    return button;
}

engine::Button& UiBuild::IconButton(engine::Node& parent, const std::string& icon, engine::Vec2 size,
                                    engine::Vec2 position, engine::Color color,
                                    std::function<void()> onClick) {
    engine::Node& node = Place(parent.CreateChild("IconButton"), size, position);
    auto& img = node.AddComponent<engine::Image>();
    img.SetSprite("button_round");
    img.SetColor(color);
    auto& button = MakeButton(node, std::move(onClick));
    button.SetTarget(&img);
    // The icon is taken out of raycasts, leaving the button's own image as the target.
    Icon(node, icon, size * 0.56f, {0, size.y * 0.04f}, IconColorFor(color)).SetRaycastTarget(false);
    return button;
}

engine::Image& UiBuild::Icon(engine::Node& parent, const std::string& icon, engine::Vec2 size,
                             engine::Vec2 position, engine::Color color) {
    engine::Node& node = Place(parent.CreateChild(icon), size, position);
    auto& img = node.AddComponent<engine::Image>();
    img.SetSprite(icon);
    img.SetColor(color);
    img.SetPreserveAspect(true);
    return img;
}

engine::Node& UiBuild::Banner(engine::Node& parent, engine::Vec2 size, engine::Vec2 position, engine::Color color) {
    engine::Node& banner = Place(parent.CreateChild("Banner"), size, position);
    auto& image = banner.AddComponent<engine::Image>();
    image.SetSprite("banner");
    image.SetColor(color);
    image.SetRaycastTarget(false);
    return banner;
}

engine::Text* UiBuild::ButtonLabel(engine::Button& button) {
    // Relies on the name ButtonWithLabel gives its label; a button from IconButton has no such
    // child and yields null.
    engine::Node* label = button.GetNode().FindChild("ButtonLabel");
    return label ? label->GetComponent<engine::Text>() : nullptr;
}

std::vector<engine::Image*> UiBuild::PageDots(engine::Node& parent, int count, float size, float spacing,
                                              float y) {
    std::vector<engine::Image*> dots;
    // Centres the row on x 0: three dots with spacing 40 run from -40 to 40.
    // SwipePager::UpdateDots uses the same formula with its dotSpacing, so a different spacing
    // here is replaced at Setup.
    const float first = -0.5f * static_cast<float>(count - 1) * spacing;
    for (int i = 0; i < count; ++i) {
        engine::Node& dot = Place(parent.CreateChild("PageDot" + std::to_string(i)), {size, size},
                                  {first + static_cast<float>(i) * spacing, y});
        auto& img = dot.AddComponent<engine::Image>();
        img.SetSprite("dot");
        img.SetRaycastTarget(false);
        dots.push_back(&img);
    }
    return dots;
}
