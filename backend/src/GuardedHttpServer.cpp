#include "GuardedHttpServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace backend {

namespace {
// The connection the calling request thread serves: each connection is served from start to end
// on one thread, so its hooks find their ticket here.
thread_local std::uint64_t currentTicket = 0;
thread_local bool cutAfterAnswer = false;

// Answers this request and ends its connection: the rest of its body may still be on its way. The
// answer says so, so no client sends its next request down a connection about to close.
void EndAfterAnswer(const httplib::Request& req, httplib::Response& res) {
    auto& headers = const_cast<httplib::Request&>(req).headers;  // the server's own request object
    headers.erase("Connection");
    headers.emplace("Connection", "close");
    res.set_header("Connection", "close");
    cutAfterAnswer = true;
}

// Waits until the socket has something to read (or room to write), it failed, or the time is up.
bool Ready(socket_t sock, short events, std::chrono::microseconds wait) {
    pollfd p{sock, events, 0};
    auto ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
    int n = 0;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// The numeric address and port of a socket's end: the peer's or its own.
void AddressOf(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* a = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(sock, a, &length) : ::getsockname(sock, a, &length)) != 0) return;
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (::getnameinfo(a, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One accepted connection as the library's request handling reads and writes it: reads wait at
// most the read timeout for each piece and go through a buffer (the request line and headers are
// read a byte at a time), writes wait at most the write timeout. One stream serves every request
// of the connection, so bytes read past one request are the next one's.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(socket_t socket, std::chrono::microseconds readWait, std::chrono::microseconds writeWait)
        : sock(socket), readTimeout(readWait), writeTimeout(writeWait) {}

    [[nodiscard]] bool Buffered() const { return from < to; }
    bool is_readable() const override { return Buffered() || Ready(sock, POLLIN, readTimeout); }
    bool is_writable() const override { return Ready(sock, POLLOUT, writeTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (!Buffered()) {
            if (!is_readable()) return -1;
            if (size >= sizeof buffer) return httplib::detail::read_socket(sock, ptr, size, 0);
            auto n = httplib::detail::read_socket(sock, buffer, sizeof buffer, 0);
            if (n <= 0) return n;
            from = 0;
            to = static_cast<std::size_t>(n);
        }
        auto n = std::min(size, to - from);
        std::memcpy(ptr, buffer + from, n);
        from += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return httplib::detail::send_socket(sock, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock, false, ip, port); }
    socket_t socket() const override { return sock; }

private:
    socket_t sock;
    std::chrono::microseconds readTimeout;
    std::chrono::microseconds writeTimeout;
    char buffer[4096];
    std::size_t from = 0, to = 0;
};

std::chrono::microseconds Span(time_t sec, time_t usec) {
    return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

std::uint64_t ContentLength(const httplib::Request& req) {
    auto text = req.get_header_value("Content-Length");
    std::uint64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    return ec == std::errc() && ptr == text.data() + text.size() ? n : 0;
}
}  // namespace

RequestDeadlines::RequestDeadlines(std::chrono::milliseconds requestDeadline)
    : deadline(requestDeadline), thread([this] { Loop(); }) {}

RequestDeadlines::~RequestDeadlines() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
    for (auto& [ticket, w] : watched) ::close(w.fd);
}

std::uint64_t RequestDeadlines::Watch(int sock) {
    int fd = ::dup(sock);
    if (fd < 0) return 0;
    std::lock_guard lock(mutex);
    watched[++next] = {fd, Clock::now() + deadline};
    return next;
}

void RequestDeadlines::Renew(std::uint64_t ticket) {
    std::lock_guard lock(mutex);
    if (auto it = watched.find(ticket); it != watched.end()) it->second.due = Clock::now() + deadline;
}

void RequestDeadlines::Cut(std::uint64_t ticket) {
    std::lock_guard lock(mutex);
    if (auto it = watched.find(ticket); it != watched.end()) ::shutdown(it->second.fd, SHUT_RDWR);
}

void RequestDeadlines::Forget(std::uint64_t ticket) {
    std::lock_guard lock(mutex);
    if (auto it = watched.find(ticket); it != watched.end()) {
        ::close(it->second.fd);
        watched.erase(it);
    }
}

void RequestDeadlines::Loop() {
    // Looks a few times per deadline, so a connection ends at most a quarter deadline late.
    auto tick = std::clamp(deadline / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(250));
    std::unique_lock lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, tick, [this] { return stopping; });
        auto now = Clock::now();
        for (auto& [ticket, w] : watched) {
            if (w.due > now) continue;
            // Wakes the request thread out of its read or write; the thread then closes the socket.
            ::shutdown(w.fd, SHUT_RDWR);
            w.due = Clock::time_point::max();
        }
    }
}

GuardedHttpServer::GuardedHttpServer(std::size_t maxBodyBytes, std::chrono::milliseconds requestDeadline)
    : bodyLimit(maxBodyBytes), deadlines(requestDeadline) {
    set_payload_max_length(maxBodyBytes);
    httplib::Server::set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return BeforeRouting(req, res); });
    httplib::Server::set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { AfterAnswer(req, res); });
}

GuardedHttpServer& GuardedHttpServer::Post(const std::string& pattern, Handler handler) {
    httplib::Server::Post(
        pattern, [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
            // The request object is the server's own (non-const) one; the body goes where the library
            // would have put it.
            auto outcome = ReadBody(const_cast<httplib::Request&>(req), reader);
            if (outcome != Body::Whole) {
                res.status = outcome == Body::TooLarge ? 413 : 400;
                EndAfterAnswer(req, res);
                return;
            }
            handler(req, res);
        });
    return *this;
}

GuardedHttpServer& GuardedHttpServer::Get(const std::string& pattern, Handler handler) {
    httplib::Server::Get(pattern, std::move(handler));
    return *this;
}

GuardedHttpServer& GuardedHttpServer::set_pre_routing_handler(HandlerWithResponse handler) {
    preRouting = std::move(handler);
    return *this;
}

GuardedHttpServer& GuardedHttpServer::set_logger(httplib::Logger logger) {
    accessLog = std::move(logger);
    return *this;
}

GuardedHttpServer::Body GuardedHttpServer::ReadBody(httplib::Request& req,
                                                    const httplib::ContentReader& reader) const {
    // A URL-encoded form is held to the library's own cap for it, well below the body limit: its
    // fields are short, and long values (receipts) come as multipart.
    bool urlEncoded = req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
    std::size_t limit = urlEncoded
                            ? std::min<std::size_t>(bodyLimit, CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH)
                            : bodyLimit;
    std::size_t total = 0;
    bool over = false;
    auto fits = [&](std::size_t n) {
        total += n;
        over = over || total > limit;
        return !over;
    };
    bool ok = false;
    if (req.is_multipart_form_data()) {
        std::string* content = nullptr;
        ok = reader(
            [&](const httplib::MultipartFormData& item) {
                content = &req.files.emplace(item.name, item)->second.content;
                return true;
            },
            [&](const char* data, std::size_t n) {
                if (!fits(n) || !content) return false;
                content->append(data, n);
                return true;
            });
    } else {
        ok = reader([&](const char* data, std::size_t n) {
            if (!fits(n)) return false;
            req.body.append(data, n);
            return true;
        });
        if (ok && urlEncoded) httplib::detail::parse_query_text(req.body, req.params);
    }
    return ok ? Body::Whole : over ? Body::TooLarge : Body::Broken;
}

httplib::Server::HandlerResponse GuardedHttpServer::BeforeRouting(const httplib::Request& req,
                                                                  httplib::Response& res) {
    // A body announced over the limit is refused before it is read: reading it first would hold
    // the thread for as long as the client cares to send.
    if (ContentLength(req) > bodyLimit) {
        res.status = 413;
        EndAfterAnswer(req, res);
        return HandlerResponse::Handled;
    }
    return preRouting ? preRouting(req, res) : HandlerResponse::Unhandled;
}

void GuardedHttpServer::AfterAnswer(const httplib::Request& req, const httplib::Response& res) {
    if (accessLog) accessLog(req, res);
    if (cutAfterAnswer) {
        cutAfterAnswer = false;
        deadlines.Cut(currentTicket);
    } else {
        deadlines.Renew(currentTicket);
    }
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    currentTicket = deadlines.Watch(sock);
    cutAfterAnswer = false;
    bool served = Serve(sock);
    deadlines.Forget(currentTicket);
    currentTicket = 0;
    ::shutdown(sock, SHUT_RDWR);
    httplib::detail::close_socket(sock);
    return served;
}

bool GuardedHttpServer::Serve(socket_t sock) {
    ConnectionStream stream(sock, Span(read_timeout_sec_, read_timeout_usec_),
                            Span(write_timeout_sec_, write_timeout_usec_));
    bool served = false;
    // Up to the keep-alive count of requests, the last one answered with the connection closing.
    for (std::size_t left = keep_alive_max_count_; left > 0 && (stream.Buffered() || NextRequest(sock)); --left) {
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        if (!served || closed) break;
    }
    return served;
}

bool GuardedHttpServer::NextRequest(socket_t sock) const {
    // Waits in short slices, so a server being stopped is noticed soon.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    auto slice = std::max(Span(idle_interval_sec_, idle_interval_usec_), std::chrono::microseconds(1000));
    while (svr_sock_ != INVALID_SOCKET) {
        if (Ready(sock, POLLIN, slice)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
    }
    return false;
}

}  // namespace backend
