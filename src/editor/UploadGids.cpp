/*
 * Chooses the gid for a level's place from two tables, the server's and the game's, plus a record
 * of the gids handed out so far. Each table is kept by gid, with a reverse index by place that is
 * rebuilt whenever the table changes. GidOf asks the server's index first, and checks every other
 * candidate with FreeFor before using it.
 */
#include "editor/UploadGids.h"

#include <algorithm>

#include "server/GameOptions.h"

namespace {

std::map<int, std::pair<int, int>> ByGid(const std::vector<GameTableData>& rows) {
    std::map<int, std::pair<int, int>> out;
    for (const auto& r : rows) out[r.gid] = {r.pid, r.lid};
    return out;
}

}  // namespace

std::map<UploadGids::Place, int> UploadGids::UniquePlaces(const std::map<int, Place>& byGid) {
    // A place held by two gids names neither: the game reads such a table the same way.
    std::map<Place, int> out;
    // Doubled places are erased after the loop; erasing them at once would let a third gid claim
    // the place.
    std::set<Place> doubled;
    for (const auto& [gid, place] : byGid)
        if (!out.emplace(place, gid).second) doubled.insert(place);
    for (const auto& place : doubled) out.erase(place);
    return out;
}

void UploadGids::SetServerRows(const std::vector<GameTableData>& rows) {
    serverPlaces = ByGid(rows);
    serverByPlace = UniquePlaces(serverPlaces);
}

void UploadGids::SetGameRows(const std::vector<GameTableData>& rows) {
    gamePlaces = ByGid(rows);
    gameByPlace = UniquePlaces(gamePlaces);
}

void UploadGids::MarkOnServer(int gid, int pid, int lid) {
    serverPlaces[gid] = {pid, lid};
    // Rebuilt whole, since moving one gid can create a doubled place or resolve one.
    serverByPlace = UniquePlaces(serverPlaces);
}

std::vector<int> UploadGids::ServerGids() const {
    std::vector<int> out;
    for (const auto& [gid, place] : serverPlaces) out.push_back(gid);
    return out;
}

bool UploadGids::FreeFor(int gid, Place place) const {
    if (gid < 1) return false;
    for (const auto* table : {&serverPlaces, &gamePlaces}) {
        auto it = table->find(gid);
        if (it != table->end() && it->second != place) return false;
    }
    // The record is keyed by place, so finding a gid's holder takes a search.
    auto it = std::find_if(given.begin(), given.end(), [gid](const auto& g) { return g.second == gid; });
    return it == given.end() || it->first == place;
}

int UploadGids::GidOf(int pid, int lid) {
    const Place place{pid, lid};
    if (auto it = serverByPlace.find(place); it != serverByPlace.end()) return it->second;
    // Checked again because server rows read since then may have put this gid elsewhere.
    if (auto it = given.find(place); it != given.end() && FreeFor(it->second, place)) return it->second;
    if (auto it = gameByPlace.find(place); it != gameByPlace.end() && FreeFor(it->second, place)) return it->second;
    // With 60 levels per pack, level 5 of pack 3 gets 2 * 60 + 5 = 125.
    const int usual = (pid - 1) * GameOptions::LEVELS_PER_PACK + lid;
    int gid = usual;
    if (!FreeFor(gid, place)) {
        int highest = 0;
        for (const auto* table : {&serverPlaces, &gamePlaces})
            if (!table->empty()) highest = std::max(highest, table->rbegin()->first);
        // This set also remembers gids a place has since swapped for another, which the record by
        // place no longer shows.
        if (!givenGids.empty()) highest = std::max(highest, *givenGids.rbegin());
        gid = highest + 1;
    }
    given[place] = gid;
    givenGids.insert(gid);
    return gid;
}
