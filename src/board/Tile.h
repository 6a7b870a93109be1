#pragma once

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

// One hexagon tile of a piece (or of a piece's outline): the coloured image and its plain base.
class Tile : public engine::Component {
public:
    // The template's own plain picture (silhouettes show it tinted dark).
    const engine::Sprite* baseImg = nullptr;
    // The image that is coloured and given the piece's sprite.
    engine::Image* tileBkg = nullptr;
    // An optional decoration shown on real pieces only.
    engine::Weak<engine::Node> tileDetail;

    [[nodiscard]] engine::Node& RectT() const { return GetNode(); }
};
