/*
 * Writes the registered saveables to one JSON file each in the SaveFiles folder, at a set interval
 * and when asked, and reads them back. Both directions go through Generations, so path, size limit
 * and scrambling match. Each full save also stores a copy of the two preference stores;
 * OnInitialize uses it to refill them when the preferences started empty, and leaves a notice that
 * TellPlayer shows once a screen is up. DeleteSaveData removes the folder and turns saving off.
 */
#include "shell/SaveManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/DataFolderFile.h"
#include "engine/DataFolderNotices.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"
#include "shell/Utilities.h"
#include "tables/Settings.h"

// The list holds plain pointers and does not own them, so a saveable has to leave through
// Unregister, Forget or DeleteSave before it is destroyed. Null and a second registration are
// ignored.
void SaveManager::Register(ISaveable* saveable) {
    if (!saveable) return;
    if (std::find(saveables.begin(), saveables.end(), saveable) == saveables.end())
        saveables.push_back(saveable);
}

// Saves one last time, so the saveable must still be able to give its data here. One that is not
// on the list, as after DeleteSave, is not saved, and its deleted file does not come back.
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
    SavePrefsCopy();
    // A full save, timed or asked for, starts the interval afresh.
    ScheduleNext();
}

engine::JsonGenerations SaveManager::Generations(const std::string& saveId) const {
    engine::JsonGenerations::Options o;
    o.file = GetSaveFilePath(saveId);
    o.dataFolder = ServiceRegistry::DataFolder();
    o.maxBytes = Utilities::MaxFileBytes();
    if (enableEncryption) {
        const int key = ScrambleKey();
        o.transform = [key](const std::string& text) { return Utilities::EncryptDecrypt(text, key); };
    }
    return engine::JsonGenerations(std::move(o));
}

bool SaveManager::WriteSaveFile(const std::string& saveId, const std::string& text) {
    std::error_code ec;
    // A folder that cannot be made shows up as a failed write just below, so the error code is not
    // looked at.
    std::filesystem::create_directories(SaveFolderPath(), ec);
    const bool written = Generations(saveId).Write(text);
    if (!written && !writeFailureReported) {
        // Once: a full disk or a read-only folder fails every save alike.
        writeFailureReported = true;
        std::fprintf(stderr,
                     "save files: cannot write SaveFiles/%s.json; progress is kept for this run only\n",
                     saveId.c_str());
    }
    return written;
}

bool SaveManager::Save(ISaveable* saveable) {
    // True here means nothing had to be written; false is kept for a write that failed.
    if (!saveable || haveDeletedData || !saveable->ShouldSave()) return true;
    return WriteSaveFile(saveable->SaveId(), Utilities::ConvertToJsonString(saveable->Save(), false));
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const ISaveable* saveable) {
    if (!saveable) return std::nullopt;
    return LoadSave(saveable->SaveId());
}

std::optional<nlohmann::ordered_json> SaveManager::LoadSave(const std::string& saveId) {
    // Read even when "LastLoginDateTime" is empty: preferences lost to a damaged store must not
    // cost the progress kept here (the next save would replace it with nothing).
    auto loaded = Generations(saveId).Load();
    if (!loaded) return std::nullopt;
    anyLoaded = true;
    return std::move(loaded->root);
}

bool SaveManager::HasSaveData(const std::string& saveId) const {
    std::error_code ec;
    const auto file = GetSaveFilePath(saveId);
    return std::filesystem::exists(file, ec) || std::filesystem::exists(Generations(saveId).Previous(), ec);
}

bool SaveManager::HasStoredSaves() const {
    if (anyLoaded) return true;
    std::error_code ec;
    // Previous generations count too, so a folder with only a .json.prev left still has saves. So
    // does the preferences' copy, which lies in the same folder.
    for (std::filesystem::directory_iterator it(SaveFolderPath(), ec), end; !ec && it != end;
         it.increment(ec))
        if (const auto name = it->path().filename().string();
            name.ends_with(".json") || name.ends_with(".json.prev"))
            return true;
    return false;
}

// Copies the file under the first free name and leaves the original in place: x.json.bad, then
// x.json.bad1, up to x.json.bad999. Older copies are not overwritten; with all 1000 names taken,
// no copy is made.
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
        if (name.find(".json.tmp") != std::string::npos || name.find(".json.prev.tmp") != std::string::npos)
            stale.push_back(it->path());
    }
    // Removed only after the scan, since changing a folder while iterating over it leaves open
    // what the iterator still reports.
    for (const auto& p : stale) std::filesystem::remove(p, ec);
}

void SaveManager::DeleteSave(ISaveable* saveable) {
    if (!saveable) return;
    DeleteSaveFile(saveable->SaveId());
    // Forgotten without a save, or the next full save would write the file again.
    Forget(saveable);
}

void SaveManager::DeleteSaveFile(const std::string& saveId) {
    Generations(saveId).Remove();
}

void SaveManager::DeleteSaveData() {
    std::error_code ec;
    std::filesystem::remove_all(SaveFolderPath(), ec);
    // Stops the saveables still registered from writing the deleted progress back.
    haveDeletedData = true;
}

std::filesystem::path SaveManager::GetSaveFilePath(const std::string& saveId) const {
    return SaveFolderPath() / (saveId + ".json");
}

std::filesystem::path SaveManager::SaveFolderPath() const {
    return ServiceRegistry::DataFolder() / "SaveFiles";
}

std::int64_t SaveManager::NowTicks() const {
    // Unscaled time, so saves go on while the game is slowed or paused.
    if (engine::Clock* clock = ServiceRegistry::Clock()) return clock->UnscaledTimeTicks();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int SaveManager::ScrambleKey() const {
    return tables::Settings::Instance().GetInt(SCRAMBLE_KEY_SETTING, DEFAULT_SCRAMBLE_KEY);
}

void SaveManager::ScheduleNext() {
    // The cap of 1e9 seconds keeps a huge interval from growing past what a 64-bit tick count can
    // hold. Zero or less means no timed save.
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

void SaveManager::OnInitialize() {
    RemoveStaleTemporaries();
    RebuildPrefs();
}

// --- the preferences' copy ----------------------------------------------------------------------

void SaveManager::SavePrefsCopy() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    for (engine::Prefs* prefs : {static_cast<engine::Prefs*>(&app->GetPrefs()),
                                 static_cast<engine::Prefs*>(&app->GetObscuredPrefs())}) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::object();
        for (const auto& [k, v] : prefs->StoredRows(PREFS_COPY_MAX_VALUE_BYTES)) rows[k] = v;
        // RebuildPrefs looks for these two names, so they must change together.
        copy[prefs == &app->GetPrefs() ? "prefs" : "obscured"] = std::move(rows);
    }
    (void)WriteSaveFile(PREFS_COPY_ID, Utilities::ConvertToJsonString(copy, false));
}

// Runs only when the preferences started empty, so values already there are not replaced by older
// ones from the copy.
void SaveManager::RebuildPrefs() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app || !app->GetPrefs().StartedEmpty()) return;
    // Only a player who has played has a copy: a new one starts empty, as it should.
    if (!HasSaveData(PREFS_COPY_ID)) return;
    auto copy = Generations(PREFS_COPY_ID).Load();
    if (!copy) return;
    auto rowsOf = [&](const char* member) {
        engine::Prefs::Rows rows;
        // A missing or malformed member gives no rows, and a value that is not a string is
        // skipped, so a partly damaged copy still restores the rest.
        if (auto it = copy->root.find(member); it != copy->root.end() && it->is_object())
            for (const auto& [k, v] : it->items())
                if (v.is_string()) rows[k] = v.get<std::string>();
        return rows;
    };
    engine::Prefs& plain = app->GetPrefs();
    if (plain.FoundWithoutRows()) {
        // Kept like any damaged store, for whoever wants to look at it.
        std::error_code ec;
        // Copied before the restore below, which may write over the file.
        std::filesystem::copy_file(plain.File(), engine::DataFolderFile::AsideName(plain.File()), ec);
    }
    plain.RestoreStoredRows(rowsOf("prefs"));
    app->GetObscuredPrefs().RestoreStoredRows(rowsOf("obscured"));
    const std::time_t now = std::time(nullptr);
    std::fprintf(stderr,
                 "preferences: %s held none of the player's values; coins, items and claims restored from "
                 "the save files' copy of %s\n",
                 plain.File().filename().string().c_str(),
                 engine::RestoreNotices::TimeText(copy->written, now).c_str());
    engine::RestoreNotices::Add(ServiceRegistry::DataFolder(),
                                {plain.File().filename().string(), copy->written});
}

// --- telling the player ---------------------------------------------------------------------------

void SaveManager::TellPlayer() {
    auto* screens = ServiceRegistry::Get<ScreenManager>();
    auto* popups = ServiceRegistry::Get<Plover::PopupManager>();
    // Once the game shows a screen, so the message sits over what the player sees; a file
    // restored later in the run is told when it is.
    if (!screens || !popups || screens->CurrentScreenId().empty()) return;
    // Taken only after the checks above, so a notice is not used up before it can be shown.
    auto notices = engine::RestoreNotices::Take(ServiceRegistry::DataFolder());
    if (notices.empty()) return;
    shownNotice = engine::RestoreNotices::PlayerText(notices, std::time(nullptr));
    popups->OpenCommonPopup(PopupType::PopupCommonInfo, "Saved progress", shownNotice);
}

void SaveManager::Update() {
    // Before the interval test, so the player is told even with timed saving off.
    TellPlayer();
    if (saveInterval <= 0) return;
    // The interval may be switched on during the run; then no time is set yet, and reading it
    // below needs one.
    if (!nextSaveTicks) ScheduleNext();
    if (NowTicks() >= *nextSaveTicks) Save();
}
