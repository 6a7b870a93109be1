/*
 * Reads, replaces, extends and moves aside single files through POSIX calls, with an I/O failure
 * coming back as a status, false or an empty path. A read opens the file first and then judges the
 * open descriptor, so the kind and size it checks belong to the bytes it loads. A replacement goes
 * to a temporary neighbour, is synced, and takes the target's name by rename, after which the
 * folder is synced too. Appending first clears the way, using the same set-aside step that callers
 * use for damaged files.
 */
#include "engine/DataFolderFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "engine/DataFolderSync.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path WithSuffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered. With 10 bytes of which 4 are taken, the next
        // round starts at offset 4 and offers the remaining 6.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // A signal interrupted the call before any byte was written, so the same range is
            // simply tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename changes the folder's entry, not the file, so the folder needs its own fsync for the new
// name to survive a power cut. A failure is ignored because the file is already in place. A bare
// file name has an empty parent path, hence ".".
void SyncFolder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

DataFolderFile::Read DataFolderFile::ReadBounded(const fs::path& file, std::uintmax_t maxBytes) {
    Read out;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            // With O_NOFOLLOW, open reports a symbolic link in the last path component as ELOOP,
            // which is why that error means the wrong kind below.
            out.status = Status::Missing;
        } else if (errno == ELOOP) {
            out.status = Status::WrongKind;
        } else {
            // A dangling link that is not ours also ends here; say what is there.
            struct stat st {};
            // lstat looks at the name itself. A socket, which open refuses, becomes WrongKind,
            // while a regular file without read permission becomes Unreadable.
            out.status = ::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Status::WrongKind
                                                                                 : Status::Unreadable;
        }
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        out.status = Status::Unreadable;
        return out;
    }
    // Set before the kind and size checks, so a WrongKind or TooLarge result carries the time as
    // well.
    out.modified = st.st_mtime;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        out.status = Status::WrongKind;
        return out;
    }
    // A file of exactly maxBytes is still accepted.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        out.status = Status::TooLarge;
        return out;
    }
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // Never more than the bound, even when the file grows while it is read.
    while (done < out.bytes.size()) {
        const ssize_t n = ::read(fd, out.bytes.data() + done, out.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.bytes.clear();
            out.status = Status::Unreadable;
            return out;
        }
        // The file shrank after fstat; the resize below cuts the buffer to what was really read.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.bytes.resize(done);
    ::close(fd);
    out.status = Status::Ok;
    return out;
}

bool DataFolderFile::WriteAtomically(const fs::path& file, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    // The process id and counter keep writers apart: the third call in process 41 for a.json uses
    // a.json.tmp41_2. JsonGenerations::RemoveTemporaries finds leftovers by the ".tmp" part, so
    // the two must change together.
    const fs::path temp =
        WithSuffix(file, ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close can report a write error that was delayed until then.
    if (::close(fd) != 0) ok = false;
    // rename replaces a link in the target's place rather than writing through it.
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(file);
    SyncDataFolder();
    return true;
}

bool DataFolderFile::AppendLine(const fs::path& file, const fs::path& rotated, const std::string& line,
                                std::uintmax_t maxBytes) {
    // Such a line would not fit even in a fresh log, so the existing one is not rotated for it.
    if (line.size() > maxBytes) return false;
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // With maxBytes 100 and 90 bytes stored, a 10-byte line is still appended, while an
            // 11-byte one starts a new log.
            SetAside(file);
        } else if (static_cast<std::uintmax_t>(st.st_size) + line.size() > maxBytes) {
            std::error_code ec;
            // The rename replaces an earlier rotated log, so one old log is kept at most.
            if (rotated.empty() || ::rename(file.c_str(), rotated.c_str()) != 0) fs::remove(file, ec);
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, line);
    ::close(fd);
    return ok;
}

fs::path DataFolderFile::AsideName(const fs::path& file) {
    fs::path target = WithSuffix(file, ".bad");
    struct stat taken {};
    // Tries .bad, .bad1 and so on up to .bad999, counting a dangling link as taken. The last name
    // is answered even when taken, and the rename in SetAside then replaces a file there.
    for (int i = 1; ::lstat(target.c_str(), &taken) == 0 && i < 1000; ++i)
        target = WithSuffix(file, ".bad" + std::to_string(i));
    return target;
}

fs::path DataFolderFile::SetAside(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    const fs::path target = AsideName(file);
    std::error_code ec;
    // rename moves a link or a folder itself, never what it points at.
    if (::rename(file.c_str(), target.c_str()) == 0) return target;
    // What cannot be moved is removed, unless it is a plain file that may still be recovered.
    if (!S_ISREG(st.st_mode)) fs::remove_all(file, ec);
    return {};
}

const char* DataFolderFile::Describe(Status status) {
    switch (status) {
        case Status::Ok:
            return "readable";
        case Status::Missing:
            return "missing";
        case Status::TooLarge:
            return "larger than its size bound";
        case Status::WrongKind:
            return "not a plain file";
        case Status::Unreadable:
            return "unreadable";
    }
    return "unreadable";
}

}  // namespace engine
