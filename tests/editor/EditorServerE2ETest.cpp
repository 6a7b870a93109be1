// The editor's uploads against the real game server program on 127.0.0.1: the first upload of a
// level inserts its row, the second updates it, and a wrong upload password is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "EditorWorld.h"

// Starts the game server as a child process, learns its address from the child's stderr through a
// pipe, and points a headless editor at that address as both development and live server.
// ServerProgram ties the child to its own lifetime, so the test declares it before the editor
// worlds: they are destroyed first and the server stops last. One options object feeds both
// worlds, and in between its password is changed to one the server was not given.
extern char** environ;

namespace {

// Three rows, three columns, then the cells 2 2 2, 3 1 3 and 4 4 4: no cell is -1, so the level
// counts as filled.
const std::string FILLED = "3,3,2,2,2,3,1,3,4,4,4";
constexpr const char* PASSWORD = "e2e-upload-secret";

// The server program built beside this test, started on a free port with its own store.
class ServerProgram {
public:
    explicit ServerProgram(const std::filesystem::path& folder) {
        std::error_code ec;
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
        std::vector<std::string> args{path, "--host", "127.0.0.1", "--port", "0", "--db", db, "--no-access-log"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{std::string("TESSARA_UPLOAD_PASSWORD=") + PASSWORD};
        // Inherited TESSARA_ variables are dropped, so settings of the calling shell cannot reach
        // the server beside the password given here.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("TESSARA_", 0) != 0) env.emplace_back(*e);
        // The pointers are taken once env is complete, as a growing vector would move its strings.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read returns 0 once the child exits, instead of
        // blocking forever.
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
        // The pattern needs the path after the port, so an address split between two reads matches
        // only when whole. If the output ends first, base stays empty.
        while (!std::regex_search(out, m, serving)) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (std::regex_search(out, m, serving)) base = m[1];
        errFd = pipeFds[0];
    }
    ~ServerProgram() {
        // A failed spawn leaves pid at -1, which kill would take as every process it may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        // Closed after the child has ended, so the server never writes to a pipe without a reader.
        if (errFd >= 0) close(errFd);
    }
    std::filesystem::path program;
    std::string base;

private:
    pid_t pid = -1;
    int errFd = -1;
};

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
        EditorWorld w(dir.path / "client", o);
        w.SelectPack(1);
        w.editor->SendCurrentStageUpdateToServer();
        // Any line starting with "Upload" ends the wait, so a failure shows its text below instead
        // of timing out.
        ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().rfind("Upload", 0) == 0; }));
        EXPECT_EQ(w.editor->ConsoleLine(), "Uploaded level 1 of pack 4 (insert)");
        w.editor->SendCurrentStageUpdateToServer();
        // The insert line is still showing and has the same start, so this wait compares the whole
        // line.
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
    for (const auto& line : refused.editor->consoleLog) EXPECT_EQ(line.find("not-the-password"), std::string::npos);
}
