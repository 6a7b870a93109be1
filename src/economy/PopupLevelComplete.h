#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine

// The popup after a solved level: title, the pack's progress creeping up to its new percentage,
// the coin gift (every 20 levels of progress, and at the end of a pack) and the choices
// "next_level", "retry_level" and "back_to_level_list", reported to the close callback as
// [action]. Data: [isLastLevelOfPack, progressed, awarded, from, to, levelsPerGift, coinsPerGift].
class PopupLevelComplete : public Popup {
public:
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> desc;
    engine::Weak<engine::Text> progressText;
    engine::Weak<engine::Image> progressFill;
    engine::Weak<engine::Text> textNextStage;
    engine::Weak<engine::Button> buttonNextStage;
    engine::Weak<engine::Node> groupGiftDesc;
    engine::Weak<engine::Node> groupButtons;
    engine::Weak<engine::Text> giftAmountText;
    engine::Weak<engine::Node> imgCrown;
    engine::Weak<engine::Node> card;
    std::vector<engine::Weak<engine::Node>> effectObjects;
    float packCompleteProgress = 0;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    // The label's text for a percentage: one decimal and "%".
    [[nodiscard]] static std::string FormatPercent(float percent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void GiveCoin(int giftAmount);
    void UpdateProgress(int from, int to, bool giftProgressed, bool giftAwarded, int giftAmount);
    void OnEventClose() override;
    void ReturnToLobby() {}
    // Closes and reports the action.
    void Choose(const std::string& action);
    void FixedUpdate() override;

    // The value the label shows now.
    [[nodiscard]] float ShownPercent() const { return shownPercent; }

private:
    engine::Routine ProgressAnimation(float start, float end, bool giftProgressed);
    void ShowPercent(float percent);

    engine::RoutineHandle progressRoutine;
    float shownPercent = 0;
};
