#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeadlessApp.h"
#include "SeenRequest.h"
#include "ServerThread.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "server/IRVManager.h"
#include "server/NetCommonData.h"
#include "server/NetworkManager.h"
#include "server/WebCommand.h"
#include "tables/Settings.h"

namespace transporttest {

using Seen = SeenRequest;

// How the server answers one path.
struct Answer {
    std::string body;
    int status = 200;
    int delayMs = 0;
    bool endless = false;  // streams bytes until the client hangs up
};

// A game server on 127.0.0.1 that records every request and answers by path.
class LoopbackServer {
public:
    LoopbackServer() {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Seen s = SeenRequest::From(req);
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(std::move(s));
                auto it = answers.find(req.path);
                answer = it != answers.end() ? it->second
                                             : Answer{R"({"crypt_fail":0,"network_result":1,"order":0})"};
            }
            if (answer.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
            if (answer.endless) {
                res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, '[');
                    return sink.write(chunk.data(), chunk.size());
                });
                return;
            }
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        };
        server.Post(".*", handle);
        server.Get(".*", handle);
        listener.Listen(server);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::string Base() const {
        return listener.Origin() + "/tessara/";
    }
    void SetAnswer(const std::string& path, Answer answer) {
        std::lock_guard<std::mutex> lock(mutex);
        answers[path] = std::move(answer);
    }
    [[nodiscard]] std::vector<Seen> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    [[nodiscard]] std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::vector<Seen> seen;
    std::map<std::string, Answer> answers;
    ServerThread listener;
};

inline constexpr const char* PUSH_ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A fresh application whose transport points at a loopback server, with a known device id.
struct FixtureOptions {
    std::string liveBase;
    bool useServer = true;  // false: no server address configured
    bool offline = false;   // the "offline" setting (--offline)
    bool verify = true;     // take the verified state once the check ends
};

class TransportFixture {
public:
    explicit TransportFixture(FixtureOptions options = {}) {
        tables::Settings settings;
        settings.Set("server_dev", "");
        settings.Set("server_live", options.liveBase);
        settings.Set("server_url", options.useServer ? server.Base() : "");
        settings.Set("offline", options.offline ? "1" : "0");
        settings.Set("push_app_id", PUSH_ID);
        settings.Set("upload_password", "zu_ro_mv_lint?");
        tables::Settings::Install(std::move(settings));
        NetCommonData::SetDeviceIdProvider([] { return std::string("dev-1"); });
        // The transport tests run on the real wall clock.
        engine::AppConfig config = HeadlessConfig(folder.path, std::nullopt);
        config.virtualWallClock = false;
        app = std::make_unique<engine::App>(config);
        // Let the check of the loopback host finish, so that a state a test sets stays.
        auto& checker = IRVManager::Instance().Checker();
        PumpUntil([&] { return !checker.Checking(); });
        if (options.verify) checker.SetStatus(platform::NetStatus::Verified);
    }
    ~TransportFixture() {
        app.reset();
        NetCommonData::SetDeviceIdProvider({});
        tables::Settings::Install(tables::Settings());
    }

    // Runs frames until done() holds or the time is up; answers done().
    template <class F>
    bool PumpUntil(F done, double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) Frame();
        return done();
    }
    void PumpFor(double seconds) {
        PumpUntil([] { return false; }, seconds);
    }
    void Frame() {
        app->Frame(16'667);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    LoopbackServer server;
    std::unique_ptr<engine::App> app;

private:
    TempFolder folder;
};

}  // namespace transporttest
