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

// The exit popup, opened by the back key on the home screen. It asks before the app ends: its
// clearly labelled Exit button quits; Keep playing, its close button and the back key again close
// it and keep the player in the game (a dialog that cannot be cancelled would lose what the player
// meant). It shows the promotion picture when a promotion runs, and otherwise, offline included,
// the game's own hexagons with a farewell, so it always reads as a finished dialog. A tap beside it
// does nothing.
class PopupCrossPromotion : public Popup {
public:
    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);
    // The back key on the home screen: opens the popup, or quits at once when it cannot be opened.
    static void OpenOrQuit();

    engine::Weak<engine::Node> promotion;  // the picture's frame, shown only with a promotion
    engine::Weak<engine::Node> farewell;   // the game's own picture, shown without one
    engine::Weak<engine::Text> message;

    // Exit: closes the popup and the app.
    void OnEventOK() override;
    // Keep playing, the close button, the back key: closes the popup only.
    void OnEventClose() override;
    void OnBackKey() override { OnEventClose(); }
    void Update() override;

private:
    void CloseThen(bool quit);
};
