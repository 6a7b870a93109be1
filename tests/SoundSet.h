/*
 * Gives callers one shared list that pairs sound ids with synthesiser recipes, built on the first
 * call and kept until the program ends.
 */
#pragma once

#include <vector>

#include "engine/art/ArtRequest.h"

// Every synthesiser recipe once, under the ids a game plays them by.
inline const std::vector<engine::art::SoundRequest>& EveryRecipe() {
    using engine::art::SoundRecipe;
    // Being static in an inline function, the list is the same object in every source file, and
    // the returned reference outlives the call.
    static const std::vector<engine::art::SoundRequest> sounds = {{"btn-click", SoundRecipe::Tick},
                                                                  {"put", SoundRecipe::Thud},
                                                                  {"level-completed", SoundRecipe::Arpeggio},
                                                                  {"complete", SoundRecipe::Chime},
                                                                  {"bgm", SoundRecipe::Pad},
                                                                  {"snap", SoundRecipe::Snap},
                                                                  {"fly-home", SoundRecipe::Swoosh},
                                                                  {"coin", SoundRecipe::Coin}};
    return sounds;
}
