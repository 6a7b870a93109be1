#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tables/GameSpec.h"

// The gids under which the editor uploads levels. A level the server holds keeps the server's gid
// (and is sent as an update); a level it does not hold gets the game table's gid for its pack and
// position, or (pid - 1) x 60 + lid, when no other level holds that gid, and otherwise the next gid
// no known level holds, so that a new level can never overwrite another pack's level.
class UploadGids {
public:
    // The server's game table as last read (replaces what was known of it).
    void SetServerRows(const std::vector<GameTableData>& rows);
    // The game's own table (the spec tables the editor started with).
    void SetGameRows(const std::vector<GameTableData>& rows);
    // An accepted upload: the server holds that gid at that place now.
    void MarkOnServer(int gid, int pid, int lid);

    [[nodiscard]] int GidOf(int pid, int lid);
    [[nodiscard]] bool OnServer(int gid) const { return serverPlaces.count(gid) != 0; }
    [[nodiscard]] std::vector<int> ServerGids() const;

private:
    using Place = std::pair<int, int>;  // (pid, lid)
    // Whether gid is free for a level at place: nobody holds it, or that level itself does.
    [[nodiscard]] bool FreeFor(int gid, Place place) const;
    [[nodiscard]] static std::map<Place, int> UniquePlaces(const std::map<int, Place>& byGid);

    std::map<int, Place> serverPlaces;  // gid -> place, as the server holds them
    std::map<int, Place> gamePlaces;    // gid -> place, in the game's table
    std::map<Place, int> serverByPlace, gameByPlace;
    std::map<Place, int> given;  // gids handed to places neither table holds
    std::set<int> givenGids;
};
