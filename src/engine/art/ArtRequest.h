#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an application asks the art code to make: the engine draws and synthesises, the application
// says which pictures and sounds exist, under which names and in which colours. The stock pictures
// (panels, buttons, board cells, effects; see SpriteFactory.h) are always drawn; a request adds
// colour tiles, icons and sounds.
namespace engine::art {

// A bevelled hexagon tile (rim, lit bevel, glossy face) in one colour, 0xRRGGBBAA.
struct TileRequest {
    std::string name;
    std::uint32_t rgba = 0xffffffff;
};

// The icon drawings the engine knows, 96 x 96, white on transparent except the coin.
enum class IconKind : std::uint8_t {
    Coin,          // gold coin (in colour)
    Star,          // filled star
    Bulb,          // light bulb
    Padlock,       // padlock
    Back,          // arrow pointing left
    Gear,          // gear
    Cart,          // shopping cart
    TurnLeft,      // circular arrow, anticlockwise
    Podium,        // podium of three bars
    StarOutline,   // outlined star
    Cross,         // X
    Tick,          // check mark
    ChevronLeft,   // chevron left
    ChevronRight,  // chevron right
    Notes,         // two beamed notes
    Speaker,       // speaker with two waves
    TurnHexagon,   // circular arrow, clockwise, around a small hexagon
    Gift,          // gift box with a bow
    Crown,         // crown
    Play,          // play sign in a rounded screen
    Clipboard,     // clipboard with ticked lines
    Calendar,      // calendar page
    PlayCrossed,   // play sign crossed out in a ring
    Hand,          // pointing hand, white with a dark rim (in colour)
};
inline constexpr int ICON_KIND_COUNT = static_cast<int>(IconKind::Hand) + 1;

struct IconRequest {
    std::string name;
    IconKind kind = IconKind::Star;
};

// The sound recipes the synthesiser knows.
enum class SoundRecipe : std::uint8_t {
    Tick,      // 40 ms short bright tick
    Thud,      // 90 ms soft wooden thud with a pop
    Arpeggio,  // 0.8 s rising arpeggio C - E - G - C with bell tones
    Chime,     // 0.5 s two-note chime
    Pad,       // 12 s quiet looping pad, bass and plucked arpeggio (loops)
    Snap,      // 0.18 s bright click that rises into a small chime: a piece clicks into place
    Swoosh,    // 0.26 s falling glide: a piece flies back home
    Coin,      // 0.32 s two quick high bell notes: a coin lands
};

struct SoundRequest {
    std::string id;
    SoundRecipe recipe = SoundRecipe::Tick;
};

struct ArtRequest {
    std::vector<TileRequest> tiles;
    std::vector<IconRequest> icons;
    std::vector<SoundRequest> sounds;

    // A digest of everything above: art kept for one request is not taken for another.
    [[nodiscard]] std::uint64_t Key() const;
};

}  // namespace engine::art
