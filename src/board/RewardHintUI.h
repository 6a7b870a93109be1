#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "shell/EventArg.h"

namespace engine {
class Button;
class Image;
class Node;
}  // namespace engine

// The rewarded-hint offer on the game screen: a card that slides in from the left edge when the
// player keeps misplacing pieces ("ShowRewardHint"), shows a gauge running down for UIDuration
// seconds, and slides out again. Its button asks for a hint paid by a rewarded advert.
class RewardHintUI : public engine::Behaviour {
public:
    // Anchored x of the card while shown and while away.
    static constexpr float SHOWN_X = 102.0f;
    static constexpr float HIDDEN_X = -300.0f;
    static constexpr float SLIDE_SECONDS = 0.5f;
    static constexpr int DEFAULT_DURATION = 5;

    // The offer is showing (from the moment it is asked for until its gauge runs out or it is
    // hidden); the app's flag.
    [[nodiscard]] static bool& State();

    engine::Weak<engine::Image> gaugeImage;
    engine::Weak<engine::Node> Rect;
    engine::Weak<engine::Button> button;
    // Seconds the offer stays up: the option "AD_HINT_MISS_DURATION", read again at every showing
    // so that options synchronised after start apply.
    int UIDuration = DEFAULT_DURATION;
    engine::TweenHandle durationTween;
    // Called when the card is tapped while the offer is showing (the game screen's rewarded hint).
    std::function<void()> onClicked;

    // The card under parent (the game screen), hidden, with its listener registered.
    static RewardHintUI& Build(engine::Node& parent);

    void OnShowUI(const std::string& eventId, const EventData& data);
    // force: gone at once; otherwise it slides out.
    void HideUI(bool force);
    void OnDestroy() override;

    // The game's option for the offer's seconds, read at each show (the game screen sets it; the
    // board reads no tables itself).
    std::function<int()> durationOption;
    // The seconds to use for an option's value: the default when it is not a positive number.
    [[nodiscard]] static int UsableDuration(int seconds) { return seconds > 0 ? seconds : DEFAULT_DURATION; }

private:
    void Register();
    void StopAnimations();
    void SlideOut();
    void OnTapped();
    engine::TweenHandle slideTween;
};
