#pragma once

#include <optional>
#include <string>

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

// Free coins for rewarded adverts (popup type 19): 20 coins per watched advert, a limited
// number per cool-down that starts with the first grant; while none are left the button shows
// the time until the count comes back.
class PopupFreeCoin : public Popup {
public:
    static constexpr int COINS_PER_ADVERT = 20;

    engine::Weak<engine::Text> freeCoinButtonText;
    engine::Weak<engine::Button> freeCoinButton;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    [[nodiscard]] static bool CanRewardFreeCoin() { return GetRemainedFreeCoinCount() > 0; }
    [[nodiscard]] static int GetRemainedFreeCoinCount();
    static void ReduceRemainedFreeCoinCount();
    // Seconds left of the running cool-down, or none when none runs (an expired one is ended
    // here: the count comes back to its maximum).
    [[nodiscard]] static std::optional<long long> CoolDownSecondsLeft();
    [[nodiscard]] static std::string CoolDownText(long long seconds);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void FixedUpdate() override;
    void OnClickCoinRewardAD();

    [[nodiscard]] bool CoolingDown() const { return coolingDown; }

private:
    void StartCoolDown();
    void UpdateCoolDown();
    void SetPressable(bool value);

    bool coolingDown = false;
};
