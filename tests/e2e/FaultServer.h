#pragma once

// A game server on 127.0.0.1 written on bare sockets, so that an answer can break the rules of
// HTTP: cut short, reset, dribbled, endless, late. Every request is recorded; a callback chooses
// the answer by path. Each connection answers one request and closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faultserver {

// What the server does with one request.
struct Reply {
    enum class Mode {
        Whole,      // the bytes at once, then close
        Reset,      // no answer: the connection is reset
        Drip,       // the bytes one a second
        Late,       // the bytes after delaySeconds
        Endless,    // the head, then filler until the client hangs up (or `total` bytes are sent)
    };
    Mode mode = Mode::Whole;
    std::string bytes;          // the raw answer, head included
    double delaySeconds = 0.0;  // Late
    std::size_t total = 0;      // Endless: stop after this many filler bytes (0 = never)
    char filler = '[';
};

// A complete HTTP answer with its length declared.
inline std::string Http(int status, const std::string& body, const std::string& type = "application/json",
                        const std::string& moreHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + moreHeaders +
           "\r\n" + body;
}

class FaultServer {
public:
    using Chooser = std::function<Reply(const std::string& path)>;

    explicit FaultServer(Chooser chooseReply) : choose(std::move(chooseReply)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~FaultServer() {
        stopping = true;
        acceptor.join();
        for (auto& t : workers) t.join();
        ::close(listener);
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    [[nodiscard]] std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/tessara/"; }
    // The paths asked for, in the order the requests arrived.
    [[nodiscard]] std::vector<std::string> Paths() {
        std::lock_guard lock(mutex);
        return paths;
    }

private:
    void AcceptLoop() {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Waits up to seconds, in short steps so that the server can stop; false when it stops.
    bool Wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (stopping) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopping;
    }
    bool Send(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !stopping) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads the head and a declared body; answers the path, or empty when the request never came.
    std::string ReadRequest(int fd) {
        std::string in;
        char buf[16384];
        std::size_t headEnd = std::string::npos, want = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stopping && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return {};
            in.append(buf, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
                headEnd += 4;
                std::string head = in.substr(0, headEnd);
                for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                auto at = head.find("content-length:");
                if (at != std::string::npos) want = std::stoul(head.substr(at + 15));
            }
            if (headEnd != std::string::npos && in.size() >= headEnd + want) {
                auto sp1 = in.find(' ');
                auto sp2 = in.find(' ', sp1 + 1);
                return in.substr(sp1 + 1, sp2 - sp1 - 1);
            }
        }
        return {};
    }

    void Serve(int fd) {
        // A client that stops reading must not hold the server past its end.
        timeval step{0, 200'000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &step, sizeof step);
        const std::string path = ReadRequest(fd);
        if (!path.empty()) {
            {
                std::lock_guard lock(mutex);
                paths.push_back(path);
            }
            Answer(fd, choose(path));
        }
        ::close(fd);
    }

    void Answer(int fd, const Reply& r) {
        switch (r.mode) {
            case Reply::Mode::Whole:
                Send(fd, r.bytes.data(), r.bytes.size());
                break;
            case Reply::Mode::Reset: {
                linger l{1, 0};  // closing now sends a reset instead of an orderly end
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
            case Reply::Mode::Drip:
                for (char c : r.bytes)
                    if (!Send(fd, &c, 1) || !Wait(1.0)) break;
                break;
            case Reply::Mode::Late:
                if (Wait(r.delaySeconds)) Send(fd, r.bytes.data(), r.bytes.size());
                break;
            case Reply::Mode::Endless: {
                if (!Send(fd, r.bytes.data(), r.bytes.size())) break;
                const std::string chunk(64 * 1024, r.filler);
                std::size_t sent = 0;
                while (!stopping && (r.total == 0 || sent < r.total)) {
                    std::size_t n = r.total == 0 ? chunk.size() : std::min(chunk.size(), r.total - sent);
                    if (!Send(fd, chunk.data(), n)) break;
                    sent += n;
                }
                break;
            }
        }
    }

    Chooser choose;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> workers;  // only the acceptor adds to it; joined after it ends
    std::mutex mutex;
    std::vector<std::string> paths;
};

}  // namespace faultserver
