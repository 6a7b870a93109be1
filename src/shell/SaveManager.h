#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DataFolderGenerations.h"
#include "shell/ISaveable.h"
#include "shell/SingletonComponent.h"

// Writes one JSON file per persisting service under "<data folder>/SaveFiles": every saveInterval
// seconds of running time (a monotonic clock, so setting the wall clock back changes nothing),
// when the app is paused and when the service goes away. Files are replaced atomically, so a
// crash mid-write keeps the previous save; temporary files left by a killed write are removed
// when the service starts.
//
// Every file is kept in two generations ("<name>.json" and "<name>.json.prev", each with its
// digest): a newest copy found damaged, missing, over the size bound or of the wrong kind is set
// aside as "<name>.json.bad" and the previous copy is taken; only when both are lost does the
// service start from its defaults. Save files are read whether or not the preferences survived:
// an empty "LastLoginDateTime" next to a readable save is a player whose preferences were lost,
// not a new player. A service that finds parts of its file damaged keeps a copy
// (KeepDamagedCopy) before the next save replaces it. A folder that cannot be written is said
// once on stderr; play goes on with the progress kept in memory.
//
// The preferences' rows (coins, items, the purchase ledger, claims, the subscription) are copied
// into "prefs_copy.json" at each save; a start whose preferences store holds nothing while that
// copy exists (the store was damaged, emptied or removed) writes them back. What a start
// restored or set aside is told to the player once, in a message popup over the first screen.
class SaveManager : public SingletonComponent<SaveManager> {
public:
    static constexpr const char* LAST_LOGIN_PREF = "LastLoginDateTime";
    static constexpr const char* SCRAMBLE_KEY_SETTING = "save_scramble_key";
    static constexpr int DEFAULT_SCRAMBLE_KEY = 0x5A3C;
    static constexpr const char* PREFS_COPY_ID = "prefs_copy";
    // Larger values (the stored tables) are fetched again, not copied.
    static constexpr std::size_t PREFS_COPY_MAX_VALUE_BYTES = 32 * 1024;

    float saveInterval = 10.0f;
    bool enableEncryption = false;
    // Set by DeleteSaveData: nothing more is written in this run.
    bool haveDeletedData = false;

    void Register(ISaveable* saveable);
    // Saves it once more, then forgets it.
    void Unregister(ISaveable* saveable);
    // Forgets it without saving (its owner is going away).
    void Forget(ISaveable* saveable);
    void Save();
    // Answers false when the file could not be written (the old file is then kept).
    bool Save(ISaveable* saveable);
    [[nodiscard]] std::optional<nlohmann::ordered_json> LoadSave(const ISaveable* saveable);
    [[nodiscard]] std::optional<nlohmann::ordered_json> LoadSave(const std::string& saveId);
    [[nodiscard]] bool HasSaveData(const std::string& saveId) const;
    // Some save file was read in this run, or one is there to be read.
    [[nodiscard]] bool HasStoredSaves() const;
    // Copies the file as "<name>.json.bad" (or .bad1, ...) so a damaged part can still be looked
    // at after the next save.
    void KeepDamagedCopy(const std::string& saveId);
    // Removes "*.json.tmp*" files of writes that never finished.
    void RemoveStaleTemporaries();
    void DeleteSave(ISaveable* saveable);
    void DeleteSaveFile(const std::string& saveId);
    void DeleteSaveData();
    [[nodiscard]] std::filesystem::path GetSaveFilePath(const std::string& saveId) const;
    [[nodiscard]] std::filesystem::path SaveFolderPath() const;
    [[nodiscard]] const std::vector<ISaveable*>& Saveables() const { return saveables; }
    // The message shown to the player this run about restored or set-aside files (empty: none).
    [[nodiscard]] const std::string& ShownNotice() const { return shownNotice; }

    void OnInitialize() override;
    void Start() override;
    void Update() override;
    void OnAppPause() override { Save(); }
    void OnDestroy() override { Save(); }

private:
    // Running time in microseconds: the engine clock's unscaled time (virtual in tests).
    [[nodiscard]] std::int64_t NowTicks() const;
    [[nodiscard]] int ScrambleKey() const;
    void ScheduleNext();
    [[nodiscard]] engine::JsonGenerations Generations(const std::string& saveId) const;
    bool WriteSaveFile(const std::string& saveId, const std::string& text);
    void SavePrefsCopy();
    void RebuildPrefs();
    void TellPlayer();

    std::vector<ISaveable*> saveables;
    std::string shownNotice;
    std::optional<std::int64_t> nextSaveTicks;
    bool anyLoaded = false;
    bool writeFailureReported = false;
};
