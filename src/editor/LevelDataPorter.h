#pragma once

#include <string>
#include <vector>

// Turns old level files into one pack for the editor: each file is a comma list whose first three
// values are a header of the old format; the rest is a level text. The pack is "TestPack".
//
//   LevelDataPorter porter;
//   porter.levelFiles = {"7,3,3,2,2,2,3,1,3,4,4,4"};
//   porter.ConvertAll();  // {"packId":"TestPack","datas":["3,3,2,2,2,3,1,3,4,4,4"],"obstacleDatas":[]}
class LevelDataPorter {
public:
    static constexpr const char* PACK_ID = "TestPack";
    // The files' texts, in pack order.
    std::vector<std::string> levelFiles;

    // The pack as JSON with the members "packId", "datas" and "obstacleDatas" (empty), in that
    // order. Values are trimmed of spaces and line breaks; a file with nothing after its header
    // holds no level and is left out.
    [[nodiscard]] std::string ConvertAll() const;
};
