// A throwaway PostgreSQL cluster for the tests that run on the shared store: made in a temporary
// folder with the installed server programs, on a private port of 127.0.0.1, removed at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "Postgres.h"
#include "PostgresStore.h"
#include "TestStores.h"

namespace backendtest {
namespace {

namespace fs = std::filesystem;

// Static initialization registers the cluster when the environment asks for PostgreSQL, and its
// SetUp fills this address only once the server is running. Until then it is empty,
// FreshPostgresDatabase returns an empty string, and tests can skip instead of failing. Each later
// call creates a separate database on the one cluster.
std::string& BaseUri() {
    static std::string uri;
    return uri;
}

// Tries the newest version first and returns an empty string when none has initdb.
std::string PgBin() {
    for (int v = 20; v >= 12; --v) {
        auto dir = "/usr/lib/postgresql/" + std::to_string(v) + "/bin";
        if (fs::exists(dir + "/initdb")) return dir;
    }
    return {};
}

class Cluster : public ::testing::Environment {
public:
    // Any step that fails returns quietly and leaves the base address empty.
    void SetUp() override {
        auto bin = PgBin();
        if (bin.empty()) return;
        folder = fs::temp_directory_path() / ("tessara-pg-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The server refuses to run as root; it then runs as the packaged "postgres" account.
        std::string as = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
        // Root has just created the folder, so the postgres account could not write in it without
        // this.
        if (::geteuid() == 0 && std::system(("chown postgres " + folder.string()).c_str()) != 0) return;
        // Gives 20000 to 39999, so parallel runs rarely meet: process 45123 gets 20000 + 5123 =
        // 25123.
        port = 20000 + ::getpid() % 20000;
        std::string data = (folder / "data").string();
        if (std::system((as + bin + "/initdb -D " + data + " -A trust -U tessara > " + (folder / "initdb.log").string() +
                         " 2>&1").c_str()) != 0)
            return;
        std::string options = "-k " + folder.string() + " -p " + std::to_string(port) +
                              " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
        // -w waits until the server accepts connections, so the address set below works at once.
        if (std::system((as + bin + "/pg_ctl -w -D " + data + " -o \"" + options + "\" -l " +
                         (folder / "server.log").string() + " start > /dev/null").c_str()) != 0)
            return;
        // Set only after a successful start, so TearDown has nothing to stop otherwise. An
        // immediate stop is enough because the data is deleted next.
        stop = as + bin + "/pg_ctl -D " + data + " -m immediate stop > /dev/null";
        BaseUri() = "postgresql://tessara@127.0.0.1:" + std::to_string(port) + "/";
    }
    void TearDown() override {
        if (!stop.empty()) (void)std::system(stop.c_str());
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }

private:
    fs::path folder;
    int port = 0;
    std::string stop;
};

// Runs before main, in time for the test run; GoogleTest takes ownership of the Cluster.
const bool registered = [] {
    if (OnPostgres()) ::testing::AddGlobalTestEnvironment(new Cluster);
    return true;
}();

}  // namespace

bool OnPostgres() {
    const char* v = std::getenv("TESSARA_TEST_STORE");
    return v && std::string(v) == "postgresql";
}

// The atomic counter gives concurrent callers different names: t1, then t2. The commands go
// through the "postgres" database because the new one does not exist yet.
std::string FreshPostgresDatabase() {
    if (BaseUri().empty()) return {};
    static std::atomic<int> n{0};
    std::string name = "t" + std::to_string(++n);
    backend::PgConnection admin(BaseUri() + "postgres");
    admin.Exec(("DROP DATABASE IF EXISTS " + name).c_str());
    admin.Exec(("CREATE DATABASE " + name).c_str());
    return BaseUri() + name;
}

std::unique_ptr<backend::Store> OpenPostgres(const std::string& uri) {
    backend::PostgresStore::Options options;
    options.uri = uri;
    return std::make_unique<backend::PostgresStore>(options);
}

// Keeps only the first column of each row.
std::vector<std::string> PostgresTexts(const std::string& uri, const char* sql) {
    backend::PgConnection conn(uri);
    auto r = conn.Run(sql);
    std::vector<std::string> out;
    for (int i = 0; i < r.Rows(); ++i) out.push_back(r.Text(i, 0));
    return out;
}

}  // namespace backendtest
