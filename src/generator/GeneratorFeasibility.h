#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Boards the generator can tell at once that it cannot fill: counts that no choice of piece sizes
// meets, and, when no piece may have more than two cells, too few pairs of neighbouring cells (a
// maximum matching over the cells; hexagon cells are not two-colourable, so it is a matching in a
// general graph). These are only necessary conditions for a fill, so a board they let through is
// left to the search exactly as before.
namespace GeneratorFeasibility {

// "2 to 4 cells", "3 cells", or "at least 1 cell" when there is no upper limit.
inline std::string SizesText(int minSize, int maxSize) {
    const auto cells = [](int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); };
    if (maxSize == INT_MAX) return "at least " + cells(minSize);
    if (minSize == maxSize) return cells(minSize);
    return std::to_string(minSize) + " to " + cells(maxSize);
}

// Why no cut of regions of these sizes into `pieces` pieces of minSize ... maxSize cells exists;
// none when the sizes allow one.
inline std::optional<std::string> CountProblem(const std::vector<int>& regionSizes, int pieces, int minSize,
                                               int maxSize) {
    if (minSize < 1 || maxSize < minSize) return std::nullopt;  // the search reports these itself
    long long fewest = 0;
    long long most = 0;
    for (int n : regionSizes) {
        // p pieces of minSize ... maxSize cells make n cells exactly when p*minSize <= n <= p*maxSize.
        const long long lo = (static_cast<long long>(n) + maxSize - 1) / maxSize;
        const long long hi = n / minSize;
        if (lo > hi)
            return "an area of " + std::to_string(n) + " cells cannot be cut into pieces of " +
                   SizesText(minSize, maxSize);
        fewest += lo;
        most += hi;
    }
    const std::string sizes = SizesText(minSize, maxSize);
    const std::string count = std::to_string(pieces) + (pieces == 1 ? " piece is" : " pieces are");
    if (pieces < fewest)
        return count + " too few: pieces of " + sizes + " need at least " + std::to_string(fewest);
    if (pieces > most)
        return count + " too many: pieces of " + sizes + " make at most " + std::to_string(most);
    return std::nullopt;
}

// A maximum matching of the graph (adjacency lists, symmetric): each vertex's partner, or -1. By
// Edmonds' blossom search from each vertex a greedy start left unmatched.
inline std::vector<int> MaximumMatchingOf(const std::vector<std::vector<int>>& graph) {
    const int n = static_cast<int>(graph.size());
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::vector<int> match(at(n), -1), parent(at(n), -1), base(at(n)), queue;
    std::vector<char> used(at(n)), inBlossom(at(n)), seen(at(n));
    auto commonBase = [&](int a, int b) {
        std::fill(seen.begin(), seen.end(), 0);
        for (;;) {
            a = base[at(a)];
            seen[at(a)] = 1;
            if (match[at(a)] == -1) break;
            a = parent[at(match[at(a)])];
        }
        for (;;) {
            b = base[at(b)];
            if (seen[at(b)]) return b;
            b = parent[at(match[at(b)])];
        }
    };
    auto markPath = [&](int v, int b, int child) {
        while (base[at(v)] != b) {
            inBlossom[at(base[at(v)])] = inBlossom[at(base[at(match[at(v)])])] = 1;
            parent[at(v)] = child;
            child = match[at(v)];
            v = parent[at(match[at(v)])];
        }
    };
    auto findPath = [&](int root) {
        std::fill(used.begin(), used.end(), 0);
        std::fill(parent.begin(), parent.end(), -1);
        for (int i = 0; i < n; ++i) base[at(i)] = i;
        used[at(root)] = 1;
        queue.assign(1, root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int v = queue[head];
            for (int to : graph[at(v)]) {
                if (base[at(v)] == base[at(to)] || match[at(v)] == to) continue;
                if (to == root || (match[at(to)] != -1 && parent[at(match[at(to)])] != -1)) {
                    const int b = commonBase(v, to);
                    std::fill(inBlossom.begin(), inBlossom.end(), 0);
                    markPath(v, b, to);
                    markPath(to, b, v);
                    for (int i = 0; i < n; ++i) {
                        if (!inBlossom[at(base[at(i)])]) continue;
                        base[at(i)] = b;
                        if (!used[at(i)]) {
                            used[at(i)] = 1;
                            queue.push_back(i);
                        }
                    }
                } else if (parent[at(to)] == -1) {
                    parent[at(to)] = v;
                    if (match[at(to)] == -1) return to;
                    used[at(match[at(to)])] = 1;
                    queue.push_back(match[at(to)]);
                }
            }
        }
        return -1;
    };
    for (int v = 0; v < n; ++v) {
        if (match[at(v)] != -1) continue;
        for (int to : graph[at(v)])
            if (match[at(to)] == -1 && to != v) {
                match[at(v)] = to;
                match[at(to)] = v;
                break;
            }
    }
    for (int v = 0; v < n; ++v) {
        if (match[at(v)] != -1) continue;
        // No augmenting path from v now means none later: v stays unmatched.
        int u = findPath(v);
        while (u != -1) {
            const int pv = parent[at(u)];
            const int next = match[at(pv)];
            match[at(u)] = pv;
            match[at(pv)] = u;
            u = next;
        }
    }
    return match;
}

inline int MaximumMatching(const std::vector<std::vector<int>>& graph) {
    const auto match = MaximumMatchingOf(graph);
    return static_cast<int>(std::count_if(match.begin(), match.end(), [](int m) { return m != -1; }) / 2);
}

// With pieces of at most two cells: k pieces on n cells need n - k pairs of neighbouring cells
// that share no cell. Why the graph has too few, or none.
inline std::optional<std::string> PairProblem(const std::vector<std::vector<int>>& graph, int pieces) {
    const int cells = static_cast<int>(graph.size());
    const int pairs = cells - pieces;
    if (pairs <= 0) return std::nullopt;
    const int most = MaximumMatching(graph);
    if (most >= pairs) return std::nullopt;
    return std::to_string(pieces) + " pieces of at most 2 cells on " + std::to_string(cells) + " cells need " +
           std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") + " of neighbouring cells, and the board has " +
           (most == 0 ? std::string("none") : "at most " + std::to_string(most));
}

}  // namespace GeneratorFeasibility
