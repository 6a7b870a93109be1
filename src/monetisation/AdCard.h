#pragma once

#include "platform/DesktopAdProvider.h"

namespace engine {
class Node;
}

// The house adverts the desktop test adverts show: the game's own packs, rotate mode and the
// subscription, taking turns. Each is drawn from the sprite factory's pictures with texts that
// keep 4.5:1 contrast with what lies behind them.
class AdCard {
public:
    enum class Subject { Packs = 0, RotateMode = 1, Subscription = 2 };

    // The subject of the serial-th advert of a format (they take turns).
    [[nodiscard]] static Subject SubjectOf(int serial);
    // Fills area (the space the provider leaves for the creative) with a house advert.
    static void Build(engine::Node& area, platform::DesktopAdProvider::Format format, int serial);
    // Where a house advert's call to action leads: something to try, never straight to a price
    // (rotate mode opens on its sample piece, or its packs when owned; the packs; the VIP offer).
    static void Lead(Subject subject);

private:
    static void BuildCard(engine::Node& area, Subject subject);
    static void BuildBanner(engine::Node& area, Subject subject);
};
