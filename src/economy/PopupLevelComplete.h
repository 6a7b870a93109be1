#pragma once

#include <functional>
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
// the coin gift and the choices "next_level", "retry_level" and "back_to_level_list", reported to
// the close callback as [action]. Data: [isLastLevelOfPack, progressed, awarded, from, to,
// levelsPerGift, coinsPerGift, levelsInPack]; awarded says the level session has just credited
// coinsPerGift (it pays the gift together with the progress that earned it, so the popup never
// pays); from and to count the pack's completed levels, shown as a share of levelsInPack.
class PopupLevelComplete : public Popup {
public:
    // The popup's data as read.
    struct Shown {
        bool isLastLevelOfPack = false;
        bool giftProgressed = false;
        bool giftAwarded = false;
        int from = 0;
        int to = 0;
        int giftAmount = 0;
        // The pack's level count; a full pack's when the data leaves it out or gives none.
        int levelsInPack = 0;
    };
    [[nodiscard]] static Shown Read(const EventData& inData);

    Shown shown;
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
    // Everything on and around the card; placed so that the card is centred.
    engine::Weak<engine::Node> body;
    engine::Weak<engine::Node> burst;
    std::vector<engine::Weak<engine::Node>> effectObjects;
    float packCompleteProgress = 0;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    // The label's text for a percentage: one decimal and "%".
    [[nodiscard]] static std::string FormatPercent(float percent);
    // The text with line breaks so that it fits maxWidth in as few lines as plain filling needs,
    // with lines of even length (so no word is left alone on the last line); sentences that fit
    // a line each are kept on lines of their own when that costs no extra line. width measures
    // one line.
    [[nodiscard]] static std::string BreakLines(const std::string& text, float maxWidth,
                                                const std::function<float(const std::string&)>& width);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    // Shows the gift the level session credited: "X{n}" and "GetCoin" for the bars.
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
    // Parts of the popup, made on the node that holds the card.
    void BuildBurst(engine::Node& around);
    void BuildProgress(engine::Node& around);
    void BuildGift(engine::Node& around);
    void BuildButtons(engine::Node& around);
    engine::Routine ProgressAnimation(float start, float end, bool giftProgressed);
    void ShowPercent(float percent);
    void Layout(bool giftShown);

    engine::RoutineHandle progressRoutine;
    float shownPercent = 0;
};
