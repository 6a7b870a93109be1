/*
 * Decides which pack the journey plays next and words the reasons for it. The three searches share
 * ForEachPack, which walks the bundles in order and stops at the first pack its callback accepts,
 * so they agree on what comes first. Finished and PackLocks supply the tests, and no result is
 * kept between calls, so an answer reflects the progress at the moment it is asked for.
 */
#include "progression/JourneyAutoPlayerPacks.h"

#include "economy/PlayerDataManager.h"
#include "progression/BundleInfo.h"
#include "progression/BundleScreen.h"
#include "progression/GameManager.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"

namespace JourneyPacks {

namespace {

// Calls visit(pack, page) for every pack with levels, in the bundle list's order, until it
// answers true.
template <class Visit>
void ForEachPack(GameManager& game, Visit visit) {
    for (BundleInfo& bundle : game.BundleInfos()) {
        const std::optional<int> page = BundleScreen::PageOfBundle(bundle.bid);
        // A bundle without a page in the list is passed over, so its packs are neither chosen nor
        // named as a reason.
        if (!page) continue;
        // The return leaves both loops at once, so a later bundle cannot replace a pack already
        // accepted.
        for (auto& pack : bundle.packInfos)
            if (pack && !pack->LevelDatas().empty() && visit(*pack, *page)) return;
    }
}

std::string Name(const PackInfo& pack) {
    return "pack " + pack.packId;
}

}  // namespace

bool Finished(const GameManager& game, PackInfo& pack) {
    // A pack without levels counts as finished, since 0 >= 0.
    return game.GetNumCompletedLevels(pack) >= static_cast<int>(pack.LevelDatas().size());
}

std::optional<Choice> NextOpen(GameManager& game, int lastPage) {
    std::optional<Choice> choice;
    ForEachPack(game, [&](PackInfo& pack, int page) {
        // Refusing a pack moves the walk on instead of ending it: with lastPage 1, a pack on page
        // 2 is passed over even if it is open.
        if (page > lastPage || Finished(game, pack) || PackLocks::IsPackLocked(game, pack)) return false;
        choice = Choice{&pack, page};
        return true;
    });
    return choice;
}

PackInfo* WaitingForRotateMode(GameManager& game) {
    if (PlayerDataManager::Instance().RotateModeEnabled()) return nullptr;
    PackInfo* found = nullptr;
    ForEachPack(game, [&](PackInfo& pack, int) {
        if (pack.unlockType != PackUnlockType::Rotate || Finished(game, pack)) return false;
        found = &pack;
        return true;
    });
    return found;
}

std::string HowOpened(const GameManager& game, const PackInfo& pack, bool rotateBought) {
    const std::string done = std::to_string(game.GetNumTotalCompletedLevels());
    switch (pack.unlockType) {
        case PackUnlockType::None:
            return Name(pack) + " is open from the start";
        case PackUnlockType::Star:
            // Below the threshold the count cannot explain the opening: with a threshold of 10 and
            // 8 completed, an announced pack gets this sentence, while with 12 completed it gets
            // the next one.
            if (PackLocks::IsPackAnnounced(pack) &&
                game.GetNumTotalCompletedLevels() < pack.unlockCoinsAmount)
                return Name(pack) + " was opened for the player by the level flow (" + done + " levels completed)";
            return Name(pack) + " opened after " + std::to_string(pack.unlockCoinsAmount) +
                   " completed levels (" + done + " so far)";
        case PackUnlockType::IAP:
            return Name(pack) + " is a shop pack that plays without buying it";
        case PackUnlockType::Rotate:
            return Name(pack) + (rotateBought ? " opened with rotate mode, bought in the store"
                                              : " opened with rotate mode, owned already");
    }
    return Name(pack) + " is open";
}

std::string WhyNoneOpen(GameManager& game) {
    // Stands when the walk meets no unfinished pack.
    std::string why = "every level of every pack is completed already";
    ForEachPack(game, [&](PackInfo& pack, int) {
        if (Finished(game, pack)) return false;
        if (pack.unlockType == PackUnlockType::Star)
            why = Name(pack) + " needs " + std::to_string(pack.unlockCoinsAmount) + " completed levels, " +
                  std::to_string(game.GetNumTotalCompletedLevels()) + " done, and no open pack has levels left";
        else
            why = Name(pack) + " stays locked and no open pack has levels left";
        return true;
    });
    return why;
}

}  // namespace JourneyPacks
