#include "economy/PopupLevelComplete.h"
#include "economy/PopupItemCollect.h"
#include "server/GameText.h"
#include "shell/SingletonComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "board/EffectManager.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Fonts.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UiBuild.h"

namespace {

// Where things sit on the card (its top edge at CARD_TOP); the card ends MARGIN below the buttons,
// and the whole body is moved so that the card sits in the middle of the screen.
constexpr float CARD_TOP = 440.0f;
constexpr float CARD_WIDTH = 620.0f;
constexpr float BURST_Y = 300.0f;
constexpr float DESC_WIDTH = 540.0f;
constexpr float GIFT_Y = -220.0f;
constexpr float ROW_Y = -220.0f;  // without a gift the buttons take the gift row's place
constexpr float ROW_Y_WITH_GIFT = -426.0f;
constexpr float MARGIN = 86.0f;

// Splits at spaces only. Runs of spaces and spaces at either end yield no empty words, which
// BreakLines relies on when it reads word.back(): "a  b " gives "a" and "b".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::size_t stop = space == std::string::npos ? text.size() : space;
        if (stop > at) words.push_back(text.substr(at, stop - at));
        // With no space left, stop is text.size(), so this steps past the end and finishes the
        // loop.
        at = stop + 1;
    }
    return words;
}

// Words filled into lines no wider than maxWidth (a word wider than that gets a line of its own).
std::vector<std::string> Fill(const std::vector<std::string>& words, float maxWidth,
                              const std::function<float(const std::string&)>& width) {
    std::vector<std::string> lines;
    for (const auto& word : words) {
        // The candidate line is measured whole, joining space included. With words 40, 50 and 30
        // wide, spaces of 10 and maxWidth 100, the first two share a line (exactly 100 still fits)
        // and the third starts a new one.
        if (!lines.empty() && width(lines.back() + " " + word) <= maxWidth)
            lines.back() += " " + word;
        else
            lines.push_back(word);
    }
    return lines;
}

// The narrowest filling with as few lines as the full width allows: lines of even length.
std::vector<std::string> Balance(const std::vector<std::string>& words, float maxWidth,
                                 const std::function<float(const std::string&)>& width) {
    // The filling at full width sets the line count to keep, and is the answer if no narrower
    // trial matches it.
    std::vector<std::string> best = Fill(words, maxWidth, width);
    float low = 0.0f;
    float high = maxWidth;
    // Bisects the width: a trial that needs no more lines than best lowers the upper bound, one
    // that needs more raises the lower bound. From 507.6 the gap falls under half a unit in ten
    // rounds (507.6 / 1024 = 0.496), so the limit of 24 only matters for far larger widths.
    for (int i = 0; i < 24 && high - low > 0.5f; ++i) {
        const float mid = (low + high) / 2.0f;
        auto lines = Fill(words, mid, width);
        // A mid below the widest word is a valid trial too: Fill lets that word overhang on its
        // own line, and only the number of lines is compared.
        if (lines.size() <= best.size()) {
            best = std::move(lines);
            high = mid;
        } else {
            low = mid;
        }
    }
    return best;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace

void PopupLevelComplete::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupLevelComplete,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

std::string PopupLevelComplete::FormatPercent(float percent) {
    char text[32];
    // One decimal is printed for whole numbers too: 50 gives "50.0%" and 33.333 gives "33.3%".
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(percent));
    return text;
}

std::string PopupLevelComplete::BreakLines(const std::string& text, float maxWidth,
                                           const std::function<float(const std::string&)>& width) {
    // A text that already has a line break keeps its lines, so running this on its own output
    // changes nothing.
    if (text.find('\n') != std::string::npos || width(text) <= maxWidth) return text;
    const auto all = Words(text);
    const std::size_t fewest = Fill(all, maxWidth, width).size();
    // A text of several sentences that fit a line each breaks between them when that needs no
    // more lines than filling would.
    std::vector<std::vector<std::string>> sentences(1);
    // The mark has to be the last character of a word, so "3.5" does not end a sentence, while an
    // abbreviation with a full stop does.
    for (const auto& word : all) {
        sentences.back().push_back(word);
        const char last = word.back();
        if (last == '.' || last == '!' || last == '?') sentences.emplace_back();
    }
    // A mark on the last word leaves an empty sentence open. Dropping it keeps the count right, so
    // a text of one sentence skips the branch below.
    if (sentences.back().empty()) sentences.pop_back();
    if (sentences.size() > 1) {
        std::vector<std::string> lines;
        for (const auto& sentence : sentences)
            for (auto& line : Balance(sentence, maxWidth, width)) lines.push_back(std::move(line));
        // If "Well done! Ready for the next one?" fills into two lines and each sentence fits one,
        // 2 <= 2 holds and the break falls after "done!". Three short sentences that fill into two
        // lines would need three here, so the whole text is balanced instead.
        if (lines.size() <= fewest) return Join(lines);
    }
    return Join(Balance(all, maxWidth, width));
}

engine::Node& PopupLevelComplete::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupLevelComplete");
    PopupLevelComplete& popup = root.AddComponent<PopupLevelComplete>();
    // The level flow waits for a choice: neither the dark layer nor the back key dismisses it.
    popup.UseClosingByBlocker = false;
    popup.DisableBackKey = true;

    engine::Node& body = UiBuild::Place(root.CreateChild("Body"), {CARD_WIDTH, 0}, {0, 0});
    popup.body = &body;

    popup.BuildBurst(body);

    engine::Node& cardNode = UiBuild::Panel(body, {CARD_WIDTH, 840}, {0, 20});
    cardNode.SetName("Card");
    popup.card = &cardNode;

    engine::Node& banner = UiBuild::Banner(body, {600, 124}, {0, CARD_TOP - 10}, UiBuild::SUCCESS);
    popup.title = &UiBuild::Label(banner, "", 46, {470, 80}, {0, 10}, UiBuild::TEXT_LIGHT, true);

    UiBuild::Icon(body, "icon_star", {150, 150}, {0, 280}, UiBuild::GOLD).GetNode().SetName("Star");
    popup.imgCrown = &UiBuild::Icon(body, "icon_crown", {150, 150}, {0, 280}, UiBuild::GOLD).GetNode();
    popup.desc = &UiBuild::Label(body, "", 30, {DESC_WIDTH, 80}, {0, 160}, UiBuild::TEXT_DARK);

    popup.BuildProgress(body);
    popup.BuildGift(body);
    popup.BuildButtons(body);
    return root;
}

// A slowly turning burst of light behind the card.
void PopupLevelComplete::BuildBurst(engine::Node& around) {
    engine::Node& effect = UiBuild::Place(around.CreateChild("EffBurst"), {760, 760}, {0, BURST_Y});
    effect.SetDecoration(true);
    auto& burstImage = effect.AddComponent<engine::Image>();
    burstImage.SetSprite("burst");
    burstImage.SetColor(UiBuild::GOLD.WithAlpha(0.55f));
    burstImage.SetRaycastTarget(false);
    engine::TweenRotation(effect, -360, 12, engine::RotateMode::FullTurn)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1);
    burst = &effect;
}

// The pack's progress: a title, the percentage and its bar.
void PopupLevelComplete::BuildProgress(engine::Node& around) {
    UiBuild::Label(around, "PACK PROGRESS", 24, {400, 34}, {0, 90}, UiBuild::SECONDARY, true)
        .GetNode()
        .SetName("ProgressTitle");
    progressText = &UiBuild::Label(around, "0.0%", 68, {400, 90}, {0, 30}, UiBuild::PRIMARY, true);
    progressText->GetNode().SetName("ProgressText");
    engine::Node& bar = UiBuild::Place(around.CreateChild("ProgressBar"), {460, 34}, {0, -50});
    auto& track = bar.AddComponent<engine::Image>();
    track.SetSprite("bar");
    track.SetColor(UiBuild::SECONDARY.WithAlpha(0.3f));
    track.SetRaycastTarget(false);
    engine::Node& fill = bar.CreateChild("Fill");
    fill.Stretch();
    auto& fillImage = fill.AddComponent<engine::Image>();
    fillImage.SetSprite("bar");
    fillImage.SetColor(UiBuild::PRIMARY);
    fillImage.SetRaycastTarget(false);
    progressFill = &fillImage;
}

// The row that shows the coins the level gave.
void PopupLevelComplete::BuildGift(engine::Node& around) {
    engine::Node& gift = UiBuild::Place(around.CreateChild("GiftRow"), {460, 110}, {0, GIFT_Y});
    auto& giftBg = gift.AddComponent<engine::Image>();
    giftBg.SetSprite("bar");
    giftBg.SetColor(UiBuild::GOLD.WithAlpha(0.25f));
    giftBg.SetRaycastTarget(false);
    UiBuild::Icon(gift, "icon_gift", {70, 70}, {-170, 0}, UiBuild::ACCENT);
    UiBuild::Icon(gift, "icon_coin", {70, 70}, {-40, 0});
    giftAmountText = &UiBuild::Label(gift, "X0", 52, {200, 80}, {90, 0}, UiBuild::ACCENT, true);
    giftAmountText->GetNode().SetName("GiftAmount");
    groupGiftDesc = &gift;
}

// Retry, next level and back to the list.
void PopupLevelComplete::BuildButtons(engine::Node& around) {
    engine::Node& row = UiBuild::Place(around.CreateChild("Buttons"), {600, 110}, {0, ROW_Y});
    groupButtons = &row;
    engine::Weak<PopupLevelComplete> weak(this);
    auto choose = [weak](const char* action) {
        return [weak, action] {
            if (PopupLevelComplete* p = weak.Get()) p->Choose(action);
        };
    };
    auto& retry = UiBuild::IconButton(row, "icon_reset", {104, 104}, {-220, 0}, UiBuild::SECONDARY,
                                      choose("retry_level"));
    retry.GetNode().SetName("retry_level");
    auto& next =
        UiBuild::ButtonWithLabel(row, "Next", {280, 104}, {0, 0}, UiBuild::SUCCESS, choose("next_level"), 44);
    next.GetNode().SetName("next_level");
    buttonNextStage = &next;
    // The keyboard starts on the way forward, not on replaying the level.
    firstFocus = &next;
    textNextStage = UiBuild::ButtonLabel(next);
    auto& list = UiBuild::IconButton(row, "icon_arrow_left", {104, 104}, {220, 0}, UiBuild::PRIMARY,
                                     choose("back_to_level_list"));
    list.GetNode().SetName("back_to_level_list");
}

PopupLevelComplete::Shown PopupLevelComplete::Read(const EventData& inData) {
    auto flag = [&](std::size_t i) { return i < inData.size() && inData[i].Get<bool>(); };
    auto number = [&](std::size_t i) { return i < inData.size() ? inData[i].Get<int>() : 0; };
    Shown s;
    s.isLastLevelOfPack = flag(0);
    s.giftProgressed = flag(1);
    s.giftAwarded = flag(2);
    s.from = number(3);
    s.to = number(4);
    s.giftAmount = number(6);
    s.levelsInPack = number(7) > 0 ? number(7) : GameOptions::LEVELS_PER_PACK;
    return s;
}

void PopupLevelComplete::OnShow(const EventData& inData, PopupClosed onClose) {
    shown = Read(inData);
    const bool isLastLevelOfPack = shown.isLastLevelOfPack;
    const bool giftAwarded = shown.giftAwarded;

    SoundManager::PlayEffect("complete");
    Popup::OnShow(inData, std::move(onClose));
    effectObjects.clear();
    if (engine::Node* b = burst.Get()) effectObjects.emplace_back(b);
    if (EffectManager* effects = EffectManager::Instance()) {
        if (engine::Node* fx = effects->CreateEffect("EffRibbonFireworks")) effectObjects.emplace_back(fx);
        if (engine::Node* fx = effects->CreateEffect("Game_Clear")) {
            // Its sunburst turns behind the card, where it cannot wash out the texts; it goes back
            // to its pool when the popup closes.
            if (engine::Node* b = body.Get(); b && card.Get()) {
                fx->SetParent(b, false);
                fx->SetSiblingIndex(card->SiblingIndex() - 1);  // below the card's shadow
                fx->SetAnchoredPosition({0, BURST_Y});
            }
            effectObjects.emplace_back(fx);
        }
    }
    GameEventManager::Send(GameEvents::GET_STAR);

    auto setText = [](engine::Weak<engine::Text>& label, std::string_view key, std::string_view fallback) {
        if (engine::Text* t = label.Get()) t->SetText(GameText::Text(key, fallback));
    };
    if (isLastLevelOfPack) {
        setText(title, "TITLE_PACK_COMPLETE", "Pack Complete!");
        setText(desc, "DESC_PACK_COMPLETE", "You finished every level of this pack.");
        setText(textNextStage, "BUTTON_OK", "OK");
    } else {
        setText(title, "TITLE_LEVEL_COMPLETE", "Level Complete!");
        setText(desc, "DESC_LEVEL_COMPLETE", "Well done! Ready for the next one?");
        setText(textNextStage, "BUTTON_NEXT", "Next");
    }
    if (engine::Text* d = desc.Get()) {
        // No word left alone on a line: the lines are broken evenly here, measured in canvas units
        // with room for the rounding of the font to screen pixels; the label then keeps these
        // lines (shrinking the font a little rather than wrapping again).
        const float maxWidth = d->GetNode().SizeDelta().x * 0.94f;
        d->SetText(BreakLines(d->GetText(), maxWidth, [d](const std::string& line) {
            engine::App* app = engine::App::CurrentOrNull();
            if (!app) return 0.0f;
            const int px = std::max(1, static_cast<int>(std::lround(d->FontSize())));
            return static_cast<float>(app->GetFonts().Measure(line, px, d->Bold(), 0).first);
        }));
        d->SetWrap(false);
    }
    if (auto* c = imgCrown.Get()) c->SetActive(isLastLevelOfPack);
    // The gift was credited by the level session with the progress that earned it (every 20
    // levels, and the pack's last level, on their first completion); here it is shown.
    if (giftAwarded) GiveCoin(shown.giftAmount);
    Layout(giftAwarded);
    UpdateProgress(shown.from, shown.to, shown.giftProgressed, giftAwarded, shown.giftAmount);
}

// Derives the card from the button row. Without a gift the row is at -220, so bottom is -306, the
// height 746 and the centre 67. With one the row is at -426, so bottom is -512, the height 952 and
// the centre -36. The body is then moved by the opposite of that centre.
void PopupLevelComplete::Layout(bool giftShown) {
    if (auto* g = groupGiftDesc.Get()) g->SetActive(giftShown);
    const float rowY = giftShown ? ROW_Y_WITH_GIFT : ROW_Y;
    if (auto* r = groupButtons.Get()) r->SetAnchoredPosition({0, rowY});
    // The card reaches from under the banner to just below the buttons.
    const float bottom = rowY - MARGIN;
    if (auto* c = card.Get()) {
        c->SetSizeDelta({CARD_WIDTH, CARD_TOP - bottom});
        c->SetAnchoredPosition({0, (CARD_TOP + bottom) / 2});
        if (engine::Node* b = body.Get())
            if (engine::Node* shadow = b->FindChild("PanelShadow")) {
                // The shadow is a child of the body, not of the card, so it does not follow the
                // card's new size by itself. It is 56 larger each way, 28 per side, and sits 10
                // lower.
                shadow->SetSizeDelta(c->SizeDelta() + engine::Vec2{56, 56});
                shadow->SetAnchoredPosition(c->AnchoredPosition() + engine::Vec2{0, -10});
            }
    }
    if (auto* b = body.Get()) b->SetAnchoredPosition({0, -(CARD_TOP + bottom) / 2});
}

void PopupLevelComplete::GiveCoin(int giftAmount) {
    GameEventManager::Send(GameEvents::GET_COIN);
    engine::Text* amount = giftAmountText.Get();
    if (amount) amount->SetText("X" + std::to_string(giftAmount));
    // The gift's coins fly from the gift row into the balance, which counts up as they land.
    if (amount && giftAmount > 0)
        GameEventManager::Send(
            PopupItemCollect::COINS_COLLECTED,
            {PopupItemCollect::CoinFlightCount(giftAmount), amount->GetNode().LocalToScreen({0, 0})});
}

void PopupLevelComplete::UpdateProgress(int from, int to, bool giftProgressed, bool /*giftAwarded*/,
                                        int /*giftAmount*/) {
    const float perPack =
        static_cast<float>(shown.levelsInPack > 0 ? shown.levelsInPack : GameOptions::LEVELS_PER_PACK);
    const float start = static_cast<float>(from) * 100.0f / perPack;
    const float end = static_cast<float>(std::max(from, to)) * 100.0f / perPack;
    StopRoutine(progressRoutine);
    ShowPercent(start);
    progressRoutine = StartRoutine(ProgressAnimation(start, end, giftProgressed));
}

void PopupLevelComplete::ShowPercent(float percent) {
    shownPercent = percent;
    if (auto* t = progressText.Get()) t->SetText(FormatPercent(percent));
    if (auto* f = progressFill.Get()) {
        // The bar grows from the left with its rounded ends; never thinner than it is tall.
        engine::Node& fill = f->GetNode();
        const float fraction = std::clamp(percent / 100.0f, 0.0f, 1.0f);
        const engine::Vec2 track = fill.Parent()->Size();
        // Height over width of the track: 34 / 460 is about 0.074, so 1% is drawn as wide as 7.4%.
        // At 0 the fill is hidden instead. A track without width gives 0 rather than a division by
        // zero.
        const float minimum = track.x > 0 ? track.y / track.x : 0.0f;
        fill.SetActive(fraction > 0.0f);
        fill.SetAnchors({0, 0}, {std::clamp(fraction, minimum, 1.0f), 1});
        // With no extra size the fill matches its anchors exactly, so they alone set its width.
        fill.SetSizeDelta({0, 0});
    }
}

engine::Routine PopupLevelComplete::ProgressAnimation(float start, float end, bool giftProgressed) {
    co_await engine::Seconds(1.0);
    // Without new progress the label stays at the start value, even if to is larger.
    if (!giftProgressed) co_return;
    // Creeps towards the end until both agree to two decimals (rounded half to even).
    while (std::nearbyint(start * 100.0f) != std::nearbyint(end * 100.0f)) {
        // Each step covers a twentieth of what is left: from 10 to 20 it shows 10.5, then 10.975,
        // and slows down near the end. Such steps need not land on end, hence the rounded
        // comparison; the last value shown can differ from end by up to about 0.01.
        start = start + (end - start) * 0.05f;
        ShowPercent(start);
        co_await engine::NextFixedStep();
    }
}

void PopupLevelComplete::FixedUpdate() {
    // Another popup on top hides the burst and the effects, and they return once this one is
    // current again. The check against ActiveSelf avoids switching nodes that are already in the
    // right state, and handles whose node is gone are skipped.
    const bool current = Plover::PopupManager::Instance().CurrentPopup.Get() == this;
    for (auto& weak : effectObjects)
        if (engine::Node* n = weak.Get(); n && n->ActiveSelf() != current) n->SetActive(current);
}

void PopupLevelComplete::Choose(const std::string& action) {
    // The callback is taken out of the member before closing, so a second call of Choose reports
    // nothing. It runs from this local copy after Close, when the popup is no longer in the way of
    // whatever the callback opens.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    if (EffectManager* effects = EffectManager::Instance()) {
        effects->ClearEffect("EffRibbonFireworks");
        effects->ClearEffect("Game_Clear");
    }
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {std::string(action)});
}

void PopupLevelComplete::OnEventClose() {
    // Closing without a button counts as a choice too, so the callback still gets an action.
    Choose("back_to_level_list");
}
