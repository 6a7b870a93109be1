#pragma once

namespace Plover {
class PopupManager;
}

// Registers the shop, the offer popups, the unlock confirmation, the rotate tutorial and the
// subscription offer.
class StorePopups {
public:
    static void Register(Plover::PopupManager& manager);
};
