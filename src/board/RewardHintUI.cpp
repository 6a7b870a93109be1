/*
 * Builds the offer card and runs its cycle: hidden, sliding in, gauge running down, sliding out.
 * The show event enters at OnShowUI; the end of the gauge or a call of HideUI leads to SlideOut,
 * which deactivates the node once the slide is over. The flag behind State drops when the slide
 * out begins, so taps and new show events are judged by the flag and not by whether the card can
 * still be seen.
 */
#include "board/RewardHintUI.h"

#include "board/GameEvents.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "shell/GameEventManager.h"
#include "shell/UiBuild.h"

namespace {
struct RewardHintOffer {
    bool showing = false;
};
}  // namespace

bool& RewardHintUI::State() {
    return engine::AppState<RewardHintOffer>().showing;
}

RewardHintUI& RewardHintUI::Build(engine::Node& parent) {
    engine::Node& node = parent.CreateChild("RewardHintUI");
    // Hangs on the left edge, in the free band between the title and the board.
    node.SetAnchor({0.0f, 0.5f});
    node.SetPivot({0.5f, 0.5f});
    node.SetSize({196.0f, 132.0f});
    node.SetAnchoredPosition({HIDDEN_X, 372.0f});

    auto& card = node.AddComponent<engine::Image>();
    card.SetSprite("button");
    card.SetColor(UiBuild::SUCCESS);

    engine::Node& icons = node.CreateChild("Icons");
    UiBuild::Place(icons, {170.0f, 48.0f}, {0.0f, 32.0f});
    UiBuild::Icon(icons, "icon_video", {44.0f, 44.0f}, {-30.0f, 0.0f}).SetRaycastTarget(false);
    UiBuild::Icon(icons, "icon_hint", {44.0f, 44.0f}, {30.0f, 0.0f}).SetRaycastTarget(false);
    engine::Text& label =
        UiBuild::Label(node, "FREE HINT", 28, {186.0f, 36.0f}, {0.0f, -14.0f}, UiBuild::TEXT_LIGHT, true);
    label.SetRaycastTarget(false);

    // The gauge: a dark track with a light bar that empties from right to left.
    engine::Node& track = node.CreateChild("GaugeTrack");
    UiBuild::Place(track, {160.0f, 14.0f}, {0.0f, -48.0f});
    auto& trackImage = track.AddComponent<engine::Image>();
    trackImage.SetSprite("white");
    trackImage.SetColor(UiBuild::TEXT_DARK);
    trackImage.SetRaycastTarget(false);
    engine::Node& fill = track.CreateChild("Gauge");
    fill.Stretch();
    auto& gauge = fill.AddComponent<engine::Image>();
    gauge.SetSprite("white");
    gauge.SetColor(UiBuild::ACCENT);
    gauge.SetFillMethod(engine::Image::FillMethod::Horizontal);
    gauge.SetFillAmount(1.0f);
    gauge.SetRaycastTarget(false);

    auto& offer = node.AddComponent<RewardHintUI>();
    offer.Rect = &node;
    offer.gaugeImage = &gauge;
    // The button's callback holds a weak reference, so a tap that comes after the component is
    // gone does nothing.
    engine::Weak<RewardHintUI> self(&offer);
    offer.button = &UiBuild::MakeButton(node, [self] {
        if (RewardHintUI* o = self.Get()) o->OnTapped();
    });
    offer.Register();
    State() = false;
    node.SetActive(false);
    return offer;
}

void RewardHintUI::Register() {
    GameEventManager::Listen(GameEvents::SHOW_REWARD_HINT, EventHandler::Bind(this, &RewardHintUI::OnShowUI));
}

void RewardHintUI::OnDestroy() {
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::SHOW_REWARD_HINT, EventHandler::Bind(this, &RewardHintUI::OnShowUI));
    State() = false;
}

void RewardHintUI::StopAnimations() {
    durationTween.Kill();
    slideTween.Kill();
}

void RewardHintUI::OnShowUI(const std::string& /*eventId*/, const EventData& /*data*/) {
    // An event during a showing is dropped: it neither refills the gauge nor prolongs the offer.
    if (State()) return;
    engine::Node* rect = Rect.Get();
    engine::Image* gauge = gaugeImage.Get();
    if (!rect || !gauge) return;
    // A gauge of no time would offer a button nobody can reach.
    UIDuration = UsableDuration(durationOption ? durationOption() : DEFAULT_DURATION);
    rect->SetActive(true);
    // A slide out may still be running although the flag is already false. Left alone, its end
    // would deactivate the card that has just been shown again.
    StopAnimations();
    State() = true;
    slideTween = engine::TweenAnchoredX(*rect, SHOWN_X, SLIDE_SECONDS).SetEase(engine::Ease::OutBack);
    gauge->SetFillAmount(1.0f);
    engine::Weak<RewardHintUI> self(this);
    // The gauge is also the timer: with 5 seconds it stands at 0.6 after 2 seconds, and its end
    // starts the slide out. It runs alongside the slide in, so that half second is part of the
    // offer's time.
    durationTween = engine::TweenFill(*gauge, 0.0f, static_cast<float>(UIDuration))
                        .SetEase(engine::Ease::Linear)
                        .OnComplete([self] {
                            if (RewardHintUI* o = self.Get()) o->SlideOut();
                        });
}

void RewardHintUI::SlideOut() {
    engine::Node* rect = Rect.Get();
    // Cleared before the slide and not after it, so that taps stop counting at once and a new
    // event can bring the card back halfway out.
    State() = false;
    if (!rect) return;
    slideTween.Kill();
    engine::Weak<engine::Node> rectRef(rect);
    slideTween = engine::TweenAnchoredX(*rect, HIDDEN_X, SLIDE_SECONDS)
                     .SetEase(engine::Ease::InBack)
                     .OnComplete([rectRef] {
                         if (engine::Node* n = rectRef.Get()) n->SetActive(false);
                     });
}

void RewardHintUI::HideUI(bool force) {
    engine::Node* rect = Rect.Get();
    // A card that is already away needs no slide; only the flag is brought into line.
    if (!rect || !rect->ActiveSelf()) {
        State() = false;
        return;
    }
    StopAnimations();
    if (force) {
        State() = false;
        // The next slide in starts from wherever the card stands, so it is put back beyond the
        // edge; its height is kept.
        rect->SetAnchoredPosition({HIDDEN_X, rect->AnchoredPosition().y});
        rect->SetActive(false);
        return;
    }
    SlideOut();
}

void RewardHintUI::OnTapped() {
    // A card on its way out is no offer any more: a tap then must not fall through to a paid hint.
    if (!State()) return;
    if (onClicked) onClicked();
}
