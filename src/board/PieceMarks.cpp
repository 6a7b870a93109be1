/*
 * Draws one symbol for each colour slot from signed distance functions and keeps the result as a
 * named sprite with the app. Symbol builds the shape, Draw fills it into a bitmap, and SpriteFor
 * calls Draw only while the name is not registered. The on/off switch is an object kept by the app
 * and filled from the preferences on first use; SetEnabled writes both that object and the
 * preference, so the two stay in step.
 */
#include "board/PieceMarks.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/Sprites.h"
#include "engine/art/Raster.h"
#include "engine/art/Shapes.h"

namespace PieceMarks {

namespace {

using engine::art::Vec2;
constexpr int SLOTS = 10;
constexpr int SPRITE_SIZE = 96;

// The switch as read once from the preferences, kept with the app: boards ask every frame.
struct MarksSwitch {
    bool on = false;
};

// Null without an app, which callers must check. Only a stored 1 counts as on. The preference is
// not read again once the object exists, so a change made other than through SetEnabled goes
// unnoticed.
MarksSwitch* Switch() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* s = app->Get<MarksSwitch>()) return s;
    auto& s = app->Emplace<MarksSwitch>();
    s.on = app->GetPrefs().GetInt(PREF_KEY, 0) == 1;
    return &s;
}

// The remainder of a negative number is negative, hence the added SLOTS: -3 gives -3, then 7. The
// last remainder brings sums of ten or more back: 3 gives 13, then 3.
int Wrap(int slot) {
    return ((slot % SLOTS) + SLOTS) % SLOTS;
}

// The symbol of a slot as a signed distance (pixels, negative inside) on a square of side s.
std::function<float(Vec2)> Symbol(int slot, float s) {
    const Vec2 c{s / 2.0f, s / 2.0f};
    const float r = s * 0.30f;
    const float bar = s * 0.09f;
    using namespace engine::art;
    // The returned functions capture by value, because they are called after the locals here are
    // gone.
    switch (Wrap(slot)) {
        case 0:
            return [=](Vec2 p) { return SdCircle(p, c, r * 0.8f); };
        case 1:
            return [=](Vec2 p) { return SdRoundBox(p, c, {r * 0.8f, r * 0.8f}, s * 0.03f); };
        case 2: {
            const std::vector<Vec2> v{{c.x, c.y - r}, {c.x + r, c.y + r * 0.75f}, {c.x - r, c.y + r * 0.75f}};
            return [=](Vec2 p) { return SdPolygon(p, v); };
        }
        case 3: {
            const std::vector<Vec2> v{
                {c.x, c.y - r}, {c.x + r * 0.8f, c.y}, {c.x, c.y + r}, {c.x - r * 0.8f, c.y}};
            return [=](Vec2 p) { return SdPolygon(p, v); };
        }
        case 4:
            return [=](Vec2 p) {
                // The smaller of two signed distances is the union of the two shapes, here the
                // crossing bars.
                return std::min(SdSegment(p, {c.x - r, c.y}, {c.x + r, c.y}, bar),
                                SdSegment(p, {c.x, c.y - r}, {c.x, c.y + r}, bar));
            };
        case 5: {
            const float d = r * 0.75f;
            return [=](Vec2 p) {
                return std::min(SdSegment(p, {c.x - d, c.y - d}, {c.x + d, c.y + d}, bar),
                                SdSegment(p, {c.x - d, c.y + d}, {c.x + d, c.y - d}, bar));
            };
        }
        case 6: {
            const std::vector<Vec2> v = StarCorners(c, r * 1.1f, r * 0.45f, 5);
            return [=](Vec2 p) { return SdPolygon(p, v); };
        }
        case 7:
            // The absolute distance to the circle's edge makes a band instead of a disc. With s =
            // 100 the edge lies at radius 22.5 and the band reaches 7.2 to either side.
            return [=](Vec2 p) { return std::abs(SdCircle(p, c, r * 0.75f)) - bar * 0.8f; };
        case 8:
            return [=](Vec2 p) {
                return std::min(SdSegment(p, {c.x - r, c.y - r * 0.4f}, {c.x + r, c.y - r * 0.4f}, bar),
                                SdSegment(p, {c.x - r, c.y + r * 0.4f}, {c.x + r, c.y + r * 0.4f}, bar));
            };
        // Wrap leaves 0 to 9, so only slot 9 arrives here.
        default:
            return [=](Vec2 p) {
                return std::min(SdSegment(p, {c.x - r * 0.4f, c.y - r}, {c.x - r * 0.4f, c.y + r}, bar),
                                SdSegment(p, {c.x + r * 0.4f, c.y - r}, {c.x + r * 0.4f, c.y + r}, bar));
            };
    }
}

}  // namespace

bool Enabled() {
    const MarksSwitch* s = Switch();
    return s && s->on;
}

void SetEnabled(bool on) {
    MarksSwitch* s = Switch();
    if (!s) return;
    s->on = on;
    engine::App::Current().GetPrefs().SetInt(PREF_KEY, on ? 1 : 0);
}

engine::Bitmap Draw(int slot, int size) {
    engine::art::Raster raster(size, size);
    const auto shape = Symbol(slot, static_cast<float>(size));
    // Subtracting a constant from a signed distance moves the edge outwards by that much: 5.76
    // pixels at size 96.
    const float rim = static_cast<float>(size) * 0.06f;
    // A dark rim first, so that the white symbol reads on light and dark colours alike.
    raster.Fill([&](Vec2 p) { return shape(p) - rim; }, engine::art::Rgba{0.05f, 0.07f, 0.15f, 0.85f});
    raster.Fill(shape, engine::art::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
    return raster.ToBitmap();
}

const engine::Sprite* SpriteFor(int slot) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    // The wrapped slot goes into the name, so slots 2 and 12 share one sprite.
    const std::string name = "piece_mark_" + std::to_string(Wrap(slot));
    if (const engine::Sprite* s = app->GetSprites().Get(name)) return s;
    return &app->GetSprites().Register(name, Draw(slot, SPRITE_SIZE));
}

}  // namespace PieceMarks
