#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/ISaveable.h"
#include "shell/SingletonComponent.h"

// Writes one JSON file per persisting service under "<data folder>/SaveFiles": every saveInterval
// seconds, when the app is paused and when the service goes away. Files are replaced atomically,
// so a crash mid-write keeps the previous save. Nothing is read back until the app has completed
// a start once (the stored preference "LastLoginDateTime" is set). A file that cannot be parsed
// is set aside as "<name>.json.bad" and its service starts from its defaults.
class SaveManager : public SingletonComponent<SaveManager> {
public:
    static constexpr const char* LAST_LOGIN_PREF = "LastLoginDateTime";
    static constexpr const char* SCRAMBLE_KEY_SETTING = "save_scramble_key";
    static constexpr int DEFAULT_SCRAMBLE_KEY = 0x5A3C;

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
    void DeleteSave(ISaveable* saveable);
    void DeleteSaveFile(const std::string& saveId);
    void DeleteSaveData();
    [[nodiscard]] std::filesystem::path GetSaveFilePath(const std::string& saveId) const;
    [[nodiscard]] std::filesystem::path SaveFolderPath() const;
    [[nodiscard]] const std::vector<ISaveable*>& Saveables() const { return saveables; }

    void Start() override;
    void Update() override;
    void OnAppPause() override { Save(); }
    void OnDestroy() override { Save(); }

private:
    [[nodiscard]] std::chrono::system_clock::time_point Now() const;
    [[nodiscard]] int ScrambleKey() const;
    void ScheduleNext();

    std::vector<ISaveable*> saveables;
    std::optional<std::chrono::system_clock::time_point> nextSaveTime;
};
