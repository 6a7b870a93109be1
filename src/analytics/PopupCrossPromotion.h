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

// The exit popup: it shows the promotion picture (when a promotion runs) and closes the app when
// it is closed, by its button, its close button or the back key. A tap beside it does nothing, so
// the app never ends by accident.
class PopupCrossPromotion : public Popup {
public:
    static void Register(Plover::PopupManager& manager);
    static engine::Node& Build(engine::Node& parent);
    // The back key on the home screen: opens the popup, or quits at once when it cannot be opened.
    static void OpenOrQuit();

    engine::Weak<engine::Node> promotion;  // the picture's frame, shown only with a promotion
    engine::Weak<engine::Text> message;

    void OnEventOK() override;
    void OnEventClose() override;
    void OnBackKey() override { OnEventOK(); }

private:
    void CloseAndQuit();
};
