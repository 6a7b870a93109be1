#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The set of pieces already tried from one starting cell. A piece is a sorted list of cell
// indices; lookups go by a hash of the set (the XOR of per-cell values, kept up to date as
// cells come and go) and are confirmed against the stored cells, so two different pieces never
// count as the same. Clear() is O(1): slots of older generations count as free.
class GeneratorTriedShapes {
public:
    void Clear() {
        ++generation;
        if (generation == 0) {  // wrapped: forget every slot for real
            std::fill(slots.begin(), slots.end(), Slot{});
            generation = 1;
        }
        count = 0;
        cells.clear();
    }

    // Adds the piece; false when it was already there.
    bool Insert(std::uint64_t hash, const int* shape, int size) {
        if (slots.empty()) slots.resize(64);
        if ((count + 1) * 2 > slots.size()) Grow();
        size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.generation != generation) {
                slot = Slot{hash, static_cast<std::uint32_t>(cells.size()), generation};
                cells.push_back(size);
                cells.insert(cells.end(), shape, shape + size);
                ++count;
                return true;
            }
            if (slot.hash == hash && Same(slot.offset, shape, size)) return false;
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t generation = 0;
    };

    [[nodiscard]] bool Same(std::uint32_t offset, const int* shape, int size) const {
        if (cells[offset] != size) return false;
        return std::equal(shape, shape + size, cells.begin() + offset + 1);
    }

    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.generation != generation) continue;
            size_t i = static_cast<size_t>(slot.hash) & mask;
            while (slots[i].generation == generation) i = (i + 1) & mask;
            slots[i] = slot;
        }
    }

    std::vector<Slot> slots;
    std::vector<int> cells;  // per piece: its size, then its cells
    std::uint32_t generation = 1;
    size_t count = 0;
};
