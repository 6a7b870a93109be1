// specpack: builds the packaged spec resources from the plain content tables.
//
//   specpack --tables DIR --levels DIR --settings FILE --out DIR
//       DIR/<table>.json for bundle, lang, option, pack, shop and quest (JSON arrays of rows),
//       versions.json (optional: table_name, table_version, m_date per table), and the level rows
//       of every *.json under the levels folder, become LocalSpec.txt and TableVersions.txt,
//       enciphered with the settings' cipher key.
//   specpack --show FILE [--settings FILE]
//       prints the deciphered JSON of a packaged or stored spec file.

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/ServerProtocolEncryption.h"
#include "tables/GameSpec.h"
#include "tables/Settings.h"

namespace fs = std::filesystem;

namespace {

// Packs the content tables into two enciphered text files, or deciphers one such file for reading.
// Pack gathers table rows and levels into one GameSpec, reads the versions and checks that packs
// and bundles agree, and only then writes, so a content failure leaves earlier output untouched.
// The helpers report trouble by throwing Failure, which main turns into a message and exit code 1.
// Both directions take their key from KeyFrom, so showing a file needs the same key it was packed
// with.
constexpr std::array<const char*, 7> kTableNames = {"bundle", "game", "lang", "option",
                                                    "pack",   "shop", "quest"};

// Does not derive from std::exception, so it has to be caught by its own type, as main does.
struct Failure {
    std::string message;
};

// Serves both the JSON tables and the enciphered file that Show reads, so both pass through the
// same text decoding.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure{"cannot read " + file.string()};
    std::stringstream s;
    s << in.rdbuf();
    return SpecText::DecodeFileText(s.str());
}

// Parsing with exceptions turned off gives a discarded value on bad input, which lets the failure
// name the file.
SpecJson ReadJson(const fs::path& file) {
    auto text = ReadFile(file);
    auto doc = SpecJson::parse(text, nullptr, false);
    if (doc.is_discarded()) throw Failure{file.string() + " is not JSON"};
    return doc;
}

// Checks the shape of the rows only, not their fields; an empty array passes.
SpecJson ReadRows(const fs::path& file) {
    auto doc = ReadJson(file);
    if (!doc.is_array()) throw Failure{file.string() + " must hold a JSON array of rows"};
    for (const auto& row : doc)
        if (!row.is_object()) throw Failure{file.string() + " holds a row that is not an object"};
    return doc;
}

// Level files hold game-table rows, either as an array or inside "loadGame" (the pack-file form).
std::vector<GameTableData> ReadLevels(const fs::path& folder) {
    std::vector<fs::path> files;
    // A missing folder gives no levels rather than a failure, and subfolders are not entered.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory iteration has no set order; sorting makes the same files load in the same sequence
    // on every machine.
    std::sort(files.begin(), files.end());
    std::vector<GameTableData> rows;
    for (const auto& file : files) {
        auto doc = ReadJson(file);
        // The JSON assignment takes its operand by value, so the inner array is copied before the
        // object holding it is replaced.
        if (doc.is_object() && doc.contains("loadGame")) doc = doc["loadGame"];
        if (!doc.is_array()) throw Failure{file.string() + " must hold level rows"};
        for (const auto& element : doc) {
            if (!element.is_object() || !element.contains("pid") || !element.contains("map_data"))
                throw Failure{file.string() + " holds a level row without pid or map_data"};
            GameTableData row;
            from_json(element, row);
            rows.push_back(std::move(row));
        }
    }
    // One game table ordered by global id, whatever the file layout.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.gid < b.gid; });
    // After the sort equal ids are neighbours, so one pass finds them even across files: 1, 2, 2
    // fails at index 2, while gaps such as 1, 3 are accepted.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].gid == rows[i - 1].gid)
            throw Failure{"two level rows share gid " + std::to_string(rows[i].gid)};
    return rows;
}

PacketSpecDataVersion ReadVersions(const fs::path& file) {
    std::map<std::string, PacketDataTableVersion> given;
    if (fs::exists(file)) {
        for (const auto& element : ReadRows(file)) {
            PacketDataTableVersion v;
            from_json(element, v);
            if (!GameSpec::IsTableName(v.table_name))
                throw Failure{"unknown table " + v.table_name + " in " + file.string()};
            // A table listed twice keeps its last row.
            given[v.table_name] = v;
        }
    }
    // One entry per table, always in the same order, so that positions match the device copy.
    PacketSpecDataVersion out;
    int seq = 0;
    for (const char* name : kTableNames) {
        PacketDataTableVersion v;
        if (auto it = given.find(name); it != given.end()) v = it->second;
        v.table_name = name;
        // Versions start at 1; zero or a negative number from the file is raised to that.
        if (v.table_version <= 0) v.table_version = 1;
        // Replaces any number read from the file with the place in kTableNames, counted from 1:
        // bundle is 1, game 2 and quest 7. Reordering that list therefore changes the output.
        v.seq = ++seq;
        out.spec_data_version.push_back(v);
    }
    return out;
}

// Enciphers before opening the file, since opening truncates it: a bad key must not empty an
// existing one.
void WriteEnciphered(const fs::path& file, const std::string& json, const std::string& key) {
    auto text = ServerProtocolEncryption::Encrypt(json, key);
    if (!text) throw Failure{"the cipher key must be 24 characters"};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << *text << "\n";
    // A stream that failed to open ignores the writes and stays failed, so this one test covers
    // the opening too.
    if (!out) throw Failure{"cannot write " + file.string()};
}

std::string KeyFrom(const std::map<std::string, std::string>& args) {
    tables::Settings settings;
    // A settings file that was named but cannot be loaded is a failure, so the default key does
    // not silently take its place.
    if (auto it = args.find("--settings"); it != args.end() && !settings.LoadFile(it->second))
        throw Failure{"cannot read settings " + it->second};
    return settings.Get("spec_cipher_key", std::string(ServerProtocolEncryption::DEFAULT_KEY));
}

int Pack(const std::map<std::string, std::string>& args) {
    for (const char* required : {"--tables", "--levels", "--out"})
        if (!args.count(required)) throw Failure{std::string("missing ") + required};
    fs::path tables = args.at("--tables");
    fs::path out = args.at("--out");
    GameSpec spec;
    for (const char* name : kTableNames) {
        // The game rows come from the levels folder instead of a table file; the name stays in the
        // list because the table still needs a version entry.
        if (std::string(name) == "game") continue;
        spec.SetSpecByKey(name, ReadRows(tables / (std::string(name) + ".json")));
    }
    spec.spec_game = ReadLevels(args.at("--levels"));
    auto versions = ReadVersions(tables / "versions.json");

    // Content mismatches the game would show as empty or unreachable packs.
    std::set<int> bundleIds, packIds, levelPacks;
    for (const auto& b : spec.spec_bundle) bundleIds.insert(b.bid);
    for (const auto& p : spec.spec_pack) {
        packIds.insert(p.pid);
        // An unknown bundle stops the build, whereas the level mismatches below only warn and the
        // files are still written.
        if (!bundleIds.count(p.bid))
            throw Failure{"pack " + std::to_string(p.pid) + " names unknown bundle " + std::to_string(p.bid)};
    }
    for (const auto& row : spec.spec_game) {
        levelPacks.insert(row.pid);
        if (!packIds.count(row.pid))
            std::cerr << "specpack: warning: level " << row.gid << " belongs to pack " << row.pid
                      << ", which the pack table lacks\n";
    }
    // Both sets hold each id once, so a pack is reported at most once, in ascending order of pid.
    for (int pid : packIds)
        if (!levelPacks.count(pid)) std::cerr << "specpack: warning: pack " << pid << " has no levels\n";

    auto key = KeyFrom(args);
    fs::create_directories(out);
    WriteEnciphered(out / "LocalSpec.txt", spec.ToJsonText(), key);
    WriteEnciphered(out / "TableVersions.txt", versions.ToJsonText(), key);
    std::cout << "specpack: " << spec.spec_game.size() << " levels, " << spec.spec_pack.size() << " packs, "
              << spec.spec_lang.size() << " texts\n";
    return 0;
}

// Expects --show to be present, which main has checked; `at` would throw otherwise.
int Show(const std::map<std::string, std::string>& args) {
    auto plain = ServerProtocolEncryption::Decrypt(ReadFile(args.at("--show")), KeyFrom(args));
    if (!plain) throw Failure{"cannot decipher " + args.at("--show")};
    auto doc = SpecJson::parse(*plain, nullptr, false);
    // Deciphered text that is not JSON is printed as it stands, so it can still be inspected.
    std::cout << (doc.is_discarded() ? *plain : doc.dump(2)) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Arguments are read as pairs of flag and value. With the program name in front, complete
    // pairs make argc odd (`--show FILE` gives 3), so an even count means a flag lacks its value.
    // A bare call has argc 1 and ends in Pack's "missing --tables".
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (argc % 2 == 0) {
        std::cerr << "usage: specpack --tables DIR --levels DIR --settings FILE --out DIR\n"
                     "       specpack --show FILE [--settings FILE]\n";
        return 2;
    }
    try {
        return args.count("--show") ? Show(args) : Pack(args);
    } catch (const Failure& f) {
        std::cerr << "specpack: " << f.message << "\n";
        return 1;
    }
}
