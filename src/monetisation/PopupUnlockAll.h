#pragma once

#include <functional>
#include <string>

#include "monetisation/PopupPackageItem.h"

namespace Plover {
class PopupManager;
}
class PackInfo;

// A locked pack: how many levels are still to go for a free unlock, or buy the unlock now.
// Popup data: [bundle, PackInfo*].
class PopupUnlockAll : public PopupPackageItem {
public:
    // What the offer reads of its pack: the pack's id and the completed levels its free unlock needs.
    struct PackTerms {
        std::string id;
        int unlockLevels = 0;
    };
    using PackReader = std::function<PackTerms(const PackInfo&)>;

    PackInfo* selected = nullptr;
    // Filled when the popup is registered; without it a pack has no id and costs no levels.
    PackReader readPack;

    static void Register(Plover::PopupManager& manager, PackReader readPack);
    static engine::Node& Build(engine::Node& parent, PackReader readPack = {});

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    [[nodiscard]] std::string PurchasePayload() const override;
    void OnPurchaseSuccessed() override;

private:
    PackTerms terms;
    // The selected pack as it came in the popup data, sent on when the unlock is done.
    EventData packData;
};
