#pragma once

// The compile time of each file of the art code. Together they are the art's version: a build
// that recompiled any of them draws or sounds differently, or may, so art kept from an earlier
// build is not trusted (ArtCache).
namespace engine::art::stamps {

extern const char* const SPRITE_FACTORY;
extern const char* const ICON_ART;
extern const char* const HEX_RELIEF;
extern const char* const RASTER;
extern const char* const SHAPES;
extern const char* const SOUND_SYNTH;

}  // namespace engine::art::stamps
