#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

// Serves an httplib server on a free port of 127.0.0.1 from a thread of its own, from Listen()
// until this is destroyed. A test server declares it after everything its handlers use, so that
// serving stops before the rest goes.
class ServerThread {
public:
    ServerThread() = default;
    ~ServerThread() {
        if (!server) return;
        server->stop();
        thread.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Returns once the server takes connections (a stop before that would be missed, and the
    // thread never joined).
    void Listen(httplib::Server& s) {
        server = &s;
        port = s.bind_to_any_port("127.0.0.1");
        thread = std::thread([&s] { s.listen_after_bind(); });
        while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server* server = nullptr;
    std::thread thread;
    int port = 0;
};
