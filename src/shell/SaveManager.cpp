#include "shell/SaveManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/Clock.h"
#include "shell/Utilities.h"
#include "tables/BoundedJson.h"
#include "tables/Settings.h"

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
    const bool written = Utilities::WriteFileAtomically(GetSaveFilePath(saveable->SaveId()), text);
    if (!written && !writeFailureReported) {
        // Once: a full disk or a read-only folder fails every save alike.
        writeFailureReported = true;
        std::fprintf(stderr,
                     "save files: cannot write SaveFiles/%s.json; progress is kept for this run only\n",
                     saveable->SaveId().c_str());
    }
    return written;
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const ISaveable* saveable) {
    if (!saveable) return std::nullopt;
    return LoadSave(saveable->SaveId());
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const std::string& saveId) {
    // Read even when "LastLoginDateTime" is empty: preferences lost to a damaged store must not
    // cost the progress kept here (the next save would replace it with nothing).
    const auto path = GetSaveFilePath(saveId);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto text = Utilities::ReadWholeFile(path);
    if (!text) return std::nullopt;
    if (enableEncryption) *text = Utilities::EncryptDecrypt(*text, ScrambleKey());
    auto root = tables::ParseBoundedJson<nlohmann::ordered_json>(*text);
    if (root.is_discarded() || !root.is_object()) {
        Utilities::SetAside(path);
        return std::nullopt;
    }
    anyLoaded = true;
    return root;
}

bool SaveManager::HasSaveData(const std::string& saveId) const {
    std::error_code ec;
    return std::filesystem::exists(GetSaveFilePath(saveId), ec);
}

bool SaveManager::HasStoredSaves() const {
    if (anyLoaded) return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(SaveFolderPath(), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec)) return true;
    return false;
}

void SaveManager::KeepDamagedCopy(const std::string& saveId) {
    namespace fs = std::filesystem;
    const fs::path file = GetSaveFilePath(saveId);
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    for (int i = 0; i < 1000; ++i) {
        fs::path target = file;
        target += i == 0 ? std::string(".bad") : ".bad" + std::to_string(i);
        if (fs::exists(target, ec)) continue;
        fs::copy_file(file, target, ec);
        if (ec)
            std::fprintf(stderr, "save files: cannot keep a copy of damaged SaveFiles/%s.json\n",
                         saveId.c_str());
        return;
    }
}

void SaveManager::RemoveStaleTemporaries() {
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(SaveFolderPath(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".json.tmp") != std::string::npos) stale.push_back(it->path());
    }
    for (const auto& p : stale) std::filesystem::remove(p, ec);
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

std::int64_t SaveManager::NowTicks() const {
    if (engine::Clock* clock = ServiceRegistry::Clock()) return clock->UnscaledTimeTicks();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int SaveManager::ScrambleKey() const {
    return tables::Settings::Instance().GetInt(SCRAMBLE_KEY_SETTING, DEFAULT_SCRAMBLE_KEY);
}

void SaveManager::ScheduleNext() {
    if (saveInterval > 0)
        nextSaveTicks =
            NowTicks() + static_cast<std::int64_t>(std::min(static_cast<double>(saveInterval), 1e9) *
                                                   engine::Clock::TICKS_PER_SECOND);
    else
        nextSaveTicks.reset();
}

void SaveManager::Start() {
    ScheduleNext();
}

void SaveManager::Update() {
    if (saveInterval <= 0) return;
    if (!nextSaveTicks) ScheduleNext();
    if (NowTicks() >= *nextSaveTicks) Save();
}
