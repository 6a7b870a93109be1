#pragma once

#include <optional>
#include <string>

class GameManager;
class PackInfo;

// The journey's choice of packs, in the order the bundle list shows them (its pages left to
// right, each page top to bottom), and the words it prints about their locks.
namespace JourneyPacks {

struct Choice {
    PackInfo* pack = nullptr;
    int page = 0;
};

// Every level of the pack is completed.
[[nodiscard]] bool Finished(const GameManager& game, PackInfo& pack);
// The first pack with levels left that a tap opens now, on the pages up to lastPage.
[[nodiscard]] std::optional<Choice> NextOpen(GameManager& game, int lastPage);
// The first unfinished pack that only rotate mode opens while rotate mode is off, or null.
[[nodiscard]] PackInfo* WaitingForRotateMode(GameManager& game);
// How the player got into the pack: "pack 3 opened after 10 completed levels (12 so far)".
[[nodiscard]] std::string HowOpened(const GameManager& game, const PackInfo& pack, bool rotateBought);
// Why no pack is left to play: the first unfinished pack and its lock.
[[nodiscard]] std::string WhyNoneOpen(GameManager& game);

}  // namespace JourneyPacks
