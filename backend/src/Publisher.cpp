/*
 * Turns a content folder into the list of tables to store. The version list is settled first,
 * because it decides both the order in which tables are read and the starting version each one
 * carries. Every table file is then read whole, parsed under a nesting limit, checked for shape
 * and passed through a GameSpec. Any problem ends the load with an exception, so a caller gets
 * either the full list or nothing.
 */
#include "Publisher.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tables/BoundedJson.h"

namespace backend {

namespace {

SpecJson ReadJsonFile(const std::filesystem::path& file, const std::string& shownName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(shownName + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    auto j = tables::ParseBoundedJson<SpecJson>(text.str(), tables::JSON_DEPTH_DEFAULT);
    // The parser signals bad input with a discarded value, which is turned here into an exception
    // that names the file.
    if (j.is_discarded()) throw std::runtime_error(shownName + ": not valid JSON, or nested too deep");
    return j;
}

}  // namespace

std::vector<PublishedTable> LoadContent(const std::filesystem::path& folder) {
    // The wire order of the version list, which is also the order tables are first entered in.
    std::vector<std::pair<std::string, int>> order = {{"bundle", 1}, {"game", 1}, {"lang", 1}, {"option", 1},
                                                      {"pack", 1},   {"shop", 1}, {"quest", 1}};
    // The version file is optional: without it the tables keep the built-in order and start at
    // version 1.
    auto versionsFile = folder / "tables" / "versions.json";
    if (std::filesystem::exists(versionsFile)) {
        auto versions = ReadJsonFile(versionsFile, "tables/versions.json");
        if (!versions.is_array()) throw std::runtime_error("tables/versions.json: not an array");
        std::vector<std::pair<std::string, int>> listed;
        for (const auto& v : versions) {
            PacketDataTableVersion entry;
            if (v.is_object()) from_json(v, entry);
            if (!GameSpec::IsTableName(entry.table_name))
                throw std::runtime_error("tables/versions.json: unknown table \"" + entry.table_name + "\"");
            // Versions below 1 are raised to 1, so 0 or -3 is entered as 1 while 4 stays 4.
            listed.emplace_back(entry.table_name, std::max(1, entry.table_version));
        }
        // Tables the file leaves out follow the listed ones in built-in order. If it names only
        // "shop" at 3, the result is shop 3, then bundle 1, game 1, lang 1 and so on.
        for (const auto& [name, v] : order) {
            bool found = false;
            for (const auto& l : listed) found = found || l.first == name;
            if (!found) listed.emplace_back(name, v);
        }
        order = std::move(listed);
    }

    std::vector<PublishedTable> out;
    for (const auto& [name, initial] : order) {
        std::string shown = name == "game" ? "levels/levels.json" : "tables/" + name + ".json";
        auto rows = ReadJsonFile(folder / shown, shown);
        if (!rows.is_array()) throw std::runtime_error(shown + ": not an array of rows");
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].is_object())
                throw std::runtime_error(shown + ": row " + std::to_string(i + 1) + " is not an object");
        GameSpec spec;
        // Setting the rows and reading them back is the step that puts them into the form the game
        // reads; a fresh spec per table keeps one table's rows apart from the next.
        spec.SetSpecByKey(name, rows);
        out.push_back({name, *spec.GetSpecByKey(name), initial});
    }
    return out;
}

}  // namespace backend
