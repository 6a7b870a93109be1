// The editor's uploads against the real game server program on 127.0.0.1: the first upload of a
// level inserts its row, the second updates it, and a wrong upload password is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdio>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <regex>

#include "EditorWorld.h"
#include "editor/PackUploadCommand.h"

// Starts the real server executable as a child process, sends levels to it from a headless editor
// or through the command-line upload, and checks the console text, the exit status and the table
// the server hands back. ServerProgram comes before the editor in each test, because the address
// it reads from the child goes into the EditorWorldOptions, and because the server then outlives
// the editor. Each test has its own temporary folder, so no store is shared between them. A
// missing executable skips the test, while one that starts without reporting an address fails it.
extern char** environ;

namespace {

// Rows and columns come first, then the cells row by row. 1 is a block and n + 2 is piece n, so
// here piece 0 fills the top row, piece 1 stands on both sides of the block, and piece 2 fills the
// bottom row.
const std::string FILLED = "3,3,2,2,2,3,1,3,4,4,4";
constexpr const char* PASSWORD = "e2e-upload-secret";

// The server program built beside this test, started on a free port with its own store.
class ServerProgram {
public:
    // Blocks until the child reports its address or its stream ends. Nothing is thrown on failure:
    // base stays empty, and the caller tells a server that was not built from one that did not
    // start by checking whether program exists.
    explicit ServerProgram(const std::filesystem::path& folder, const std::vector<std::string>& extra = {}) {
        std::error_code ec;
        // On Linux this link names the running test binary, so the server is found beside it
        // whatever the working directory is.
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        program = self.parent_path() / "tessara-server";
        if (ec || !std::filesystem::exists(program)) return;
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const std::string db = (folder / "server.sqlite").string();
        const std::string path = program.string();
        // Port 0 lets the system pick a free port, which is why the address has to be read from
        // the child's output.
        std::vector<std::string> args{path, "--host", "127.0.0.1", "--port", "0", "--db", db, "--no-access-log"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here until the spawn.
        // The same holds for envp and env below.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{std::string("TESSARA_UPLOAD_PASSWORD=") + PASSWORD};
        // Inherited TESSARA_ variables are left out, so settings in the developer's shell can
        // neither replace the password above nor change how the server runs.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("TESSARA_", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its copy of the write end. Otherwise read() would never report the
        // end of the stream if the server died early, and the loop below would hang.
        close(pipeFds[1]);
        if (spawned != 0) {
            pid = -1;
            close(pipeFds[0]);
            return;
        }
        // Its first lines say where it serves.
        std::string out;
        char buf[512];
        const std::regex serving(R"(serving (http://127\.0\.0\.1:\d+/tessara/))");
        std::smatch m;
        // The address may arrive split over two reads, so the search covers all the text gathered
        // so far.
        while (!std::regex_search(out, m, serving)) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (std::regex_search(out, m, serving)) base = m[1];
        // The read end stays open as long as the server runs, since writing to a pipe without a
        // reader would raise SIGPIPE in it.
        errFd = pipeFds[0];
    }
    ~ServerProgram() {
        // The check matters: kill() with pid -1 would signal every process the user may signal.
        // Waiting afterwards reaps the child, so it is gone before the test's folder is.
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (errFd >= 0) close(errFd);
    }
    std::filesystem::path program;
    std::string base;

private:
    pid_t pid = -1;
    int errFd = -1;
};

// What a command run printed to one of its streams.
std::string ReadBack(std::FILE* f) {
    // The position is at the end after the command's writes, and C also requires a reposition
    // between writing and reading one stream.
    std::rewind(f);
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    return text;
}

struct CommandRun {
    int status = -1;
    std::string out, err;
};

CommandRun UploadFromCommandLine(EditorWorld& w, const std::string& pack) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CommandRun run;
    run.status = PackUploadCommand::Run(*w.app, pack, 60, out, err);
    // Both streams are read before they are closed, because closing a tmpfile() deletes it.
    run.out = ReadBack(out);
    run.err = ReadBack(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

// The server's whole game table, read as any client would.
std::vector<GameTableData> ServerTable(const std::string& base) {
    std::smatch m;
    // Splits the address into the origin, which the client is built from, and the path, which goes
    // in front of each request: /tessara/ becomes /tessara/load_game.
    const std::regex origin(R"((http://127\.0\.0\.1:\d+)(/.*))");
    if (!std::regex_match(base, m, origin)) return {};
    httplib::Client client(m[1].str());
    auto res = client.Post(m[2].str() + "load_game", R"({"gid":0})", "application/json");
    std::vector<GameTableData> rows;
    if (!res) return rows;
    // With exceptions off, a malformed body gives a discarded value, which is no object, so the
    // caller gets an empty table and its row count check fails.
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (!j.is_object()) return rows;
    for (const auto& r : j["data"]["loadGame"])
        rows.push_back({r["gid"].get<int>(), r["pid"].get<int>(), r["lid"].get<int>(), r["map_data"].get<std::string>()});
    return rows;
}

}  // namespace

TEST(EditorServerE2E, UploadsInsertThenUpdateOnTheRealServer) {
    TempFolder dir;
    ServerProgram server(dir.path);
    if (!std::filesystem::exists(server.program)) GTEST_SKIP() << "the server program is not built";
    ASSERT_FALSE(server.base.empty());

    EditorWorldOptions o;
    o.rows = PackRows(4, {FILLED});
    o.devBase = server.base;
    o.liveBase = server.base;
    o.uploadPassword = PASSWORD;
    {
        // The inner scope ends this editor before the next one is built, as its destructor resets
        // process-wide settings and tables that the next one needs.
        EditorWorld w(dir.path / "client", o);
        w.SelectPack(1);
        w.editor->SendCurrentStageUpdateToServer();
        // Waiting for the prefix alone lets a failure message end the wait too, so the check below
        // shows it instead of a timeout.
        ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().rfind("Upload", 0) == 0; }));
        EXPECT_EQ(w.editor->ConsoleLine(), "Uploaded level 1 of pack 4 (insert)");
        w.editor->SendCurrentStageUpdateToServer();
        // This wait needs the whole line: the insert message is still on the console and would
        // satisfy the prefix at once.
        ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine() == "Uploaded level 1 of pack 4 (update)"; }))
            << w.editor->ConsoleLine();
        // The server's table now holds the row: a fresh load sees its gid.
        w.editor->gidFromServer.clear();
        w.editor->SendGameTableLoad();
        ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->gidFromServer.empty(); }));
        EXPECT_EQ(w.editor->gidFromServer, (std::vector<int>{1}));
    }
    o.uploadPassword = "not-the-password";
    EditorWorld refused(dir.path / "client2", o);
    refused.SelectPack(1);
    refused.editor->SendCurrentStageUpdateToServer();
    ASSERT_TRUE(refused.PumpUntil([&] { return refused.editor->ConsoleLine().rfind("Upload", 0) == 0; }));
    EXPECT_EQ(refused.editor->ConsoleLine().rfind("Upload of level 1 of pack 4 failed", 0), 0u)
        << refused.editor->ConsoleLine();
    // Every console line is searched, not just the last, so the rejected password may not show up
    // anywhere in the log.
    for (const auto& line : refused.editor->consoleLog) EXPECT_EQ(line.find("not-the-password"), std::string::npos);
}

TEST(EditorServerE2E, APackWithObstaclesGoesUpWholeThroughTheRateLimitAndLeavesOtherPacksAlone) {
    TempFolder dir;
    // Three uploads at once, then four a second: the five-level pack has to wait for the server.
    ServerProgram server(dir.path, {"--upload-burst", "3", "--uploads-per-minute", "240"});
    if (!std::filesystem::exists(server.program)) GTEST_SKIP() << "the server program is not built";
    ASSERT_FALSE(server.base.empty());

    const std::string withObstacle = FILLED + ",3,3,2,2,-1,-1,1,-1,-1,-1,-1";
    // The second board uses the values 2 and 4, which are pieces 0 and 2. Piece 1 is missing, and
    // that is the gap the server refuses.
    const std::string gappedObstacles = FILLED + ",3,3,2,-1,-1,-1,1,-1,-1,-1,4";
    // The game's table has pack 2 at gid 2: the gid pack 1's second level would get by counting.
    EditorWorldOptions o;
    o.rows = PackRows(2, {FILLED}, 2);
    o.devBase = server.base;
    o.liveBase = server.base;
    o.uploadPassword = PASSWORD;
    const auto client = dir.path / "client";
    auto packs = PackRows(2, {FILLED}, 2);
    // Each PackRows call counts gids from its own start, so pack 1's second row carries gid 2 just
    // like pack 2's row, and pack 3 starts again at 1.
    for (auto rows : {PackRows(1, {FILLED, withObstacle, FILLED, withObstacle, FILLED}), PackRows(3, {gappedObstacles})})
        packs.insert(packs.end(), rows.begin(), rows.end());
    // The pack file has to exist before the editor is built, because the editor prefers it to the
    // table in the options.
    ASSERT_TRUE(EditorPackData::FromRows(packs).WriteFile(client));
    EditorWorld w(client, o);

    // Pack 2 goes up first, so its gid is already taken on the server when pack 1 arrives.
    auto second = UploadFromCommandLine(w, "2");
    EXPECT_EQ(second.out, "uploaded 1 of 1, refused 0\n");
    EXPECT_EQ(second.status, 0);
    auto first = UploadFromCommandLine(w, "1");
    EXPECT_EQ(first.out, "uploaded 5 of 5, refused 0\n") << first.err;
    EXPECT_EQ(first.status, 0);
    // The server checks levels by the game's rules: one it cannot play is refused, with its reason.
    auto third = UploadFromCommandLine(w, "3");
    EXPECT_EQ(third.out,
              "refused level 1 of pack 3: field \"map_data\" is no level the game can read: its obstacle pieces are "
              "not numbered without gaps\nuploaded 0 of 1, refused 1\n");
    EXPECT_EQ(third.status, 1);
    // No pack 9 is in the file, and that must give a failing status as well.
    EXPECT_NE(UploadFromCommandLine(w, "9").status, 0);

    const auto table = ServerTable(server.base);
    std::map<std::pair<int, int>, GameTableData> byPlace;
    std::set<int> gids;
    for (const auto& r : table) {
        byPlace[{r.pid, r.lid}] = r;
        gids.insert(r.gid);
    }
    // Five levels of pack 1 and one of pack 2; the refused level of pack 3 left no row. Six
    // different gids then show that none was given twice.
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(gids.size(), 6u);
    // A missing place yields a default row, so the comparisons below fail instead of crashing.
    auto at = [&](int pid, int lid) { return byPlace[{pid, lid}]; };
    EXPECT_EQ(at(2, 1).gid, 2);
    EXPECT_EQ(at(2, 1).map_data, FILLED);
    EXPECT_EQ(at(1, 2).map_data, withObstacle);
    EXPECT_EQ(at(1, 4).map_data, withObstacle);

}
