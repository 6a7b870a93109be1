#pragma once

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
class Text;
}  // namespace engine

// The subscription offer: what a subscriber gets, the price after the free days, and the
// privacy-policy and terms-of-use texts in two panels the player switches between.
class PopupSubscribe : public Popup {
public:
    engine::Weak<engine::Node> scrollArea;
    engine::Weak<engine::Node> scrollArea2;
    engine::Weak<engine::Node> popupBackground;
    engine::Weak<engine::Node> pp;
    engine::Weak<engine::Node> tou;
    engine::Weak<engine::Text> price;
    engine::Weak<engine::Node> purchaseButton;
    // Shown to a subscriber instead of the offer: the membership and its renewal date.
    engine::Weak<engine::Text> membership;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventPrivacyPolicy();
    void TermsOfUse();
    void OnClickPurchaseButton();
    // Asks the store for what the account owns and shows the membership when it holds one.
    void OnClickRestore();
    static void OnPurchaseSuccessed();
    void OnEventClose() override;

private:
    // A subscriber sees the membership instead of a second sale.
    void ShowMembership(bool member);
};
