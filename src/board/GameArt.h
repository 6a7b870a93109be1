#pragma once

#include "engine/art/ArtRequest.h"

// The game's art beyond the engine's stock pictures: what it asks the engine to draw and synthesise.
//
// | name                     | drawing                                                             |
// |--------------------------|---------------------------------------------------------------------|
// | hex_tile_0 .. hex_tile_9 | piece tiles, 256 x 222, in the piece colours (PieceColors) in order |
// | icon_coin                | Coin                                                                |
// | icon_star                | Star                                                                |
// | icon_hint                | Bulb                                                                |
// | icon_lock                | Padlock                                                             |
// | icon_back                | Back                                                                |
// | icon_settings            | Gear                                                                |
// | icon_shop                | Cart                                                                |
// | icon_reset               | TurnLeft                                                            |
// | icon_leaderboard         | Podium                                                              |
// | icon_rating              | StarOutline                                                         |
// | icon_close               | Cross                                                               |
// | icon_check               | Tick                                                                |
// | icon_arrow_left          | ChevronLeft                                                         |
// | icon_arrow_right         | ChevronRight                                                        |
// | icon_music               | Notes                                                               |
// | icon_sound               | Speaker                                                             |
// | icon_rotate              | TurnHexagon                                                         |
// | icon_gift                | Gift                                                                |
// | icon_crown               | Crown                                                               |
// | icon_video               | Play (rewarded advert)                                              |
// | icon_quest               | Clipboard                                                           |
// | icon_calendar            | Calendar                                                            |
// | icon_no_ads              | PlayCrossed (advert-free item)                                      |
// | icon_hand                | Hand (the first levels' guide)                                      |
//
// | sound id        | recipe   | played when                 |
// |-----------------|----------|-----------------------------|
// | btn-click       | Tick     | a button is pressed         |
// | put             | Thud     | a piece is dropped          |
// | level-completed | Arpeggio | a level is solved           |
// | complete        | Chime    | a reward or goal is reached |
// | snap            | Snap     | a dropped piece fits        |
// | fly-home        | Swoosh   | a dropped piece flies home  |
// | coin            | Coin     | a coin reaches the counter  |
//
// The music is not a sound of this table: SoundManager registers its pieces, made as they play.
namespace GameArt {

// The request above: what the game asks the engine's art code to make.
[[nodiscard]] engine::art::ArtRequest Request();

}  // namespace GameArt
