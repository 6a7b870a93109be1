// The program itself: its help, its refusals of a bad command line, publish and the funnel report.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "ServerFixture.h"

namespace backendtest {
namespace {

// Starts the built server program through a shell and judges it by its exit status and printed
// text. RunProgram is the single way in. One test checks the help and the refused command lines.
// The other drives publish and report over one database file, so its steps build on each other and
// must keep their order. The statuses told apart are 0 for success, 1 for a publish that failed
// and 2 for a refused command line.
struct Ran {
    int status;
    std::string out;
};

Ran RunProgram(const std::string& args) {
    // Error output is folded into the same pipe, so a refusal is found whichever stream it was
    // printed on. The shell splits args, so a path inside it must hold no spaces.
    std::string line = std::string(TESSARA_SERVER_PROGRAM) + " " + args + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The pipe has been read to its end by now. pclose returns a wait status, not the exit code,
    // so it is unpacked below; an end by a signal becomes -1, which matches no status expected
    // here.
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ProgramTest, HelpListsEveryFlagAndBadLinesAreRefused) {
    auto help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--db", "--host", "--port", "--threads", "--body-limit", "--sync", "--commit-window-us",
                             "--upload-burst", "--uploads-per-minute", "--no-access-log", "--settings", "publish",
                             "report funnel", "TESSARA_UPLOAD_PASSWORD", "TESSARA_ADMIN_TOKEN", "TESSARA_RECEIPT_KEY"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;

    TempFolder folder;
    // The values fail for different reasons: 70000 is a number but above the highest port, 65535,
    // and none.json cannot exist in a folder just created.
    const std::pair<std::string, std::string> bad[] = {
        {"--port", "needs a value"},
        {"--port 70000", "positive number"},
        {"--sync sometimes", "full or normal"},
        {"--password x", "unknown flag"},
        {"frobnicate", "unknown command"},
        {"publish", "one content folder"},
        {"report sales", "report takes"},
        {"--settings " + (folder.path / "none.json").string(), "cannot read"},
    };
    for (const auto& [args, says] : bad) {
        auto r = RunProgram(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find(says), std::string::npos) << args << ": " << r.out;
    }
}

TEST(ProgramTest, PublishThenReportTheFunnel) {
    TempFolder folder;
    auto db = (folder.path / "s.sqlite").string();
    auto content = CopyContent(folder.path / "content");
    auto first = RunProgram("publish " + content.string() + " --db " + db);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("lang: version " + std::to_string(ShippedVersion("lang")) + " (changed)"), std::string::npos)
        << first.out;
    auto again = RunProgram("publish " + content.string() + " --db " + db);
    // The bare word is searched for, so even "unchanged" in the output would fail this.
    EXPECT_EQ(again.out.find("changed"), std::string::npos) << again.out;

    std::ofstream(content / "tables" / "quest.json", std::ios::trunc) << "[{\"qid\": 1";
    auto broken = RunProgram("publish " + content.string() + " --db " + db);
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("tables/quest.json"), std::string::npos) << broken.out;

    {
        backend::SqliteStore store({db, false});
        // Three devices report 0 and one of them also reports 5, so the funnel reads 3 devices
        // (100.0%) at 0 and 1 of 3 (33.3%) at 5.
        for (const char* device : {"a", "b", "c"}) store.RecordAnalytics({device, "progress", "{}", 0});
        store.RecordAnalytics({"a", "progress", "{}", 5});
    }
    auto report = RunProgram("report funnel --db " + db);
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(report.out.find("   0        3  100.0%"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("   5        1   33.3%"), std::string::npos) << report.out;
}

}  // namespace
}  // namespace backendtest
