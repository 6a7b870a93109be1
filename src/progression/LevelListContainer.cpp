/*
 * Lays the active children of its node out in rows of four and builds the page node they sit on.
 * Start settles the cell size from the window once, while Layout runs again on each Update, so
 * items shown, hidden or added later move to their places without anyone asking.
 */
#include "progression/LevelListContainer.h"

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/World.h"

engine::Node& LevelListContainer::Build(engine::Node& parent) {
    engine::Node& root = parent.CreateChild("LevelListContainer");
    root.SetSizeDelta({720, 760});
    root.AddComponent<LevelListContainer>();
    return root;
}

std::optional<engine::Vec2> LevelListContainer::CellSizeFor(int width, int height) {
    // The division is between integers: 1080 by 1920 gives 1 and is sized here, 720 by 1440 gives
    // 2 and keeps the set grid.
    if (width <= 0 || height <= 0 || height / width > 1) return std::nullopt;
    // For 1080 by 1920 the height becomes 1280 units, so a is (1280 - 640) / 5 = 128 and the width
    // about 145.
    const float a = (720.0f / static_cast<float>(width) * static_cast<float>(height) - 600.0f - 40.0f) / 5.0f;
    return engine::Vec2{a * 1.1337f, a};
}

void LevelListContainer::Start() {
    const engine::Canvas& canvas = GetNode().GetWorldRef().GetCanvas();
    if (auto size = CellSizeFor(canvas.WindowWidth(), canvas.WindowHeight())) {
        // Never wider than four to a row allows.
        const float maxWidth = (720.0f - 40.0f - spacing.x * (COLUMNS - 1)) / COLUMNS;
        cellSize = size->x > maxWidth ? engine::Vec2{maxWidth, maxWidth / 1.1337f} : *size;
    }
    Layout();
}

void LevelListContainer::Update() {
    Layout();
}

void LevelListContainer::Layout() {
    engine::Node& ownNode = GetNode();
    const float rowWidth = cellSize.x * COLUMNS + spacing.x * (COLUMNS - 1);
    const float top = ownNode.Size().y / 2;
    int slot = 0;
    for (std::size_t i = 0; i < ownNode.ChildCount(); ++i) {
        engine::Node& child = ownNode.Child(i);
        // Skipped children take no slot, so the grid closes up without gaps.
        if (!child.ActiveSelf() || child.IsDestroying()) continue;
        const int col = slot % COLUMNS;
        const int row = slot / COLUMNS;
        ++slot;
        child.SetAnchor({0.5f, 0.5f});
        child.SetPivot({0.5f, 0.5f});
        child.SetSizeDelta(cellSize);
        child.SetAnchoredPosition(
            {-rowWidth / 2 + cellSize.x / 2 + static_cast<float>(col) * (cellSize.x + spacing.x),
             top - cellSize.y / 2 - static_cast<float>(row) * (cellSize.y + spacing.y)});
    }
}
