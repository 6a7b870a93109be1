/*
 * Works out which part of the window differs from the last recorded frame. Each draw command is
 * reduced to an Entry holding identity, a content hash, screen corners, colour and clip, and
 * entries outside the view are dropped. Compare matches the new entries with the recorded ones by
 * component and joins the boxes of those that differ, or asks for a full redraw. Shown then
 * records a list as the new reference, so it has to follow the drawing of that list.
 */
#include "engine/FrameChange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Text.h"

namespace engine {

namespace {

// Mixes the running hash into each step, so the same values in another order give a different
// result.
std::uint64_t Fold(std::uint64_t h, std::uint64_t v) {
    return (h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2))) * 0x100000001b3ULL;
}

// Hashes the exact bit pattern, so even the smallest change of a float counts.
std::uint64_t Bits(float f) {
    std::uint32_t u = 0;
    static_assert(sizeof(u) == sizeof(f));
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

std::uint64_t ColorBits(const Color& c) {
    return Fold(Fold(Fold(Bits(c.r), Bits(c.g)), Bits(c.b)), Bits(c.a));
}

}  // namespace

// Only settings that need an exact match go into the hash. Position, colour and clip stay as
// separate fields because Same compares them with a tolerance.
FrameChange::Entry FrameChange::Describe(const DrawCommand& c) {
    Entry e;
    std::uint64_t h = 0;
    if (c.image) {
        e.component = c.image;
        e.sprite = c.image->GetSprite();
        // Lets a change inside a sprite show up although the pointer stays the same.
        e.spriteVersion = e.sprite ? e.sprite->version : 0;
        h = Fold(h, static_cast<std::uint64_t>(c.image->GetFillMethod()));
        h = Fold(h, Bits(c.image->FillAmount()));
        h = Fold(h, (c.image->FillForward() ? 1u : 0u) | (c.image->PreserveAspect() ? 2u : 0u) |
                        (c.image->Sliced() ? 4u : 0u));
    } else if (c.text) {
        const Text& t = *c.text;
        e.component = c.text;
        e.isText = true;
        h = Fold(h, std::hash<std::string_view>{}(t.GetText()));
        h = Fold(h, Bits(t.FontSize()));
        // Bold and wrap take the two lowest bits and the alignment starts at bit 2, so they cannot
        // mix.
        h = Fold(h, (t.Bold() ? 1u : 0u) | (t.Wrap() ? 2u : 0u) | (static_cast<unsigned>(t.Alignment()) << 2));
        // The plain 1 marks "no best fit". It differs from the bits of a size of 1.0, which are
        // 0x3f800000.
        h = Fold(h, t.BestFitMinSize() ? Bits(*t.BestFitMinSize()) : 1);
        for (const auto* effect : {&t.Outline(), &t.Shadow()})
            h = Fold(h, *effect ? Fold(ColorBits((*effect)->color), Fold(Bits((*effect)->distance.x),
                                                                         Bits((*effect)->distance.y)))
                                : 2);
    }
    e.content = h;
    // Transformed corners catch a move, rotation, scaling or resize alike, whichever node up the
    // tree caused it.
    const Vec2 points[4] = {c.toScreen.Apply(c.rect.Min()), c.toScreen.Apply({c.rect.x + c.rect.width, c.rect.y}),
                            c.toScreen.Apply(c.rect.Max()), c.toScreen.Apply({c.rect.x, c.rect.y + c.rect.height})};
    for (int i = 0; i < 4; ++i) {
        e.corners[i * 2] = points[i].x;
        e.corners[i * 2 + 1] = points[i].y;
    }
    e.color = c.color;
    e.clipped = c.clipped;
    e.clip = c.clip;
    return e;
}

bool FrameChange::Same(const Entry& a, const Entry& b) const {
    // Identity and content must match exactly; what follows may differ by less than a visible
    // amount.
    if (a.component != b.component || a.sprite != b.sprite || a.spriteVersion != b.spriteVersion ||
        a.content != b.content || a.clipped != b.clipped)
        return false;
    for (int i = 0; i < 8; ++i)
        if (std::fabs(a.corners[i] - b.corners[i]) >= step) return false;
    // Half a step of an 8-bit channel: anything the screen could show.
    constexpr float COLOUR_STEP = 0.5f / 255.0f;
    if (std::fabs(a.color.r - b.color.r) >= COLOUR_STEP || std::fabs(a.color.g - b.color.g) >= COLOUR_STEP ||
        std::fabs(a.color.b - b.color.b) >= COLOUR_STEP || std::fabs(a.color.a - b.color.a) >= COLOUR_STEP)
        return false;
    // Both entries have the same clipped flag by now. Without clipping the rectangle has no
    // effect, so its values are ignored.
    if (a.clipped && (std::fabs(a.clip.x - b.clip.x) >= step || std::fabs(a.clip.y - b.clip.y) >= step ||
                      std::fabs(a.clip.width - b.clip.width) >= step ||
                      std::fabs(a.clip.height - b.clip.height) >= step))
        return false;
    return true;
}

// Takes the extremes of all four corners, because after a rotation or flip any of them may be the
// leftmost or lowest.
RectF FrameChange::CornerBox(const Entry& e) {
    float x0 = e.corners[0], x1 = e.corners[0], y0 = e.corners[1], y1 = e.corners[1];
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, e.corners[i * 2]);
        x1 = std::max(x1, e.corners[i * 2]);
        y0 = std::min(y0, e.corners[i * 2 + 1]);
        y1 = std::max(y1, e.corners[i * 2 + 1]);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool FrameChange::Visible(const Entry& e) const {
    // With no view size set, everything counts as visible.
    if (viewWidth <= 0 || viewHeight <= 0) return true;
    const RectF b = CornerBox(e);
    // A picture that only touches an edge, such as one ending exactly at x = 0, is outside.
    return b.x + b.width > 0 && b.y + b.height > 0 && b.x < viewWidth && b.y < viewHeight;
}

void FrameChange::Collect(const DrawList& list, std::vector<Entry>& out) const {
    out.clear();
    for (const auto& c : list.commands) {
        Entry e = Describe(c);
        // Off-screen changes therefore cause no redraw, and a picture entering the view is treated
        // as new.
        if (Visible(e)) out.push_back(e);
    }
}

RectF FrameChange::Box(const Entry& e) {
    const RectF b = CornerBox(e);
    // Filtering reaches a pixel past the edge; text may overflow its rectangle, and its outline
    // and shadow lie outside it.
    const float padX = e.isText ? b.width * 0.5f + 8.0f : 1.0f;
    // A text 100 pixels high gets 58 more above and below, 216 in all.
    const float padY = e.isText ? b.height * 0.5f + 8.0f : 1.0f;
    return {b.x - padX, b.y - padY, b.width + 2 * padX, b.height + 2 * padY};
}

FrameChange::Damage FrameChange::Compare(const DrawList& list) const {
    Damage d;
    if (!valid) {
        // Nothing has been recorded yet, so there is no frame to compare with. The box is left
        // unset, and callers must look at whole first.
        d.any = d.whole = true;
        return d;
    }
    Collect(list, now);
    // The usual answer first: the same pictures in the same order, nothing moved.
    if (now.size() == shown.size()) {
        bool same = true;
        for (std::size_t i = 0; i < now.size() && same; ++i) same = Same(shown[i], now[i]);
        if (same) return d;
    }
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Grows the joined box. The first entry sets it outright, since starting from zeros would
    // stretch it to the window's corner.
    auto add = [&](const Entry& e) {
        const RectF b = Box(e);
        if (!d.any) {
            x0 = b.x;
            y0 = b.y;
            x1 = b.x + b.width;
            y1 = b.y + b.height;
        } else {
            x0 = std::min(x0, b.x);
            y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.width);
            y1 = std::max(y1, b.y + b.height);
        }
        d.any = true;
    };
    shownIndex.clear();
    for (std::size_t i = 0; i < shown.size(); ++i) shownIndex.emplace(shown[i].component, i);
    std::vector<bool> matched(shown.size(), false);
    std::size_t lastMatch = 0;
    bool first = true;
    for (const Entry& e : now) {
        auto it = shownIndex.find(e.component);
        // A component that was not shown, or whose recorded entry is already taken, counts as new.
        if (it == shownIndex.end() || matched[it->second]) {
            add(e);
            continue;
        }
        // Pictures that changed places in the drawing order overlap differently: all is redrawn.
        if (!first && it->second < lastMatch) {
            d.any = d.whole = true;
            return d;
        }
        first = false;
        // With A, B, C shown and A, C, B now, C sets this to 2 and B then comes in at 1, which
        // forces the full redraw. Added or removed pictures alone keep the order rising.
        lastMatch = it->second;
        matched[it->second] = true;
        if (!Same(shown[it->second], e)) {
            // The old place has to be repainted as well as the new one, or the picture would leave
            // a trace behind.
            add(shown[it->second]);
            add(e);
        }
    }
    // Whatever found no partner is gone, and its old place must be repainted.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!matched[i]) add(shown[i]);
    if (d.any) d.box = {x0, y0, x1 - x0, y1 - y0};
    return d;
}

void FrameChange::Shown(const DrawList& list) {
    // If this is called only for drawn frames, slow motion adds up against the same reference:
    // moves of 0.3 of a step pass the limit on the fourth frame.
    Collect(list, shown);
    valid = true;
}

}  // namespace engine
