/*
 * Reduces a request to one 64-bit number, which ArtCache mixes into the version of its file.
 */
#include "engine/art/ArtRequest.h"

#include <string_view>

namespace engine::art {

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

// Length first, so that ("ab", "c") and ("a", "bc") differ.
std::uint64_t MixText(std::uint64_t h, std::string_view s) {
    h = Mix(h, s.size());
    for (char c : s) h = Mix(h, static_cast<unsigned char>(c));
    return h;
}

}  // namespace

std::uint64_t ArtRequest::Key() const {
    std::uint64_t h = 0x5eed0a27c0ffee01ULL;
    // Each list's size goes in before its entries, which marks where one list ends and the next
    // begins; the order of the entries counts too.
    h = Mix(h, tiles.size());
    for (const auto& t : tiles) h = Mix(MixText(h, t.name), t.rgba);
    h = Mix(h, icons.size());
    for (const auto& i : icons) h = Mix(MixText(h, i.name), static_cast<std::uint64_t>(i.kind));
    h = Mix(h, sounds.size());
    for (const auto& s : sounds) h = Mix(MixText(h, s.id), static_cast<std::uint64_t>(s.recipe));
    return h;
}

}  // namespace engine::art
