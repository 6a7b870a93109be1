/*
 * Turns the raw spec tables into level, bundle and pack objects and answers look-ups on them.
 * ParseGameSpec fills one Tables object owned by the app and passes the language and option rows
 * on to their own classes. The getters read that same object, so before a parse they find empty
 * tables, and a new parse changes what they return.
 */
#include "server/GameDataLoader.h"

#include <set>

#include "engine/App.h"
#include "server/GameOptions.h"
#include "server/LocalizingStringManager.h"

struct GameDataLoader::Tables {
    std::vector<LevelBundle> bundles;
    std::vector<LevelPack> packs;
    PackData levelData;
    std::vector<GameTableData> specGame;
    std::vector<PacketDataQuest> quests;
    std::vector<PacketDataSpecShop> shopDatas;
};

GameDataLoader::Tables& GameDataLoader::Data() {
    // The tables of one application run, owned by the app: a new app starts with none.
    return engine::AppState<Tables>();
}

void GameDataLoader::ParseGameSpec(const GameSpec& specData) {
    auto& d = Data();
    d.levelData = PackData();
    // The packs of the rotate-mode bundle hold fewer pieces in their holding area.
    std::set<int> rotatePacks;
    // Must be complete before the level rows are parsed below, since Parse takes the set of
    // rotate-mode pids as input.
    for (const auto& pack : specData.spec_pack)
        if (pack.bid == ROTATE_BUNDLE_ID) rotatePacks.insert(pack.pid);
    d.levelData.Parse(specData.spec_game, rotatePacks);
    d.specGame = specData.spec_game;

    // Rows are appended, so without clearing, a second parse would list every bundle and pack
    // twice. References to single elements do not outlive this step.
    d.bundles.clear();
    for (const auto& row : specData.spec_bundle) d.bundles.emplace_back(row);
    d.packs.clear();
    for (const auto& row : specData.spec_pack) d.packs.emplace_back(row);

    // The texts live in an app service; a tool parsing tables without an app has none to fill.
    if (engine::App::CurrentOrNull()) LocalizingStringManager::Instance().Init(specData.spec_lang);
    (void)GameOptions::Load(specData.spec_option);

    d.quests = specData.spec_quest;
    d.shopDatas = specData.spec_shop;
}

void GameDataLoader::Clear() {
    Data() = Tables();
}

LevelDataList* GameDataLoader::GetPack(std::string_view packId) {
    return Data().levelData.GetPack(packId);
}

std::vector<std::string> GameDataLoader::GetPackNames() {
    return Data().levelData.GetPackNames();
}

const std::vector<LevelBundle>& GameDataLoader::GetBundleTable() {
    return Data().bundles;
}

const std::vector<LevelPack>& GameDataLoader::GetPackTable() {
    return Data().packs;
}

PackData& GameDataLoader::LevelData() {
    return Data().levelData;
}

int GameDataLoader::GetGID(int pid, int lid) {
    const GameTableData* found = nullptr;
    int matches = 0;
    // The scan goes on past the first match so that duplicates are noticed: two rows with the same
    // pid and lid make the gid ambiguous, and the computed number is used instead. For pid 3 and
    // lid 5 that is (3 - 1) * 60 + 5 = 125.
    for (const auto& row : Data().specGame) {
        if (row.pid == pid && row.lid == lid) {
            found = &row;
            ++matches;
        }
    }
    if (matches == 1) return found->gid;
    return (pid - 1) * GameOptions::LEVELS_PER_PACK + lid;
}

const std::vector<GameTableData>& GameDataLoader::specGame() {
    return Data().specGame;
}

const std::vector<PacketDataQuest>& GameDataLoader::questRows() {
    return Data().quests;
}

const std::vector<PacketDataSpecShop>& GameDataLoader::shopDatas() {
    return Data().shopDatas;
}
