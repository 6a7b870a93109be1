#include "shell/SaveManager.h"

#include <algorithm>

#include "engine/Clock.h"
#include "engine/Prefs.h"
#include "platform/Settings.h"
#include "shell/Utilities.h"

void SaveManager::Register(ISaveable* saveable) {
    if (!saveable) return;
    if (std::find(saveables.begin(), saveables.end(), saveable) == saveables.end())
        saveables.push_back(saveable);
}

void SaveManager::Unregister(ISaveable* saveable) {
    if (std::find(saveables.begin(), saveables.end(), saveable) == saveables.end()) return;
    Save(saveable);
    Forget(saveable);
}

void SaveManager::Forget(ISaveable* saveable) {
    std::erase(saveables, saveable);
}

void SaveManager::Save() {
    if (haveDeletedData) return;
    // A copy: a service may unregister itself while being saved.
    const std::vector<ISaveable*> all = saveables;
    for (ISaveable* s : all) Save(s);
    ScheduleNext();
}

bool SaveManager::Save(ISaveable* saveable) {
    if (!saveable || haveDeletedData || !saveable->ShouldSave()) return true;
    std::error_code ec;
    std::filesystem::create_directories(SaveFolderPath(), ec);
    std::string text = Utilities::ConvertToJsonString(saveable->Save(), false);
    if (enableEncryption) text = Utilities::EncryptDecrypt(text, ScrambleKey());
    return Utilities::WriteFileAtomically(GetSaveFilePath(saveable->SaveId()), text);
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const ISaveable* saveable) {
    if (!saveable) return std::nullopt;
    return LoadSave(saveable->SaveId());
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const std::string& saveId) {
    // Before the first completed start nothing stored is trusted, even if a file is there.
    engine::Prefs* prefs = ServiceRegistry::Prefs();
    if (!prefs || prefs->GetString(LAST_LOGIN_PREF).empty()) return std::nullopt;
    const auto path = GetSaveFilePath(saveId);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto text = Utilities::ReadWholeFile(path);
    if (!text) return std::nullopt;
    if (enableEncryption) *text = Utilities::EncryptDecrypt(*text, ScrambleKey());
    auto root = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Utilities::SetAside(path);
        return std::nullopt;
    }
    return root;
}

bool SaveManager::HasSaveData(const std::string& saveId) const {
    std::error_code ec;
    return std::filesystem::exists(GetSaveFilePath(saveId), ec);
}

void SaveManager::DeleteSave(ISaveable* saveable) {
    if (!saveable) return;
    DeleteSaveFile(saveable->SaveId());
    Forget(saveable);
}

void SaveManager::DeleteSaveFile(const std::string& saveId) {
    std::error_code ec;
    std::filesystem::remove(GetSaveFilePath(saveId), ec);
}

void SaveManager::DeleteSaveData() {
    std::error_code ec;
    std::filesystem::remove_all(SaveFolderPath(), ec);
    haveDeletedData = true;
}

std::filesystem::path SaveManager::GetSaveFilePath(const std::string& saveId) const {
    return SaveFolderPath() / (saveId + ".json");
}

std::filesystem::path SaveManager::SaveFolderPath() const {
    return ServiceRegistry::DataFolder() / "SaveFiles";
}

std::chrono::system_clock::time_point SaveManager::Now() const {
    if (engine::Clock* clock = ServiceRegistry::Clock()) return clock->UtcNow();
    return std::chrono::system_clock::now();
}

int SaveManager::ScrambleKey() const {
    return platform::Settings::Instance().GetInt(SCRAMBLE_KEY_SETTING, DEFAULT_SCRAMBLE_KEY);
}

void SaveManager::ScheduleNext() {
    if (saveInterval > 0)
        nextSaveTime = Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(saveInterval));
    else
        nextSaveTime.reset();
}

void SaveManager::Start() {
    ScheduleNext();
}

void SaveManager::Update() {
    if (saveInterval <= 0) return;
    if (!nextSaveTime) ScheduleNext();
    if (Now() >= *nextSaveTime) Save();
}
