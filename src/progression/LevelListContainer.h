#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/Vec2.h"

// One page of the level list: a grid of level items, four to a row, laid out from the top.
// On displays that are not at least twice as tall as wide the cells are sized to the height:
// (a * 1.1337, a) with a = (720 / width * height - 600 - 40) / 5.
class LevelListContainer : public engine::Behaviour {
public:
    static constexpr int COLUMNS = 4;
    engine::Vec2 cellSize{150, 132};
    engine::Vec2 spacing{14, 14};

    // The page template: builds one page under parent.
    static engine::Node& Build(engine::Node& parent);
    // The cell size for a display of this many pixels, or none to keep the set grid.
    [[nodiscard]] static std::optional<engine::Vec2> CellSizeFor(int width, int height);

    void Start() override;
    void Update() override;
    // Places the active children on the grid.
    void Layout();
};
