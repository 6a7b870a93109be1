/*
 * Offers a locked pack for purchase and tells the player how many levels are left until it opens
 * for free. OnShow picks the pack out of the popup data and reads its terms through the reader
 * given at registration; the payload and the purchase handling then work from those stored terms.
 * After a purchase the unlock is saved and logged, the celebration popup is shown, and closing
 * that one leads on to the pack's levels.
 */
#include "monetisation/PopupUnlockAll.h"

#include <charconv>

#include "analytics/FBAppEvent.h"
#include "analytics/PlayFacts.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "engine/App.h"
#include "engine/Text.h"
#include "monetisation/PopupUnlockPack.h"
#include "server/GameText.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/UiBuild.h"

void PopupUnlockAll::Register(Plover::PopupManager& manager, PackReader readPack) {
    manager.m_PopupList.AddPopup(
        GamePopup::PopupUnlockAll,
        [readPack](engine::Node& parent) -> engine::Node& { return Build(parent, readPack); });
}

engine::Node& PopupUnlockAll::Build(engine::Node& parent, PackReader readPack) {
    engine::Node& root =
        BuildWith<PopupUnlockAll>(parent,
                                  {"PopupUnlockAll", "Locked Pack", "", "Open it now and play at once",
                                   "icon_lock", UiBuild::SECONDARY},
                                  "qz_pack_unlock");
    // The reader is attached after the shared builder has made the component, and must be there
    // before OnShow asks for the pack's terms.
    if (auto* popup = root.GetComponent<PopupUnlockAll>()) popup->readPack = std::move(readPack);
    return root;
}

void PopupUnlockAll::OnShow(const EventData& inData, PopupClosed onClose) {
    PopupPackageItem::OnShow(inData, std::move(onClose));
    // Clears what an earlier show left, so data without a pack cannot sell the previous one.
    selected = nullptr;
    packData.clear();
    // The pack is found by type and not by position. If the data holds several, the last one wins.
    for (const EventArg& arg : inData)
        if (PackInfo* pack = arg.Object<PackInfo>()) {
            selected = pack;
            packData = {arg};
        }
    terms = selected && readPack ? readPack(*selected) : PackTerms{};
    if (!selected) return;
    const PlayFacts* play = PlayFacts::Current();
    // With 30 levels needed and 12 completed the text says 18. Without play facts the completed
    // count is taken as 0.
    const int left = terms.unlockLevels - (play ? play->CompletedLevelCount() : 0);
    std::string text =
        GameText::Text("POPUP_UNLOCK_ALL_DESC_1", "Complete {0} more levels to open this pack.");
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(left));
    if (auto* d = desc.Get()) d->SetText(text);
}

// Empty when no pack was chosen, so the purchase then names no pack.
std::string PopupUnlockAll::PurchasePayload() const {
    return selected ? terms.id : std::string();
}

void PopupUnlockAll::OnPurchaseSuccessed() {
    // Everything needed later is copied into locals, because no field is read once the popup has
    // been closed.
    const bool packChosen = selected != nullptr;
    const PackTerms bought = terms;
    const EventData pack = packData;
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    if (popups.CurrentPopup.Get() == this) popups.Close();
    if (!packChosen) {
        if (callback) callback(false, {});
        return;
    }
    if (engine::App* app = engine::App::CurrentOrNull())
        app->GetPrefs().SetString("pue_" + bought.id, "true");
    int packNumber = 0;
    // The id is parsed as a decimal number, so "12" gives 12. An id that does not start with a
    // number leaves 0.
    std::from_chars(bought.id.data(), bought.id.data() + bought.id.size(), packNumber);
    FBAppEvent::SendUnlockPack(packNumber, bought.unlockLevels, "Purchase");
    // Runs when the celebration closes: first the opener's callback, then the event that selects
    // the pack, and then the level screen for it.
    auto after = [callback, pack](bool, const EventData&) {
        if (callback) callback(false, {});
        GameEventManager::Send(GameEvents::PACK_SELECTED, pack);
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("pack_levels");
    };
    Popup* shown = popups.Show(GamePopup::PopupUnlockPack, {}, after);
    // If the celebration could not be shown, the follow-up runs at once so that the player still
    // reaches the pack.
    if (auto* unlock = dynamic_cast<PopupUnlockPack*>(shown))
        unlock->OnUnlockAllPack();
    else
        after(false, {});
}
