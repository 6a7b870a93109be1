#include "GuardedHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>

// The library's own serving of one connection. It is private to the library's server, which calls
// it virtually; the override below must run it for the connection it watches, so it calls the
// library's definition by its linker name (the Itanium C++ ABI passes the object first).
extern "C++" bool LibraryServesSocket(httplib::Server* server,
                                      socket_t sock) asm("_ZN7httplib6Server24process_and_close_socketEi");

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
    bool served = LibraryServesSocket(this, sock);
    deadlines.Forget(currentTicket);
    currentTicket = 0;
    return served;
}

}  // namespace backend
