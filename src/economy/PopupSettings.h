#pragma once

#include <vector>

#include "engine/Object.h"
#include "shell/EventManager.h"
#include "shell/Popup.h"

namespace Plover {
class PopupManager;
}
namespace engine {
class Node;
class Text;
}
class ToggleButton;

// The music, sound-effect and colour-blind mark switches, and the Language choice. Each press flips
// the player's option and stores it at once; the sound switches switch their channel, the marks
// switch redraws the board, the language button turns between English and Korean and every text
// on screen follows. Its Name button asks the session for the leaderboard name's field.
class PopupSettings : public Popup {
public:
    // The Name button was pressed.
    static constexpr EventId<> NAME_ASKED{"SettingsNameAsked"};

    // [music switch, effects switch, marks switch]
    std::vector<engine::Weak<ToggleButton>> toggleButtons;

    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnPressBGMButton();
    void OnPressSFXButton();
    void OnPressMarksButton();
    void OnPressLanguageButton();
    void OnEventClose() override;

private:
    void SetSwitch(std::size_t index, bool on);
    void ShowLanguage();
    engine::Weak<engine::Text> languageLabel;
};
