/*
 * Supplies values for analytics parameters, read from the player data and the running game at the
 * moment of the call. Fill tries the purse parameters first, as they need no game manager, then
 * those of the active pack and level. It returns true only after writing an entry under the
 * parameter's text key; on false the map is as it was. Install publishes a single instance as the
 * PlayFacts service.
 */
#include "progression/SessionPlayFacts.h"

#include <chrono>
#include <cmath>

#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Number.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "progression/PackInfo.h"
#include "server/GameDataLoader.h"

namespace {

using Param = FBAppEvent::Param;

// Counts are keyed by level id. No active level and a level without an entry both give 0, and the
// lookup adds nothing to the map.
int SessionCount(const std::map<std::string, int>& counts, const LevelData* level) {
    if (!level) return 0;
    auto it = counts.find(level->Id());
    return it == counts.end() ? 0 : it->second;
}

double PlaySeconds(const GameManager& game) {
    // A default time means no start was noted; without this test the result would be the whole
    // span since the clock's epoch.
    if (game.LevelStartDateTime == GameManager::TimePoint{}) return 0.0;
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return 0.0;
    // The start must have been taken from the same local clock, or the difference would include a
    // time zone offset. The fraction is kept here and rounded in Fill.
    return std::chrono::duration<double>(app->GetClock().LocalNow() - game.LevelStartDateTime).count();
}

// The parameters about the player's purse.
bool FillPlayer(FBAppEvent::Params& p, const char* key, Param type) {
    // Asked before Instance(), so a parameter requested without player data is simply not filled.
    if (!PlayerDataManager::Exists()) return false;
    const PlayerDataManager& player = PlayerDataManager::Instance();
    switch (type) {
        case Param::PLAYER_CURRENT_COIN:
            p[key] = player.Coin();
            return true;
        case Param::DID_PLAYER_EVER_PAY:
            p[key] = player.PayCount > 0 ? "YES" : "NO";
            return true;
        case Param::PURCHASE_COUNT:
            p[key] = player.PayCount;
            return true;
        default:
            return false;
    }
}

}  // namespace

void SessionPlayFacts::Install() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app || app->Get<SessionPlayFacts>()) return;
    ServiceRegistry::Set<PlayFacts>(&app->Emplace<SessionPlayFacts>());
}

int SessionPlayFacts::CompletedLevelCount() const {
    const GameManager* game = GameManager::Instance();
    return game ? game->GetNumTotalCompletedLevels() : 0;
}

bool SessionPlayFacts::Fill(FBAppEvent::Params& p, FBAppEvent::Param type) const {
    const char* key = FBAppEvent::ParamText(type);
    // False means either another kind of parameter or no player data. A purse parameter without
    // data then reaches the default case below and stays unfilled.
    if (FillPlayer(p, key, type)) return true;
    const GameManager* game = GameManager::Instance();
    if (!game) return false;
    const PackInfo* pack = game->ActivePackInfo;
    const LevelData* level = game->ActiveLevelData;
    const LevelData* obstacle = game->ActiveLevelObstacleData;
    switch (type) {
        case Param::LEVEL_NUMBER: {
            // A pack id that is no number names no level rather than some other pack's.
            auto pid = pack ? engine::ParseNumber(pack->packId) : std::nullopt;
            if (!pid) return false;
            // GetGID takes the level counted from 1: pack "2" with level index 4 passes 2 and 5.
            // Without an active level the pack's first level stands in.
            p[key] = GameDataLoader::GetGID(*pid, level ? level->LevelIndex() + 1 : 1);
            return true;
        }
        case Param::LEVEL_PACK_ID:
            if (!pack) return false;
            p[key] = pack->packId;
            return true;
        case Param::LEVEL_BLOCK_AMOUNT: {
            // Placed pieces are taken off only when there is an obstacle layout. With 9 level
            // shapes, 3 obstacle shapes and 2 placed pieces the amount is 9 + 3 - 2 = 10; without
            // the layout it is 9, whatever is placed.
            int amount = level ? static_cast<int>(level->Shapes().size()) : 0;
            if (obstacle) {
                int placed = 0;
                if (game->ActiveLevelSaveData)
                    for (const auto& pos : game->ActiveLevelSaveData->placedCellPositions)
                        placed += pos ? 1 : 0;
                // The size is cast to int before subtracting, because an unsigned difference would
                // wrap when more pieces are placed than the layout has shapes.
                amount += static_cast<int>(obstacle->Shapes().size()) - placed;
            }
            p[key] = amount;
            return true;
        }
        case Param::LEVEL_OBSTACLE_EXIST:
            // A layout that exists but has no shapes counts as "NO".
            p[key] = obstacle && !obstacle->Shapes().empty() ? "YES" : "NO";
            return true;
        case Param::SESSION_COUNT_PLAY:
            p[key] = SessionCount(game->sessionLevelPlayCount, level);
            return true;
        case Param::SESSION_COUNT_CLEAR:
            p[key] = SessionCount(game->sessionLevelClearCount, level);
            return true;
        case Param::SESSION_COUNT_FAIL:
            p[key] = SessionCount(game->sessionLevelFailCount, level);
            return true;
        case Param::PLAYTIME_IN_SECONDS:
            // Halves go to the even neighbour (12.5 -> 12, 13.5 -> 14).
            p[key] = static_cast<float>(std::nearbyint(PlaySeconds(*game)));
            return true;
        case Param::PLAYER_USED_HINT:
            p[key] = game->HintUsed;
            return true;
        case Param::TRY_MOVE_BLOCK:
            p[key] = game->playerMovedShape ? "YES" : "NO";
            return true;
        // Both parameters carry the same number, the total of completed levels.
        case Param::LEVEL_CLEARED_AMOUNT:
        case Param::PLAYER_CURRENT_STAR:
            p[key] = game->GetNumTotalCompletedLevels();
            return true;
        case Param::LEVEL_PACK_MODE:
            if (!pack) return false;
            // The ids are compared as exact text, and any other pack is reported as "Unknown"
            // instead of being left out.
            p[key] = pack->packId == "1"   ? "Normal"
                     : pack->packId == "2" ? "Premium"
                     : pack->packId == "3" ? "Rotate"
                                           : "Unknown";
            return true;
        case Param::BLOCK_REMAIN_COUNT:
            // Without a record the parameter is still written, as 0.
            p[key] = game->ActiveLevelSaveData ? game->ActiveLevelSaveData->GetRemainedBlockCount() : 0;
            return true;
        default:
            return false;
    }
}
