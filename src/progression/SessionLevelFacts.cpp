/*
 * Answers questions about levels and packs from GameManager at each call and keeps no state of its
 * own. Install places one instance in the app and publishes it as the LevelFacts service. Without
 * a game manager the counts are 0, the furthest index is -1, the lists are empty and PlayLevel
 * does nothing.
 */
#include "progression/SessionLevelFacts.h"

#include <string>

#include "engine/App.h"
#include "progression/GameManager.h"
#include "progression/LevelSaveData.h"
#include "progression/PackInfo.h"

namespace {

// The pointers are borrowed: the pack keeps owning its levels, so the list must not be used after
// they go.
std::vector<LevelData*> Levels(PackInfo& pack) {
    std::vector<LevelData*> out;
    for (const auto& level : pack.LevelDatas()) out.push_back(level.get());
    return out;
}

}  // namespace

void SessionLevelFacts::Install() {
    engine::App* app = engine::App::CurrentOrNull();
    // A second call finds the instance already in the app and changes nothing.
    if (!app || app->Get<SessionLevelFacts>()) return;
    ServiceRegistry::Set<LevelFacts>(&app->Emplace<SessionLevelFacts>());
}

int SessionLevelFacts::CompletedInTimeCount(int seconds) const {
    const GameManager* game = GameManager::Instance();
    return game ? game->GetCountOfLevelCompletedInTime(static_cast<float>(seconds)) : 0;
}

int SessionLevelFacts::CompletedPackCount() const {
    const GameManager* game = GameManager::Instance();
    return game ? game->GetCountOfCrown() : 0;
}

int SessionLevelFacts::FurthestCompletedIndex(int packNumber) const {
    const GameManager* game = GameManager::Instance();
    if (!game) return -1;
    auto it = game->packLastCompletedLevel.find(std::to_string(packNumber));
    // -1 means nothing completed, since 0 already stands for the first level.
    return it == game->packLastCompletedLevel.end() ? -1 : it->second;
}

std::optional<LevelFacts::Moves> SessionLevelFacts::LevelMoves(int globalLevel) const {
    const GameManager* game = GameManager::Instance();
    auto record = game ? game->GetLevelSaveData(globalLevel) : nullptr;
    // No record gives nullopt instead of zero moves, so the caller can tell the two apart.
    if (!record) return std::nullopt;
    return Moves{record->moveCount, record->minMoveCount};
}

std::vector<LevelData*> SessionLevelFacts::PackLevels(int packNumber) const {
    GameManager* game = GameManager::Instance();
    if (!game) return {};
    const std::string id = std::to_string(packNumber);
    // Pack ids are texts, so number 3 is compared as "3", and the first match ends the search.
    for (auto& bundle : game->bundleInfos)
        for (auto& pack : bundle.packInfos)
            if (pack->packId == id) return Levels(*pack);
    return {};
}

std::vector<LevelData*> SessionLevelFacts::PlainPackLevels() const {
    GameManager* game = GameManager::Instance();
    std::vector<LevelData*> out;
    if (!game) return out;
    for (auto& bundle : game->bundleInfos)
        for (auto& pack : bundle.packInfos)
            if (!pack->IsRotateModePack)
                for (LevelData* level : Levels(*pack)) out.push_back(level);
    return out;
}

void SessionLevelFacts::PlayLevel(LevelData& level, std::function<void()> onSolved) {
    GameManager* game = GameManager::Instance();
    if (!game) return;
    game->StartLevel(nullptr, &level, nullptr);
    // Replaces any earlier handler, and is in place only after StartLevel has returned.
    game->onLevelComplete = std::move(onSolved);
}
