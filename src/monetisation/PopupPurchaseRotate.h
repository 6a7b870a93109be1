#pragma once

#include "monetisation/PopupPackageItem.h"

namespace Plover {
class PopupManager;
}

// Sells the rotate mode for good; the unlock confirmation follows the purchase. It opens with a
// piece to try: tapping it turns it as rotate mode does, and the price shows once it was turned.
class PopupPurchaseRotate : public PopupPackageItem {
public:
    static constexpr const char* TRY_TEXT = "Try it: tap the piece to turn it.";
    static constexpr const char* TRIED_TEXT =
        "That is rotate mode: every piece arrives turned. Unlock every rotate pack for good.";

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);
    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnPurchaseSuccessed() override;
    // A tap on the sample piece: it turns by a sixth.
    void OnTryTurn();
    [[nodiscard]] int Turns() const { return turns; }

private:
    int turns = 0;
};
