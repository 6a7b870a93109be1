#include "progression/PopupUnlockAll.h"

#include <charconv>

#include "analytics/FBAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/App.h"
#include "engine/Text.h"
#include "monetisation/PopupUnlockPack.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

void PopupUnlockAll::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupUnlockAll,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupUnlockAll::Build(engine::Node& parent) {
    return BuildWith<PopupUnlockAll>(parent,
                                     {"PopupUnlockAll", "Locked Pack", "", "Open it now and play at once",
                                      "icon_lock", UiBuild::SECONDARY},
                                     "qz_pack_unlock");
}

void PopupUnlockAll::OnShow(const EventData& inData, PopupClosed onClose) {
    PopupPackageItem::OnShow(inData, std::move(onClose));
    selected = nullptr;
    for (const EventArg& arg : inData)
        if (PackInfo* pack = arg.Object<PackInfo>()) selected = pack;
    if (!selected) return;
    const GameManager* game = GameManager::Instance();
    const int left = selected->unlockCoinsAmount - (game ? game->GetNumTotalCompletedLevels() : 0);
    std::string text =
        GameText::Text("POPUP_UNLOCK_ALL_DESC_1", "Complete {0} more levels to open this pack.");
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(left));
    if (auto* d = desc.Get()) d->SetText(text);
}

std::string PopupUnlockAll::PurchasePayload() const { return selected ? selected->packId : std::string(); }

void PopupUnlockAll::OnPurchaseSuccessed() {
    PackInfo* pack = selected;
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    if (popups.CurrentPopup.Get() == this) popups.Close();
    if (!pack) {
        if (callback) callback(false, {});
        return;
    }
    if (engine::App* app = engine::App::CurrentOrNull()) app->GetPrefs().SetString("pue_" + pack->packId, "true");
    int packNumber = 0;
    std::from_chars(pack->packId.data(), pack->packId.data() + pack->packId.size(), packNumber);
    FBAppEvent::SendUnlockPack(packNumber, pack->unlockCoinsAmount, "Purchase");
    auto after = [callback, pack](bool, const EventData&) {
        if (callback) callback(false, {});
        GameEventManager::Send(GameEvents::PACK_SELECTED, {pack});
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
    };
    Popup* shown = popups.Show(GamePopup::PopupUnlockPack, {}, after);
    if (auto* unlock = dynamic_cast<PopupUnlockPack*>(shown))
        unlock->OnUnlockAllPack();
    else
        after(false, {});
}
