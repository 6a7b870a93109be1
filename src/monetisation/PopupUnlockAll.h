#pragma once

#include "monetisation/PopupPackageItem.h"

namespace Plover {
class PopupManager;
}
class PackInfo;

// A locked pack: how many levels are still to go for a free unlock, or buy the unlock now.
// Popup data: [bundle, PackInfo*].
class PopupUnlockAll : public PopupPackageItem {
public:
    PackInfo* selected = nullptr;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    [[nodiscard]] std::string PurchasePayload() const override;
    void OnPurchaseSuccessed() override;
};
