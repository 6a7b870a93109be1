/*
 * Builds the settings card and keeps its switches in step with the stored options. Build creates
 * the nodes and wires the buttons; OnShow then reads the current options and sets the three
 * switches from them. A press flips the option, redraws through SetSwitch and takes effect at
 * once, so closing has nothing left to apply. The switches are known by their position in
 * toggleButtons, on which Build, OnShow and the press handlers must agree.
 */
#include "economy/PopupSettings.h"

#include "board/GamePopups.h"
#include "board/PieceMarks.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupRating.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "server/LocalizingStringManager.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/SoundManager.h"
#include "shell/ToggleButton.h"
#include "shell/UiBuild.h"

namespace {

// A row with an icon, a caption and a sliding switch.
ToggleButton& SwitchRow(engine::Node& card, const std::string& name, const std::string& icon,
                        const std::string& caption, float y, std::function<void()> onPress) {
    engine::Node& row = UiBuild::Place(card.CreateChild(name), {520, 110}, {0, y});
    UiBuild::Icon(row, icon, {72, 72}, {-210, 0}, UiBuild::PRIMARY);
    UiBuild::Label(row, caption, 36, {220, 60}, {-50, 0}, UiBuild::TEXT_DARK, true)
        .SetAlignment(engine::TextAlign::Left);
    // The track carries both the button and the ToggleButton. SetSwitch starts from this node and
    // finds the children by the names "Knob" and "State", so renaming either one stops it from
    // moving.
    engine::Node& track = UiBuild::Place(row.CreateChild("Switch"), {150, 66}, {170, 0});
    auto& trackImage = track.AddComponent<engine::Image>();
    trackImage.SetSprite("bar");
    UiBuild::MakeButton(track, std::move(onPress)).SetTarget(&trackImage);
    // Built in the "on" position: a 62-wide knob centred at 42 reaches 73, just inside the track's
    // half width of 75, and -42 mirrors it for "off".
    engine::Node& knob = UiBuild::Place(track.CreateChild("Knob"), {62, 62}, {42, 0});
    auto& knobImage = knob.AddComponent<engine::Image>();
    knobImage.SetSprite("toggle_knob");
    // The knob lies over the track, so it must let presses through to the track's button.
    knobImage.SetRaycastTarget(false);
    auto& label = UiBuild::Label(track, "ON", 24, {80, 40}, {-26, 1}, UiBuild::TEXT_LIGHT, true);
    label.GetNode().SetName("State");
    auto& toggle = track.AddComponent<ToggleButton>();
    toggle.toggleText = &label;
    return toggle;
}

}  // namespace

void PopupSettings::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupSettings,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupSettings::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupSettings");
    PopupSettings& popup = root.AddComponent<PopupSettings>();
    popup.ShowOpenCloseTweenEffect = false;  // it slides in instead
    engine::Node& card = UiBuild::Panel(root, {600, 760});
    card.SetName("Card");
    UiBuild::Icon(card, "icon_settings", {80, 80}, {0, 310}, UiBuild::SECONDARY);
    UiBuild::Label(card, "Settings", 48, {500, 64}, {0, 235}, UiBuild::TEXT_DARK, true);
    // The callbacks capture a weak pointer, so a press that arrives after the popup is gone does
    // nothing.
    engine::Weak<PopupSettings> weak(&popup);
    // The order of these three additions fixes the indexes: 0 music, 1 effects, 2 marks. A new row
    // goes after them, or the numbers passed to SetSwitch have to change too.
    popup.toggleButtons.emplace_back(&SwitchRow(card, "Music", "icon_music", "Music", 130, [weak] {
        if (PopupSettings* p = weak.Get()) p->OnPressBGMButton();
    }));
    popup.toggleButtons.emplace_back(&SwitchRow(card, "Effects", "icon_sound", "Sound", 10, [weak] {
        if (PopupSettings* p = weak.Get()) p->OnPressSFXButton();
    }));
    // Symbols on the piece colours, for players who tell some colours apart poorly.
    popup.toggleButtons.emplace_back(&SwitchRow(card, "Marks", "icon_star", "Marks", -110, [weak] {
        if (PopupSettings* p = weak.Get()) p->OnPressMarksButton();
    }));
    engine::Node& language = UiBuild::Place(card.CreateChild("Language"), {520, 110}, {0, -225});
    UiBuild::Label(language, "Language", 36, {220, 60}, {-150, 0}, UiBuild::TEXT_DARK, true)
        .SetAlignment(engine::TextAlign::Left);
    engine::Button& languageButton =
        UiBuild::ButtonWithLabel(language, "English", {230, 80}, {140, 0}, UiBuild::SECONDARY, [weak] {
            if (PopupSettings* p = weak.Get()) p->OnPressLanguageButton();
        });
    languageButton.GetNode().SetName("ButtonLanguage");
    popup.languageLabel = UiBuild::ButtonLabel(languageButton);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {262, 342}, UiBuild::DANGER,
                        [weak] {
                            if (PopupSettings* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    // The leaderboard name, editable here as well as from the board itself.
    UiBuild::ButtonWithLabel(card, "Name", {220, 90}, {-125, -325}, UiBuild::SECONDARY,
                             [] { GameEventManager::Send(NAME_ASKED); })
        .GetNode()
        .SetName("ButtonName");
    // OK and the close icon share one handler: each press has already made its change, so there is
    // nothing to confirm or cancel.
    UiBuild::ButtonWithLabel(card, "OK", {220, 90}, {125, -325}, UiBuild::PRIMARY,
                             [weak] {
                                 if (PopupSettings* p = weak.Get()) p->OnEventClose();
                             })
        .GetNode()
        .SetName("ButtonOK");
    return root;
}

void PopupSettings::SetSwitch(std::size_t index, bool on) {
    if (index >= toggleButtons.size()) return;
    ToggleButton* toggle = toggleButtons[index].Get();
    if (!toggle) return;
    toggle->SetValue(on);
    engine::Node& track = toggle->GetNode();
    if (auto* img = track.GetComponent<engine::Image>())
        img->SetColor(on ? UiBuild::SUCCESS : UiBuild::SECONDARY);
    if (engine::Node* knob = track.FindChild("Knob")) {
        // A quick second press can come while the knob is still gliding. Without stopping the
        // first tween, both would drive its x at the same time.
        engine::KillTweens(*knob);
        engine::TweenAnchoredX(*knob, on ? 42.0f : -42.0f, 0.15f);
    }
    // The caption jumps to the side the knob leaves free: -26 when the knob goes to 42, and 26
    // when it goes to -42.
    if (engine::Node* state = track.FindChild("State")) state->SetAnchoredPosition({on ? -26.0f : 26.0f, 1});
}

void PopupSettings::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Build draws each switch as "on" and the options can change between two showings, so the
    // switches are set again here.
    SetSwitch(0, player.IsOnSoundBGM);
    SetSwitch(1, player.IsOnSoundEffect);
    SetSwitch(2, PieceMarks::Enabled());
    ShowLanguage();
    PopupUtils::SlideInFromRandomSide(GetNode(), 0.4f);
}

void PopupSettings::OnPressBGMButton() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.IsOnSoundBGM = !player.IsOnSoundBGM;
    SetSwitch(0, player.IsOnSoundBGM);
    // Without a SoundManager the app's audio is switched directly; with neither, the option is
    // still flipped and saved.
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->SetSoundTypeOnOff(SoundManager::SoundType::Music, player.IsOnSoundBGM);
    else if (engine::App* app = engine::App::CurrentOrNull())
        app->GetAudio().SetMusicOn(player.IsOnSoundBGM);
    player.SaveOptionSound();
}

void PopupSettings::OnPressSFXButton() {
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.IsOnSoundEffect = !player.IsOnSoundEffect;
    SetSwitch(1, player.IsOnSoundEffect);
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->SetSoundTypeOnOff(SoundManager::SoundType::SoundEffect, player.IsOnSoundEffect);
    else if (engine::App* app = engine::App::CurrentOrNull())
        app->GetAudio().SetEffectsOn(player.IsOnSoundEffect);
    player.SaveOptionSound();
}

void PopupSettings::OnPressMarksButton() {
    // PieceMarks holds this option, so the new state comes from there and not from the player
    // data.
    const bool on = !PieceMarks::Enabled();
    PieceMarks::SetEnabled(on);
    SetSwitch(2, on);
}

void PopupSettings::ShowLanguage() {
    // Each language by its own name, as a player looking for theirs would read it.
    if (engine::Text* label = languageLabel.Get())
        label->SetText(LocalizingStringManager::Instance().IsKorean() ? "한국어" : "English");
}

void PopupSettings::OnPressLanguageButton() {
    SoundManager::PlayEffect("btn-click");
    LocalizingStringManager& strings = LocalizingStringManager::Instance();
    // The choice is set first because ShowLanguage reads it back through IsKorean.
    strings.SetLanguageChoice(strings.IsKorean() ? "en" : "ko");
    ShowLanguage();
}

void PopupSettings::OnEventClose() {
    // The callback is taken out and cleared before Close, so it is reported once even if closing
    // leads back here, and the local copy stays valid if the popup goes away. It runs last, after
    // this popup was told to close.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}
