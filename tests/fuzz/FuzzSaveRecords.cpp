// The "game" save file as the game reads it: the bytes are the file, a small running game loads
// it, plays levels of a pack (which restores their records onto the board) and writes its file
// again, which must then be readable JSON.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "SessionWorld.h"

namespace {

// Two pieces: 0 at (0,0),(1,0); 1 at (2,0),(1,1),(2,1).
const std::string TWO_PIECES = "2,3,2,2,3,0,3,3";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempFolder tmp;
    const auto file = tmp.path / "SaveFiles" / "game.json";
    std::filesystem::remove_all(tmp.path / "SaveFiles");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        SessionWorld w(tmp.path, /*withBoard=*/true);
        PackInfo& plain = w.AddPack("1", std::vector<std::string>(3, TWO_PIECES), /*rotate=*/false);
        PackInfo& turned = w.AddPack("11", std::vector<std::string>(3, TWO_PIECES), /*rotate=*/true);
        for (int i = 0; i < 3; ++i) {
            w.Play(plain, i);
            w.Play(turned, i);
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!nlohmann::json::accept(written)) __builtin_trap();
    return 0;
}
