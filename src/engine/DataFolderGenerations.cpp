/*
 * Stores a JSON object as a newest and a previous file, each sealed with a SHA-256 digest, and
 * falls back to the previous one when the newest fails. Load and Write both judge the files
 * through Open, whose verdict decides what is used, and whose setAside flag decides what Discard
 * moves away. Writing seals the text first and transforms it second, so reading undoes the
 * transform before it checks the seal. Write judges the newest file before replacing it, since
 * only a good one may become the previous copy.
 */
#include "engine/DataFolderGenerations.h"

#include <unistd.h>

#include <cstdio>

#include "engine/DataFolderFile.h"
#include "engine/Digest.h"
#include "engine/DataFolderNotices.h"
#include "tables/BoundedJson.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Unseal matches this text byte for byte, without tolerance for spaces. If it changes, files
// sealed earlier count as unsealed, and Open refuses them where it requires a seal.
constexpr const char* DIGEST_MEMBER = "\"file_digest\":\"";


fs::path WithSuffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

}  // namespace

JsonGenerations::JsonGenerations(Options o) : options(std::move(o)) {}

fs::path JsonGenerations::Previous() const {
    return WithSuffix(options.file, ".prev");
}

// The digest covers the object as it was before the member went in: {"a":1} is hashed whole, then
// becomes {"a":1,"file_digest":"..."}. Whitespace after the closing brace is dropped and not
// hashed. Text that does not end in a brace comes back unsealed.
std::string JsonGenerations::Seal(const std::string& objectText) {
    std::size_t end = objectText.find_last_not_of(" \t\r\n");
    if (end == std::string::npos || objectText[end] != '}') return objectText;
    std::string body = objectText.substr(0, end);
    const std::size_t last = body.find_last_not_of(" \t\r\n");
    // An empty object has no member before the digest, so a comma there would make the JSON
    // invalid.
    const bool empty = last != std::string::npos && body[last] == '{';
    return body + (empty ? "" : ",") + DIGEST_MEMBER + Sha256Hex(objectText.substr(0, end + 1)) + "\"}";
}

std::optional<bool> JsonGenerations::Unseal(std::string& text) {
    const std::string member = DIGEST_MEMBER;
    constexpr std::size_t HEX_LENGTH = 64;
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    // The seal has a fixed length: 15 characters of member text, 64 hex digits, a quote and a
    // brace, 81 in all. Shorter text cannot hold one, and returning here keeps the unsigned
    // subtraction below from wrapping.
    if (end == std::string::npos || end + 1 < member.size() + HEX_LENGTH + 2) return std::nullopt;
    const std::size_t start = end + 1 - (member.size() + HEX_LENGTH + 2);
    if (text.compare(start, member.size(), member) != 0 || text[end] != '}' || text[end - 1] != '"')
        return std::nullopt;
    const std::string digest = text.substr(start + member.size(), HEX_LENGTH);
    std::string original = text.substr(0, start);
    const std::size_t last = original.find_last_not_of(" \t\r\n");
    // Takes out the comma Seal added, along with anything after it, so the text is again exactly
    // what was hashed. An empty object has none to remove.
    if (last != std::string::npos && original[last] == ',') original.erase(last);
    original += '}';
    if (Sha256Hex(original) != digest) return false;
    // The caller's text changes only on a match; an unsealed text stays whole, and Open goes on to
    // parse it.
    text = std::move(original);
    return true;
}

std::string JsonGenerations::Name(const fs::path& file) const {
    std::error_code ec;
    // For messages: with data folder /d, the file /d/saves/a.json is called saves/a.json. A file
    // outside it would start with "..", so its bare name is used instead.
    fs::path rel = options.dataFolder.empty() ? file.filename() : file.lexically_relative(options.dataFolder);
    if (rel.empty() || rel.native().starts_with("..")) rel = file.filename();
    return rel.generic_string();
}

JsonGenerations::Copy JsonGenerations::Open(const fs::path& file, bool requireSeal) const {
    Copy copy;
    DataFolderFile::Read read = DataFolderFile::ReadBounded(file, options.maxBytes);
    copy.written = read.modified;
    // The defaults of Copy already say Missing with nothing to set aside.
    if (read.status == DataFolderFile::Status::Missing) return copy;
    copy.verdict = Verdict::Damaged;
    // A file that cannot be opened (no permission, an input error) may read again later: it
    // stays where it is.
    copy.setAside = read.status != DataFolderFile::Status::Unreadable;
    if (read.status != DataFolderFile::Status::Ok) {
        copy.reason = DataFolderFile::Describe(read.status);
        return copy;
    }
    // Kept before the transform, because Write may have to store these exact bytes as the previous
    // copy.
    copy.bytes = read.bytes;
    std::string text = options.transform ? options.transform(read.bytes) : std::move(read.bytes);
    const std::optional<bool> sealed = Unseal(text);
    if (sealed && !*sealed) {
        copy.reason = "its digest does not match";
        return copy;
    }
    copy.root = tables::ParseBoundedJson<Json>(text);
    if (!sealed && requireSeal) {
        // Written after digests came in, so a copy without one was not written by the game.
        copy.reason = copy.root.is_discarded() ? "it is not a whole JSON text" : "it carries no digest";
        copy.root = Json();
        return copy;
    }
    // The digest shows only that the text is unchanged; the owner's shape check, when given,
    // decides whether it is usable.
    if (copy.root.is_discarded() || !copy.root.is_object() || (options.shape && !options.shape(copy.root))) {
        copy.reason = "it is not a save of the right shape";
        copy.root = Json();
        return copy;
    }
    copy.verdict = Verdict::Good;
    copy.setAside = false;
    return copy;
}

std::string JsonGenerations::Discard(const fs::path& file, const Copy& copy) const {
    if (!copy.setAside) return copy.reason + "; left where it is";
    const fs::path kept = DataFolderFile::SetAside(file);
    return copy.reason + "; " +
           (kept.empty() ? "it could not be moved aside" : "kept as " + kept.filename().string());
}

void JsonGenerations::RemoveTemporaries() const {
    // Left by a write that was killed half way; never a copy of anything still needed.
    const std::string stem = options.file.filename().string();
    std::error_code ec;
    // Names are collected first and removed after the walk, so the folder does not change while it
    // is being iterated.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(options.file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Covers the temporary names WriteAtomically makes for both generations and the
        // ".prev.tmp" link made in Write.
        if (name.starts_with(stem + ".tmp") || name.starts_with(stem + ".prev.tmp"))
            stale.push_back(it->path());
    }
    for (const auto& p : stale) fs::remove(p, ec);
}

std::optional<JsonGenerations::Loaded> JsonGenerations::Load() {
    RemoveTemporaries();
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a previous copy. Its
    // presence makes a seal mandatory for the newest file.
    const bool hasPrevious = fs::exists(fs::symlink_status(Previous(), ec));
    Copy newest = Open(options.file, hasPrevious);
    if (newest.verdict == Verdict::Good) return Loaded{std::move(newest.root), false, newest.written};
    const std::string label = options.label, name = Name(options.file);
    // One line on stderr and one notice for the player, whatever was found.
    const std::string what = newest.verdict == Verdict::Missing
                                 ? "was missing"
                                 : "was damaged (" + Discard(options.file, newest) + ")";
    if (!hasPrevious) {
        // Neither copy exists, as on a first start: nothing was lost, so there is no message or
        // notice.
        if (newest.verdict == Verdict::Missing) return std::nullopt;
        std::fprintf(stderr, "%s: %s %s; starting without it\n", label.c_str(), name.c_str(), what.c_str());
        RestoreNotices::Add(options.dataFolder, {name, std::nullopt});
        return std::nullopt;
    }
    // No seal is required here, because the first sealed write turns an unsealed older file into
    // the previous copy.
    Copy previous = Open(Previous(), false);
    if (previous.verdict != Verdict::Good) {
        const std::string backup = previous.verdict == Verdict::Missing
                                       ? "missing"
                                       : "damaged (" + Discard(Previous(), previous) + ")";
        std::fprintf(stderr, "%s: %s %s, and its backup was %s; starting without them\n", label.c_str(),
                     name.c_str(), what.c_str(), backup.c_str());
        RestoreNotices::Add(options.dataFolder, {name, std::nullopt});
        return std::nullopt;
    }
    std::fprintf(stderr, "%s: %s %s; restored from its backup of %s\n", label.c_str(), name.c_str(),
                 what.c_str(), RestoreNotices::TimeText(previous.written, std::time(nullptr)).c_str());
    RestoreNotices::Add(options.dataFolder, {name, previous.written});
    // Nothing is written back here: the previous copy stays in place, and a new newest file waits
    // for the next Write.
    return Loaded{std::move(previous.root), true, previous.written};
}

bool JsonGenerations::Write(const std::string& objectText) {
    std::string bytes = Seal(objectText);
    if (options.transform) bytes = options.transform(bytes);
    // The copy on disk becomes the previous one only when it is good: a damaged newest copy
    // never pushes out the last good one.
    std::error_code ec;
    const bool hasPrevious = fs::exists(fs::symlink_status(Previous(), ec));
    const Copy newest = Open(options.file, hasPrevious);
    if (newest.setAside)
        std::fprintf(stderr, "%s: %s was damaged (%s); writing a fresh copy\n", options.label.c_str(),
                     Name(options.file).c_str(), Discard(options.file, newest).c_str());
    // When the newest file is missing or damaged, the previous copy is left as it is.
    if (newest.verdict == Verdict::Good) {
        // A hard link, so the newest name never goes missing on the way; a copy where the file
        // system has no links.
        const fs::path link = WithSuffix(Previous(), ".tmp");
        ::unlink(link.c_str());
        if (::link(options.file.c_str(), link.c_str()) == 0) {
            // Both names now lead to the same file. The final write puts a new file under the
            // newest name rather than changing this one, so the old contents live on as the
            // previous copy.
            if (::rename(link.c_str(), Previous().c_str()) != 0) ::unlink(link.c_str());
        } else {
            (void)DataFolderFile::WriteAtomically(Previous(), newest.bytes);
        }
    }
    // Failing to keep a previous copy does not stop the save; the answer speaks for the newest
    // file alone.
    return DataFolderFile::WriteAtomically(options.file, bytes);
}

void JsonGenerations::Remove() {
    std::error_code ec;
    fs::remove(options.file, ec);
    // The previous copy has to go too, or the next Load would restore what was just removed.
    fs::remove(Previous(), ec);
}

}  // namespace engine
