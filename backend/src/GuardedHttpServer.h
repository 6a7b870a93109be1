#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace backend {

// Cuts the connections whose request has run past its deadline. The library's own timeouts count
// from the last byte read, so a client that sends one byte every few seconds would hold a request
// thread for ever; here a request must arrive whole and be answered within the deadline of the
// moment its connection began to wait for it.
class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestDeadlines(std::chrono::milliseconds deadline);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // Watches one accepted connection from now on; answers its ticket (0: not watched).
    std::uint64_t Watch(int sock);
    // The connection's next request starts now.
    void Renew(std::uint64_t ticket);
    // Ends the connection at once (after a refusal whose body was left unread).
    void Cut(std::uint64_t ticket);
    // The connection is closed; stop watching it.
    void Forget(std::uint64_t ticket);

private:
    struct Watched {
        int fd;  // a duplicate of the connection's socket, so its number is never reused under us
        Clock::time_point due;
    };
    void Loop();

    std::chrono::milliseconds deadline;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::uint64_t, Watched> watched;
    std::uint64_t next = 0;
    std::thread thread;  // last: starts once everything above is ready
};

// The HTTP server with the limits the library leaves out: a POST body is read through a bounded
// reader, so a body over the limit is refused with 413 whether it is chunked or not, and a
// Content-Length over the limit is refused before a byte of the body is read; and each request has
// a whole-request deadline. Routes, the pre-routing handler and the logger are set as on the
// library's server.
class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer(std::size_t bodyLimit, std::chrono::milliseconds requestDeadline);

    GuardedHttpServer& Post(const std::string& pattern, Handler handler);
    GuardedHttpServer& Get(const std::string& pattern, Handler handler);
    // Runs after the size check, before the body is read.
    GuardedHttpServer& set_pre_routing_handler(HandlerWithResponse handler);
    // Runs once each answer is written.
    GuardedHttpServer& set_logger(httplib::Logger logger);

private:
    // Each accepted connection passes through here on its request thread: watched for its
    // deadline, its requests served, then closed.
    bool process_and_close_socket(socket_t sock) override;
    // The connection's requests, each through the library's own request handling.
    bool Serve(socket_t sock);
    // Whether a next request begins to arrive within the keep-alive time (and the server runs).
    [[nodiscard]] bool NextRequest(socket_t sock) const;

    enum class Body { Whole, TooLarge, Broken };
    [[nodiscard]] Body ReadBody(httplib::Request& req, const httplib::ContentReader& reader) const;
    HandlerResponse BeforeRouting(const httplib::Request& req, httplib::Response& res);
    void AfterAnswer(const httplib::Request& req, const httplib::Response& res);

    std::size_t bodyLimit;
    RequestDeadlines deadlines;
    HandlerWithResponse preRouting;
    httplib::Logger accessLog;
};

}  // namespace backend
