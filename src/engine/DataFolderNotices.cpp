/*
 * Keeps what a start restored or set aside until someone tells the player. Add files a notice
 * under its data folder, Take hands over and removes that folder's whole list, and PlayerText
 * turns the list into one sentence with TimeText's help. One mutex guards the shared table.
 */
#include "engine/DataFolderNotices.h"

#include "engine/App.h"

#include <map>
#include <mutex>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Notices per data folder; taken (and so cleared) by whoever tells the player.
std::mutex noticeLock;
struct Notices {
    std::map<std::string, std::vector<RestoreNotices::Notice>> byFolder;
};
// The app's notices: a new app tells only what its own start found.
std::map<std::string, std::vector<RestoreNotices::Notice>>& NoticeTable() {
    return AppState<Notices>().byFolder;
}

std::string FolderKey(const fs::path& folder) {
    // Tidies the path as text without touching the disk, so "data/./a" and "data/a" share one
    // entry.
    return folder.lexically_normal().string();
}

}  // namespace

void RestoreNotices::Add(const fs::path& dataFolder, Notice notice) {
    std::lock_guard<std::mutex> guard(noticeLock);
    NoticeTable()[FolderKey(dataFolder)].push_back(std::move(notice));
}

std::vector<RestoreNotices::Notice> RestoreNotices::Take(const fs::path& dataFolder) {
    std::lock_guard<std::mutex> guard(noticeLock);
    auto& table = NoticeTable();
    auto it = table.find(FolderKey(dataFolder));
    if (it == table.end()) return {};
    std::vector<Notice> out = std::move(it->second);
    table.erase(it);
    return out;
}

std::string RestoreNotices::TimeText(std::time_t at, std::time_t now) {
    std::tm when{}, today{};
    localtime_r(&at, &when);
    localtime_r(&now, &today);
    char buf[32];
    // The day of the year repeats every year, so the year must match too.
    const bool sameDay = when.tm_year == today.tm_year && when.tm_yday == today.tm_yday;
    std::strftime(buf, sizeof buf, sameDay ? "%H:%M" : "%Y-%m-%d %H:%M", &when);
    return buf;
}

std::string RestoreNotices::PlayerText(const std::vector<Notice>& notices, std::time_t now) {
    // The oldest backup gives the time told: with copies from 12:40 and 09:15 the player reads
    // 09:15.
    std::optional<std::time_t> oldest;
    for (const auto& n : notices)
        if (n.backup && (!oldest || *n.backup < *oldest)) oldest = n.backup;
    if (oldest) return "Your progress was restored from a backup of " + TimeText(*oldest, now);
    return "A damaged save file was set aside; the game started without it";
}

}  // namespace engine
