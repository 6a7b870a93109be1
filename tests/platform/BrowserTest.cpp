/*
 * Checks how Browser::Open hands an address to the system, to a callback or to nothing at all. For
 * the system route a recording script named xdg-open is put first on PATH, and what it received is
 * read back from a log file. The chosen opener, PATH and SDL_VIDEODRIVER are shared by the whole
 * process, so the tests put them back for whichever test runs next.
 */
#include "platform/Browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TempFolder.h"

using platform::Browser;

namespace {

// Puts a recording "xdg-open" first on PATH for the test's lifetime.
class FakeOpener {
public:
    FakeOpener() {
        std::ofstream script(folder / "xdg-open");
        // The script writes the argument count and then each argument on its own line. It writes
        // to a temporary name and renames it, so a reader that sees the log file sees it complete.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string() << ".tmp'\nmv '"
               << log.string() << ".tmp' '" << log.string() << "'\n";
        // The script must be closed before it is run: that flushes its text, and Linux refuses to
        // execute a file still open for writing.
        script.close();
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old PATH stays behind the folder, so the script can still find mv.
        setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", oldPath.c_str(), 1); }
    // The argument count and arguments the opener received, once it has run.
    std::string Received() {
        // The opener runs on its own time, so this waits up to about 5 seconds (500 times 10 ms).
        // If no log appears, the result is an empty string.
        for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Declaration order matters: folder is initialised from tmp, and log from folder.
    TempFolder tmp;
    const std::filesystem::path folder = tmp.path;
    const std::filesystem::path log = folder / "args.txt";
    std::string oldPath;
};

}  // namespace

TEST(Browser, SystemOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    FakeOpener fake;
    Browser::UseSystemOpener();
    const std::string url = "https://example.org/a b?x=1&y='2';touch \"$HOME/pwned\"`id`";
    ASSERT_TRUE(Browser::Open(url));
    // The leading 1 shows that the space did not split the address, and the unchanged text shows
    // that no shell expanded $HOME or the backticks.
    EXPECT_EQ(fake.Received(), "1\n" + url + "\n");
    Browser::SetOpener({});
}

TEST(Browser, HeadlessRunsOpenNothingByDefault) {
    FakeOpener fake;
    Browser::SetOpener({});
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because the setenv below may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_TRUE(Browser::IsHeadless());
    EXPECT_TRUE(Browser::Open("https://example.org/"));
    // A script started by mistake would need a moment to write its log, so its absence is checked
    // only after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(fake.log));
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST(Browser, RefusesOptionLikeOrEmptyAddressesAndUsesTheStandIn) {
    std::vector<std::string> opened;
    Browser::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Refused addresses answer false and never reach the callback, so opened holds just the one
    // accepted address.
    EXPECT_FALSE(Browser::Open(""));
    EXPECT_FALSE(Browser::Open("--help"));
    EXPECT_TRUE(Browser::Open("https://example.org/"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
    Browser::UseNoOpOpener();
    EXPECT_TRUE(Browser::Open("https://example.org/"));
    // The no-op opener also answers true, but the list stays at one entry because it replaced the
    // recording callback.
    EXPECT_EQ(opened.size(), 1u);
    Browser::SetOpener({});
}
