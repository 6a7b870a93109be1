// Spec tables as stored or packaged: deciphered when enciphered, parsed, and loaded into the game
// data, whose packs and levels are then read the way the level lists read them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "level/LevelData.h"
#include "server/GameDataLoader.h"
#include "server/PackData.h"
#include "server/ServerProtocolEncryption.h"
#include "tables/GameSpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto plain = ServerProtocolEncryption::TryDecryptString(text)) text = std::move(*plain);
    auto spec = GameSpec::FromJsonText(text);
    if (!spec) return 0;
    GameDataLoader::ParseGameSpec(*spec);
    for (const auto& name : GameDataLoader::GetPackNames()) {
        if (auto* pack = GameDataLoader::GetPack(name)) {
            for (size_t i = 0; i < pack->datas.size(); ++i) {
                LevelData level(pack->datas[i], name, static_cast<int>(i));
                if (level.ParseLevelFile()) (void)level.IsValid();
            }
        }
    }
    for (const auto& row : GameDataLoader::specGame()) (void)GameDataLoader::GetGID(row.pid, row.lid);
    GameDataLoader::Clear();
    return 0;
}
