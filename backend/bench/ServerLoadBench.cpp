// Load benchmark over loopback: a mix of level reports, resumes and version requests from many
// keep-alive connections, bounded in time and count. Reports requests/s and p50/p99 for the
// server on SQLite and for a bare server of the same library answering a fixed text in the same
// run; then checks that every acknowledged write is in the database, and that it still is after
// the server program is killed with SIGKILL in the middle of a load. Besides the mix, two single
// kinds are measured: the level report alone and the leaderboard submit (signed in once per
// connection), each with its ratio to the bare server.
//
//   bench_server [--seconds S] [--connections N] [--max-requests N]
//                                      (TESSARA_BENCH_POSTGRES=URI: the same phases on that
//                                      PostgreSQL database as well; not a flag, as it holds a password)
//                [--only KIND]         one kind alone: mix, level report or submit (for profiling)
//                [--proxy PORT]        a running cluster (scripts/cluster.sh): the mix through its
//                                      proxy, then health checks under silent and slow clients,
//                                      through the proxy and straight at an instance
//                [--instance PORT]     the instance those straight checks go to
//                                      (TESSARA_BENCH_CLUSTER_DB=URI, the cluster's database: a load
//                                      through the proxy during which instance 1 is SIGKILLed and
//                                      started again, then every acknowledged write looked for)

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
#include "PostgresStore.h"
#include "Publisher.h"
#include "SqliteStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What each connection sends: the mix, level reports only, or leaderboard submits only.
enum class Mix { Default, Report, Submit };

struct Config {
    double seconds = 3.0;
    int connections = 64;
    long maxRequests = 2'000'000;
    bool fullSync = true;
    Mix mix = Mix::Default;
    std::string postgres;
    int proxyPort = 0;
    int instancePort = 0;
    std::string only;  // one kind alone ("mix", "level report", "submit"); empty: all of them
};

struct Result {
    long requests = 0;
    long failures = 0;
    long ackedLevel = 0;
    long ackedResume = 0;
    long ackedScores = 0;
    double seconds = 0;
    double p50ms = 0, p99ms = 0;
};

std::string Form(const std::string& device, const std::string& extra) {
    return "platform=aos&device_id=" + device + "&userversion=100&signed_key=&access_token=&onesignal_player_id=p&order=0&zip=0" +
           extra;
}

// Signs the connection's device in under its own name; answers the secret its submits show (empty
// against the bare server, which takes anything).
std::string SignIn(httplib::Client& client, const std::string& device) {
    auto r = client.Post("/tessara/leaderboard/sign_in", Form(device, "&name=" + device), "application/x-www-form-urlencoded");
    if (!r) return {};
    auto key = r->body.find("\"secret\":\"");
    if (key == std::string::npos) return {};
    auto from = key + 10;
    return r->body.substr(from, r->body.find('"', from) - from);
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
            // A device and a board of this run: a device signed in by an earlier run on the same
            // database would need that run's secret, and every run ranks the same number of lines.
            std::string run = std::to_string(::getpid() % 100'000);
            std::string device = "bench-" + run + "-" + std::to_string(c);
            auto& lat = latencies[c];
            auto& part = parts[c];
            lat.reserve(200'000);
            for (int tries = 0; tries < 20 && !client.Get("/healthz"); ++tries) {
            }
            std::string secret = cfg.mix == Mix::Submit ? SignIn(client, device) : "";
            connected.count_down();
            go.wait();
            for (long i = 0; Clock::now() < until && issued.fetch_add(1) < cfg.maxRequests; ++i) {
                // The mix: 5 level reports, 2 resumes, 3 version requests in 10.
                int kind = cfg.mix == Mix::Default ? static_cast<int>(i % 10) : 0;
                const char* path = cfg.mix == Mix::Submit ? "/tessara/leaderboard/submit"
                                   : kind < 5             ? "/tessara/game/game_end"
                                   : kind < 7             ? "/tessara/resume"
                                                          : "/tessara/spec/get_spec_data_version";
                std::string body = cfg.mix == Mix::Submit
                                       ? Form(device, "&secret=" + secret + "&leaderboard_id=bench-" + run + "&score=" +
                                                          std::to_string(1 + i % 50))
                                       : Form(device, kind < 5 ? "&gid=" + std::to_string(1 + i % 50) : "");
                auto t0 = Clock::now();
                auto res = client.Post(path, body, "application/x-www-form-urlencoded");
                lat.push_back(std::chrono::duration<float, std::milli>(Clock::now() - t0).count());
                ++part.requests;
                if (!res || res->status != 200) {
                    ++part.failures;
                    continue;
                }
                if (cfg.mix == Mix::Submit) ++part.ackedScores;
                else if (kind < 5) ++part.ackedLevel;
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
        out.ackedScores += parts[c].ackedScores;
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        out.p50ms = all[all.size() / 2];
        out.p99ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return out;
}

void Print(const char* name, const Result& r, const Result* bare = nullptr) {
    double rate = r.requests / r.seconds;
    std::printf("%-34s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%ld requests, %ld failed, %.1f s)", name, rate, r.p50ms,
                r.p99ms, r.requests, r.failures, r.seconds);
    if (bare) std::printf("  = %.3f of the bare server", rate / (bare->requests / bare->seconds));
    std::printf("\n");
}

int FreePort() {
    httplib::Server probe;
    return probe.bind_to_any_port("127.0.0.1");
}

// The baseline: the same library with the same settings, a fixed answer, no store.
Result MeasureBare(const Config& cfg) {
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
    auto r = Load(port, cfg);
    bare.stop();
    t.join();
    return r;
}

backend::ServerSettings BenchSettings(const Config& cfg) {
    backend::ServerSettings settings;
    settings.port = 0;
    settings.accessLog = false;
    settings.threads = cfg.connections + 8;
    return settings;
}

// One load on a server in this process over the store; false when an acknowledged write is not
// in the store afterwards.
bool MeasureServer(backend::Store& store, const Config& cfg, const char* name, const Result& bare) {
    long levels = store.Count("level_event"), resumes = store.Count("session_event"), scores = store.Count("score");
    backend::GameServer server(store, BenchSettings(cfg), std::make_unique<backend::TestStoreReceiptVerifier>(""));
    int port = server.Start();
    auto r = Load(port, cfg);
    server.Stop();
    Print(name, r, &bare);
    if (cfg.mix == Mix::Submit) {
        // Every submit keeps one line per board and day, so only the line count can be checked.
        std::printf("  %lld score lines for %d signed-in devices\n", static_cast<long long>(store.Count("score") - scores),
                    cfg.connections);
        return true;
    }
    levels = store.Count("level_event") - levels;
    resumes = store.Count("session_event") - resumes;
    bool kept = levels == r.ackedLevel && resumes == r.ackedResume;
    std::printf("  acknowledged writes in the database: level %ld/%ld, resume %ld/%ld -> %s\n", levels, r.ackedLevel,
                resumes, r.ackedResume, kept ? "all there" : "MISSING");
    return kept;
}

template <class StoreType>
void PrintCommits(StoreType& store) {
    auto [commits, writes] = store.CommitStats();
    std::printf("  %lld writes in %lld commits (%.1f per commit)\n", static_cast<long long>(writes),
                static_cast<long long>(commits), commits ? double(writes) / double(commits) : 0.0);
}

// A load of level reports and resumes through the proxy; a third of the way in, instance 1 of the
// cluster is SIGKILLed, two thirds in it is started again. Every acknowledged write must be in the
// database, and the load must go on meanwhile on the other instances.
bool KillBehindTheProxy(const Config& cfg, const char* db) {
    backend::PgConnection conn(db);
    auto count = [&](const char* table) { return conn.Run((std::string("SELECT COUNT(*) FROM ") + table).c_str()).Int(0, 0); };
    auto levels = count("level_event"), sessions = count("session_event");
    Config c = cfg;
    c.seconds = std::max(3.0, cfg.seconds * 2);
    const std::string script = std::string(TESSARA_SOURCE_DIR) + "/scripts/cluster.sh";
    std::thread chaos;
    auto r = Load(cfg.proxyPort, c, [&] {
        chaos = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(c.seconds / 3));
            if (std::system((script + " kill 1").c_str()) != 0) std::printf("  could not kill instance 1\n");
            std::this_thread::sleep_for(std::chrono::duration<double>(c.seconds / 3));
            if (std::system((script + " revive 1 > /dev/null").c_str()) != 0) std::printf("  could not revive instance 1\n");
        });
    });
    chaos.join();
    levels = count("level_event") - levels;
    sessions = count("session_event") - sessions;
    bool kept = levels >= r.ackedLevel && sessions >= r.ackedResume;
    Print("through the proxy, instance killed", r);
    std::printf("  acknowledged writes in the database: level %ld/%ld, resume %ld/%ld -> %s\n", static_cast<long>(levels),
                r.ackedLevel, static_cast<long>(sessions), r.ackedResume, kept ? "none lost" : "LOST WRITES");
    return kept;
}

// Holds 300 silent and 70 slow connections (one header byte every 4 s) on host:port and asks for
// /healthz once a second for the given seconds, each with a 1 s limit. Prints how many answered.
void SlowClients(int port, const char* name, int seconds) {
    auto open = [port] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    std::vector<int> silent, slow;
    for (int i = 0; i < 300; ++i) silent.push_back(open());
    for (int i = 0; i < 70; ++i) slow.push_back(open());
    const std::string head = "POST /tessara/resume HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (std::size_t at = 0; !done; ++at) {
            for (int& fd : slow) {
                if (fd < 0) continue;
                char c = at < head.size() ? head[at] : 'X';
                // A connection the other side ended is opened again, as an attacker would.
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
                    ::close(fd);
                    fd = open();
                }
            }
            for (int i = 0; i < 40 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    int answered = 0;
    double worst = 0;
    for (int s = 0; s < seconds; ++s) {
        auto t0 = Clock::now();
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(1, 0);
        auto r = c.Get("/healthz");
        double took = std::chrono::duration<double>(Clock::now() - t0).count();
        if (r && r->status == 200) {
            ++answered;
            worst = std::max(worst, took);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, 1.0 - took)));
    }
    done = true;
    trickle.join();
    for (int fd : silent) if (fd >= 0) ::close(fd);
    for (int fd : slow) if (fd >= 0) ::close(fd);
    std::printf("%-34s health answered within 1 s: %d of %d (slowest answer %.3f s)\n", name, answered, seconds, worst);
}

}  // namespace

int main(int argc, char** argv) {
    Config cfg;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--seconds") cfg.seconds = std::stod(v);
        else if (a == "--connections") cfg.connections = std::stoi(v);
        else if (a == "--max-requests") cfg.maxRequests = std::stol(v);
        else if (a == "--proxy") cfg.proxyPort = std::stoi(v);
        else if (a == "--instance") cfg.instancePort = std::stoi(v);
        else if (a == "--only") cfg.only = v;
    }
    if (const char* uri = std::getenv("TESSARA_BENCH_POSTGRES")) cfg.postgres = uri;
    auto folder = fs::temp_directory_path() / ("tessara-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;
    auto content = backend::LoadContent(fs::path(TESSARA_SOURCE_DIR) / "content");

    // Each kind against the bare server first, then against the server on each store.
    const std::pair<Mix, const char*> mixes[] = {{Mix::Default, "mix"}, {Mix::Report, "level report"}, {Mix::Submit, "submit"}};
    std::vector<Result> bare;
    auto skipped = [&](const char* name) { return !cfg.only.empty() && cfg.only != name; };
    for (const auto& [mix, name] : mixes) {
        if (skipped(name)) {
            bare.emplace_back();
            continue;
        }
        Config c = cfg;
        c.mix = mix;
        bare.push_back(MeasureBare(c));
        Print((std::string("bare server (baseline), ") + name).c_str(), bare.back());
    }
    for (bool fullSync : {true, false}) {
        backend::SqliteStore::Options options;
        options.path = (folder / (fullSync ? "full.sqlite" : "normal.sqlite")).string();
        options.fullSync = fullSync;
        backend::SqliteStore store(options);
        store.Publish(content);
        for (std::size_t m = 0; m < std::size(mixes); ++m) {
            if ((!fullSync && mixes[m].first != Mix::Default) || skipped(mixes[m].second)) continue;
            Config c = cfg;
            c.mix = mixes[m].first;
            auto name = std::string("SQLite, sync ") + (fullSync ? "full, " : "normal, ") + mixes[m].second;
            if (!MeasureServer(store, c, name.c_str(), bare[m])) status = 1;
            PrintCommits(store);
        }
    }
    if (!cfg.postgres.empty()) {
        backend::PostgresStore::Options options;
        options.uri = cfg.postgres;
        backend::PostgresStore store(options);
        store.Publish(content);
        for (std::size_t m = 0; m < std::size(mixes); ++m) {
            if (skipped(mixes[m].second)) continue;
            Config c = cfg;
            c.mix = mixes[m].first;
            auto name = std::string("PostgreSQL, ") + mixes[m].second;
            if (!MeasureServer(store, c, name.c_str(), bare[m])) status = 1;
            PrintCommits(store);
        }
    }
    if (cfg.proxyPort > 0) {
        // The cluster's instances on PostgreSQL behind the proxy, beside the bare server's mix.
        Config c = cfg;
        auto through = Load(cfg.proxyPort, c);
        Print("through the proxy, mix", through, &bare[0]);
        if (const char* db = std::getenv("TESSARA_BENCH_CLUSTER_DB"))
            if (!KillBehindTheProxy(cfg, db)) status = 1;
        SlowClients(cfg.proxyPort, "through the proxy", 30);
        if (cfg.instancePort > 0) SlowClients(cfg.instancePort, "straight at one instance", 30);
    }

    // The server program killed with SIGKILL in the middle of a load.
    if (cfg.only.empty()) {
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
