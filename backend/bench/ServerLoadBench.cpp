// Load benchmark over loopback: a mix of level reports, resumes and version requests from many
// keep-alive connections, bounded in time and count. Reports requests/s and p50/p99 for the
// server on SQLite and for a bare server of the same library answering a fixed text in the same
// run; then checks that every acknowledged write is in the database, and that it still is after
// the server program is killed with SIGKILL in the middle of a load.
//
//   bench_server [--seconds S] [--connections N] [--max-requests N]

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "Publisher.h"
#include "SqliteStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Config {
    double seconds = 3.0;
    int connections = 64;
    long maxRequests = 2'000'000;
    bool fullSync = true;
};

struct Result {
    long requests = 0;
    long failures = 0;
    long ackedLevel = 0;
    long ackedResume = 0;
    double seconds = 0;
    double p50ms = 0, p99ms = 0;
};

std::string Form(const std::string& device, const std::string& extra) {
    return "platform=aos&device_id=" + device + "&userversion=100&signed_key=&access_token=&onesignal_player_id=p&order=0&zip=0" +
           extra;
}

// Runs the mix against host:port until the time or the count is used up.
Result Load(int port, const Config& cfg, const std::function<void()>& onStart = {}) {
    std::atomic<long> issued{0};
    std::vector<std::vector<float>> latencies(cfg.connections);
    std::vector<Result> parts(cfg.connections);
    // Every connection is opened before the clock starts: the library's small listen backlog drops
    // SYNs when many connect at once, and those retries are not what is being measured.
    std::latch connected(cfg.connections);
    std::latch go(1);
    Clock::time_point until, start;  // set before the latch releases the clients
    std::vector<std::thread> threads;
    for (int c = 0; c < cfg.connections; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_decompress(false);
            // A killed server must not hold a client in a long connect or read.
            client.set_connection_timeout(1, 0);
            client.set_read_timeout(2, 0);
            std::string device = "bench-" + std::to_string(c);
            auto& lat = latencies[c];
            auto& part = parts[c];
            lat.reserve(200'000);
            for (int tries = 0; tries < 20 && !client.Get("/healthz"); ++tries) {
            }
            connected.count_down();
            go.wait();
            for (long i = 0; Clock::now() < until && issued.fetch_add(1) < cfg.maxRequests; ++i) {
                int kind = static_cast<int>(i % 10);  // 5 level reports, 2 resumes, 3 version requests
                const char* path = kind < 5 ? "/tessara/game/game_end" : kind < 7 ? "/tessara/resume"
                                                                                   : "/tessara/spec/get_spec_data_version";
                std::string body = Form(device, kind < 5 ? "&gid=" + std::to_string(1 + i % 50) : "");
                auto t0 = Clock::now();
                auto res = client.Post(path, body, "application/x-www-form-urlencoded");
                lat.push_back(std::chrono::duration<float, std::milli>(Clock::now() - t0).count());
                ++part.requests;
                if (!res || res->status != 200) {
                    ++part.failures;
                    continue;
                }
                if (kind < 5) ++part.ackedLevel;
                else if (kind < 7) ++part.ackedResume;
            }
        });
    }
    connected.wait();
    start = Clock::now();
    until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(cfg.seconds));
    go.count_down();
    if (onStart) onStart();
    for (auto& t : threads) t.join();
    Result out;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<float> all;
    for (int c = 0; c < cfg.connections; ++c) {
        out.requests += parts[c].requests;
        out.failures += parts[c].failures;
        out.ackedLevel += parts[c].ackedLevel;
        out.ackedResume += parts[c].ackedResume;
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        out.p50ms = all[all.size() / 2];
        out.p99ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return out;
}

void Print(const char* name, const Result& r) {
    std::printf("%-28s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%ld requests, %ld failed, %.1f s)\n", name,
                r.requests / r.seconds, r.p50ms, r.p99ms, r.requests, r.failures, r.seconds);
}

int FreePort() {
    httplib::Server probe;
    return probe.bind_to_any_port("127.0.0.1");
}

}  // namespace

int main(int argc, char** argv) {
    Config cfg;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--seconds") cfg.seconds = std::stod(v);
        else if (a == "--connections") cfg.connections = std::stoi(v);
        else if (a == "--max-requests") cfg.maxRequests = std::stol(v);
    }
    auto folder = fs::temp_directory_path() / ("tessara-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;

    // Baseline: the same library, a fixed answer, no store.
    {
        httplib::Server bare;
        bare.new_task_queue = [&] { return new httplib::ThreadPool(static_cast<std::size_t>(cfg.connections + 8)); };
        bare.set_tcp_nodelay(true);
        bare.set_keep_alive_max_count(100'000);
        bare.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        bare.Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"crypt_fail":0,"network_result":0,"order":0,"data":{}})", "application/json");
        });
        int port = bare.bind_to_any_port("127.0.0.1");
        std::thread t([&] { bare.listen_after_bind(); });
        while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Print("bare server (baseline)", Load(port, cfg));
        bare.stop();
        t.join();
    }

    // The server on SQLite, in this process: flushing every commit, then leaving it to the system.
    for (bool fullSync : {true, false}) {
        cfg.fullSync = fullSync;
        backend::SqliteStore::Options options;
        options.path = (folder / (fullSync ? "full.sqlite" : "normal.sqlite")).string();
        options.fullSync = cfg.fullSync;
        backend::SqliteStore store(options);
        store.Publish(backend::LoadContent(fs::path(TESSARA_SOURCE_DIR) / "content"));
        backend::ServerSettings settings;
        settings.port = 0;
        settings.accessLog = false;
        settings.threads = cfg.connections + 8;
        backend::GameServer server(store, settings, std::make_unique<backend::TestStoreReceiptVerifier>(""));
        int port = server.Start();
        auto r = Load(port, cfg);
        server.Stop();
        Print(cfg.fullSync ? "tessara-server, sync full" : "tessara-server, sync normal", r);
        auto [commits, writes] = store.CommitStats();
        std::printf("  %lld writes in %lld commits (%.1f per commit)\n", static_cast<long long>(writes),
                    static_cast<long long>(commits), commits ? double(writes) / double(commits) : 0.0);
        long levels = store.Count("level_event"), resumes = store.Count("session_event");
        bool kept = levels == r.ackedLevel && resumes == r.ackedResume;
        std::printf("  acknowledged writes in the database: level %ld/%ld, resume %ld/%ld -> %s\n", levels, r.ackedLevel,
                    resumes, r.ackedResume, kept ? "all there" : "MISSING");
        if (!kept) status = 1;
    }

    // The server program killed with SIGKILL in the middle of a load.
    {
        auto exe = fs::read_symlink("/proc/self/exe").parent_path() / "tessara-server";
        auto db = (folder / "killed.sqlite").string();
        int port = FreePort();
        std::string portText = std::to_string(port);
        const char* args[] = {exe.c_str(), "--db", db.c_str(), "--port", portText.c_str(), "--no-access-log", nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, exe.c_str(), nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
            std::printf("cannot start %s\n", exe.c_str());
            return 1;
        }
        // Short timeouts: a server that takes the connection and never answers must not hold the run.
        httplib::Client probe("127.0.0.1", port);
        probe.set_connection_timeout(1, 0);
        probe.set_read_timeout(1, 0);
        bool up = false;
        for (int i = 0; i < 500 && !(up = static_cast<bool>(probe.Get("/healthz"))); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!up) {
            std::printf("%s did not answer /healthz\n", exe.c_str());
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        Config killCfg = cfg;
        killCfg.seconds = std::min(cfg.seconds, 2.0) * 2;
        std::thread killer;
        auto r = Load(port, killCfg, [&] {
            killer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(killCfg.seconds / 2));
                kill(child, SIGKILL);
            });
        });
        killer.join();
        waitpid(child, nullptr, 0);
        backend::SqliteStore::Options options;
        options.path = db;
        backend::SqliteStore after(options);
        long levels = after.Count("level_event"), resumes = after.Count("session_event");
        bool kept = levels >= r.ackedLevel && resumes >= r.ackedResume;
        Print("tessara-server program", r);
        std::printf("killed mid-load: %ld acknowledged before the kill; in the database: level %ld/%ld, resume %ld/%ld -> %s\n",
                    r.ackedLevel + r.ackedResume, levels, r.ackedLevel, resumes, r.ackedResume,
                    kept ? "none lost" : "LOST WRITES");
        if (!kept) status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
