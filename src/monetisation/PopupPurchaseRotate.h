#pragma once

#include "monetisation/PopupPackageItem.h"

namespace Plover {
class PopupManager;
}

// Sells the rotate mode for good; the unlock confirmation follows the purchase.
class PopupPurchaseRotate : public PopupPackageItem {
public:
    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);
    void OnPurchaseSuccessed() override;
};
