/*
 * Describes the game's own pictures and sounds as plain data, a list of names each with a colour,
 * a drawing or a recipe, and leaves the making of them to the engine. Other code finds the results
 * by these names alone, so a name changed here must change wherever it is looked up.
 */
#include "board/GameArt.h"

#include <string>

#include "board/PieceColors.h"

namespace GameArt {

using engine::art::IconKind;
using engine::art::SoundRecipe;

engine::art::ArtRequest Request() {
    engine::art::ArtRequest r;
    r.tiles.reserve(PieceColors::RGB.size());
    // The tile's number is its colour's place in PieceColors::RGB. The shift makes room for an
    // opaque alpha byte at the low end: 0x3366CC becomes 0x3366CCFF.
    for (std::size_t i = 0; i < PieceColors::RGB.size(); ++i)
        r.tiles.push_back({"hex_tile_" + std::to_string(i), (PieceColors::RGB[i] << 8) | 0xffu});
    r.icons = {{"icon_coin", IconKind::Coin},
               {"icon_star", IconKind::Star},
               {"icon_hint", IconKind::Bulb},
               {"icon_lock", IconKind::Padlock},
               {"icon_back", IconKind::Back},
               {"icon_settings", IconKind::Gear},
               {"icon_shop", IconKind::Cart},
               {"icon_reset", IconKind::TurnLeft},
               {"icon_leaderboard", IconKind::Podium},
               {"icon_rating", IconKind::StarOutline},
               {"icon_close", IconKind::Cross},
               {"icon_check", IconKind::Tick},
               {"icon_arrow_left", IconKind::ChevronLeft},
               {"icon_arrow_right", IconKind::ChevronRight},
               {"icon_music", IconKind::Notes},
               {"icon_sound", IconKind::Speaker},
               {"icon_rotate", IconKind::TurnHexagon},
               {"icon_gift", IconKind::Gift},
               {"icon_crown", IconKind::Crown},
               {"icon_video", IconKind::Play},
               {"icon_quest", IconKind::Clipboard},
               {"icon_calendar", IconKind::Calendar},
               {"icon_no_ads", IconKind::PlayCrossed},
               {"icon_hand", IconKind::Hand}};
    // These ids are what SoundManager::PlayEffect is given as text: GameArea::Undo plays "put",
    // for example, and GameScreen plays "btn-click".
    r.sounds = {{"btn-click", SoundRecipe::Tick},
                {"put", SoundRecipe::Thud},
                {"level-completed", SoundRecipe::Arpeggio},
                {"complete", SoundRecipe::Chime},
                {"snap", SoundRecipe::Snap},
                {"fly-home", SoundRecipe::Swoosh},
                {"coin", SoundRecipe::Coin}};
    return r;
}

}  // namespace GameArt
