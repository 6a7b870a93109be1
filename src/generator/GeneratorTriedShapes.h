#pragma once

#include <cstdint>
#include <vector>

// The pieces already tried from the current starting cell of every piece level. A piece grows
// one cell at a time, so each entry is stored as its parent entry plus the cell it added: a few
// bytes however large the piece. Lookups go by a hash of the cell set (the XOR of per-cell
// values, order-free) and are confirmed by walking the stored chain, so two different pieces
// never count as the same.
//
// Levels nest: the entries of a level lie above those of the levels below it, and a level's
// entries are dropped (newest first) before the level below adds any again. With linear probing,
// taking out the newest entry only empties its own slot, so dropping costs O(1) per entry.
//
// At most `capacity` entries are kept. A piece that finds the table full is simply not
// remembered: it may be tried again, which costs time but never changes what the search finds
// (a piece tried before failed, and so did every larger piece grown from it).
class GeneratorTriedShapes {
public:
    static constexpr int NONE = -1;
    static constexpr size_t DEFAULT_CAPACITY = size_t{1} << 20;

    explicit GeneratorTriedShapes(size_t maxShapes = DEFAULT_CAPACITY) : capacity(maxShapes) {}

    [[nodiscard]] size_t Size() const { return entries.size(); }
    [[nodiscard]] size_t Capacity() const { return capacity; }

    // Drops every entry added since Size() was `mark`, newest first.
    void Truncate(size_t mark) {
        while (entries.size() > mark) {
            slots[entries.back().slot] = 0;
            entries.pop_back();
        }
    }

    // Looks the piece up: `parent` (an entry of this table, or NONE for a one-cell piece) plus
    // `cell`, with `hash` and `size` of the whole piece. `inPiece(cell)` tells whether a cell
    // belongs to the piece being grown. Returns false when the piece was tried before;
    // otherwise true, and `entry` is its new entry (NONE when it could not be remembered).
    template <typename InPiece>
    bool Insert(std::uint64_t hash, int parent, int cell, int size, InPiece&& inPiece, int& entry) {
        entry = NONE;
        if (slots.empty()) slots.assign(64, 0);
        size_t mask = slots.size() - 1;
        size_t i = static_cast<size_t>(hash) & mask;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            const Entry& other = entries[slots[i] - 1];
            if (other.hash == hash && other.size == size && SamePiece(slots[i] - 1, inPiece)) return false;
        }
        // A chain must be whole to be compared later.
        if (entries.size() >= capacity || (size > 1 && parent == NONE)) return true;
        if ((entries.size() + 1) * 2 > slots.size()) {
            Grow();
            mask = slots.size() - 1;
            i = static_cast<size_t>(hash) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
        }
        entry = static_cast<int>(entries.size());
        entries.push_back(Entry{hash, parent, cell, size, i});
        slots[i] = static_cast<std::uint32_t>(entries.size());
        return true;
    }

private:
    struct Entry {
        std::uint64_t hash;
        int parent;
        int cell;
        int size;
        size_t slot;
    };

    // Equal sizes and every stored cell in the piece: the same set of cells.
    template <typename InPiece>
    [[nodiscard]] bool SamePiece(std::uint32_t index, InPiece& inPiece) const {
        for (int at = static_cast<int>(index); at != NONE; at = entries[static_cast<size_t>(at)].parent)
            if (!inPiece(entries[static_cast<size_t>(at)].cell)) return false;
        return true;
    }

    // Re-inserting in the order of insertion keeps "newest last on its probe path".
    void Grow() {
        slots.assign(slots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (size_t k = 0; k < entries.size(); ++k) {
            size_t i = static_cast<size_t>(entries[k].hash) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = static_cast<std::uint32_t>(k + 1);
            entries[k].slot = i;
        }
    }

    std::vector<std::uint32_t> slots;  // entry index + 1; 0 is free
    std::vector<Entry> entries;
    size_t capacity;
};
