#pragma once

#include "monetisation/PopupPackageItem.h"

namespace Plover {
class PopupManager;
}

// The one-time starter pack: coins and hints for a first purchase. The level flow offers it at
// most once a run (ShowOnSession).
class PopupStarterPack : public PopupPackageItem {
public:
    // Offered in this run (the app's flag: a new app starts with none).
    [[nodiscard]] static bool& ShowOnSession();

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnPurchaseSuccessed() override;
};
