/*
 * Passes one popup manager to the Register function of six monetisation popups in turn; a further
 * popup in this group needs its own include and its own call here.
 */
#include "monetisation/StorePopups.h"

#include "monetisation/PopupPurchaseRotate.h"
#include "monetisation/PopupShop.h"
#include "monetisation/PopupStarterPack.h"
#include "monetisation/PopupSubscribe.h"
#include "monetisation/PopupTutorialRotate.h"
#include "monetisation/PopupUnlockPack.h"

void StorePopups::Register(Plover::PopupManager& manager) {
    PopupShop::Register(manager);
    PopupStarterPack::Register(manager);
    PopupPurchaseRotate::Register(manager);
    PopupUnlockPack::Register(manager);
    PopupTutorialRotate::Register(manager);
    PopupSubscribe::Register(manager);
}
