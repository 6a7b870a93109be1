#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"

namespace engine {

struct Sprite;

// Tells whether a frame would look different from the one last shown, so that a window redraws
// only when something changed: a picture or text that came, went or was replaced, a colour, a
// fill, a clip, or a move of at least `pixelStep` window pixels of any corner since the frame
// shown (not since the previous frame, so slow drifts add up and are drawn, one step at a time).
class FrameChange {
public:
    explicit FrameChange(float pixelStep = 1.0f) : step(pixelStep) {}

    // Only what lies at least partly inside the window (width x height pixels) counts: a shape
    // that comes or goes off screen changes nothing the player sees.
    void SetViewport(float width, float height) {
        viewWidth = width;
        viewHeight = height;
    }
    // What would be drawn differently: nothing, the whole window, or a box (window pixels) that
    // holds every change, where it was and where it is now.
    struct Damage {
        bool any = false;
        bool whole = false;
        RectF box{};
    };
    [[nodiscard]] Damage Compare(const DrawList& list) const;
    [[nodiscard]] bool Changed(const DrawList& list) const { return Compare(list).any; }
    // The list was drawn and shown.
    void Shown(const DrawList& list);
    // Forces the next frame to be drawn (a resize, the window exposed).
    void Invalidate() { valid = false; }

private:
    struct Entry {
        const void* component = nullptr;
        const Sprite* sprite = nullptr;
        std::uint32_t spriteVersion = 0;
        std::uint64_t content = 0;  // text and font, or fill and slicing
        float corners[8] = {};
        Color color{};
        bool clipped = false;
        bool isText = false;
        RectF clip{};
    };
    [[nodiscard]] static Entry Describe(const DrawCommand& c);
    [[nodiscard]] bool Same(const Entry& shown, const Entry& now) const;
    [[nodiscard]] bool Visible(const Entry& e) const;
    // The smallest upright rectangle holding the command's four corners.
    [[nodiscard]] static RectF CornerBox(const Entry& e);

public:
    // The window pixels a command can touch: its box, a pixel more for filtering, and for text
    // room for overflow, outline and shadow. The renderer uses the same rule to pick what to redraw.
    [[nodiscard]] static RectF Reach(const DrawCommand& c) { return Box(Describe(c)); }

private:
    [[nodiscard]] static RectF Box(const Entry& e);
    void Collect(const DrawList& list, std::vector<Entry>& out) const;

    float step;
    float viewWidth = 0;  // 0: no culling
    float viewHeight = 0;
    bool valid = false;
    std::vector<Entry> shown;
    mutable std::vector<Entry> now;
    mutable std::unordered_map<const void*, std::size_t> shownIndex;
};

}  // namespace engine
