#pragma once

#include <cstdint>
#include <vector>

// Board states the search has already found to have no partition: the set of cells still
// empty (as two independent 64-bit hashes, so a false match is out of the question in practice)
// and the number of pieces placed. The same empty cells with the same number of pieces left can
// be reached by placing different pieces; the second time there is nothing to search.
//
// At most `capacity` states are kept; past that, new ones are not remembered (which costs time,
// never a result).
class GeneratorFailedStates {
public:
    static constexpr size_t DEFAULT_CAPACITY = size_t{1} << 18;

    explicit GeneratorFailedStates(size_t maxStates = DEFAULT_CAPACITY) : capacity(maxStates) {}

    [[nodiscard]] bool Contains(std::uint64_t first, std::uint64_t second, int pieces) const {
        if (slots.empty()) return false;
        const Key key = MakeKey(first, second, pieces);
        const size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(key.a) & mask; slots[i].b != 0; i = (i + 1) & mask)
            if (slots[i].a == key.a && slots[i].b == key.b) return true;
        return false;
    }

    void Insert(std::uint64_t first, std::uint64_t second, int pieces) {
        if (count >= capacity) return;
        if (slots.empty()) slots.assign(1024, Key{});
        if ((count + 1) * 2 > slots.size()) Grow();
        Place(MakeKey(first, second, pieces));
        ++count;
    }

    [[nodiscard]] size_t Size() const { return count; }

private:
    struct Key {
        std::uint64_t a = 0;
        std::uint64_t b = 0;  // never 0 for a stored key: 0 marks a free slot
    };

    static Key MakeKey(std::uint64_t first, std::uint64_t second, int pieces) {
        const auto p = static_cast<std::uint64_t>(static_cast<std::uint32_t>(pieces));
        return Key{first ^ (p * 0x9e3779b97f4a7c15ULL), (second + p) | 1};
    }

    void Place(const Key& key) {
        const size_t mask = slots.size() - 1;
        size_t i = static_cast<size_t>(key.a) & mask;
        while (slots[i].b != 0) {
            if (slots[i].a == key.a && slots[i].b == key.b) {
                --count;  // already there
                return;
            }
            i = (i + 1) & mask;
        }
        slots[i] = key;
    }

    void Grow() {
        std::vector<Key> old(slots.size() * 2);
        old.swap(slots);
        for (const Key& key : old)
            if (key.b != 0) {
                const size_t mask = slots.size() - 1;
                size_t i = static_cast<size_t>(key.a) & mask;
                while (slots[i].b != 0) i = (i + 1) & mask;
                slots[i] = key;
            }
    }

    std::vector<Key> slots;
    size_t count = 0;
    size_t capacity;
};
