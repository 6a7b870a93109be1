#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <random>

#include "platform/HttpClient.h"

namespace platform {

// The browser's HttpClient: each request is one emscripten_fetch, started and answered on the
// main thread. The page calls back when a fetch ends; Poll() hands the ended transfers over in
// the order they ended, as the desktop client does, so callers see the same states.
namespace {

constexpr unsigned short READY_HEADERS = 2;
constexpr unsigned short READY_DONE = 4;

std::int64_t NowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string MultipartBoundary() {
    std::random_device rd;
    return "----tessara" + std::to_string(rd()) + std::to_string(rd());
}

// The value of one answer header from the page's raw header block ("Name: value\r\n" lines).
std::string HeaderValue(const std::string& block, const std::string& wanted) {
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && colon == wanted.size() &&
            std::equal(wanted.begin(), wanted.end(), line.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        start = end + 2;
    }
    return {};
}

}  // namespace

struct HttpClient::Impl {
    struct Entry {
        std::shared_ptr<HttpTransfer> transfer;
        emscripten_fetch_t* fetch = nullptr;
        // The client the answer goes to; none once the transfer was let go while still running.
        Impl* owner = nullptr;
        std::string body;
        std::vector<std::string> headerTexts;
        std::vector<const char*> headerPointers;
        std::size_t maxBody = 0;
        std::int64_t startedMillis = 0;
        bool ended = false;
    };

    std::list<std::unique_ptr<Entry>> entries;
    // Ended in the page's callbacks, not yet handed over by Poll.
    std::vector<Entry*> ended;

    // Transfers let go of while their fetch runs. A running fetch cannot be closed safely (the page
    // starts it later and calls back into it whatever the close did), so it is kept until the page
    // calls back, and closed then. They outlive the client that started them.
    static std::list<std::unique_ptr<Entry>>& Orphans() {
        static std::list<std::unique_ptr<Entry>> orphans;
        return orphans;
    }

    static void OnSuccess(emscripten_fetch_t* fetch) { Answered(fetch, true); }
    static void OnError(emscripten_fetch_t* fetch) { Answered(fetch, false); }

    static void Answered(emscripten_fetch_t* fetch, bool succeeded) {
        auto* entry = static_cast<Entry*>(fetch->userData);
        if (entry->ended) return;  // the close of an ended fetch calls back once more
        if (entry->owner) return entry->owner->End(fetch, succeeded);
        entry->ended = true;
        entry->fetch = nullptr;
        emscripten_fetch_close(fetch);
        Orphans().remove_if([entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
    }

    void End(emscripten_fetch_t* fetch, bool succeeded) {
        auto* entry = static_cast<Entry*>(fetch->userData);
        entry->ended = true;
        HttpTransfer& transfer = *entry->transfer;
        transfer.statusCode = fetch->status;
        const bool answered = succeeded || (fetch->status != 0 && fetch->readyState == READY_DONE);
        if (answered) {
            const auto size = static_cast<std::size_t>(fetch->numBytes);
            if (entry->maxBody != 0 && size > entry->maxBody) {
                transfer.state = HttpState::Error;
                transfer.bodyTooLarge = true;
                transfer.errorText =
                    "the answer is larger than the limit of " + std::to_string(entry->maxBody) + " bytes";
            } else {
                transfer.state = HttpState::Finished;
                transfer.body.assign(fetch->data ? fetch->data : "", size);
                const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
                std::string block(length + 1, '\0');
                emscripten_fetch_get_response_headers(fetch, block.data(), block.size());
                block.resize(length);
                transfer.dateHeader = HeaderValue(block, "Date").substr(0, 64);
            }
        } else {
            const double limit = fetch->__attributes.timeoutMSecs;
            const bool timedOut = limit > 0 && static_cast<double>(NowMillis() - entry->startedMillis) >= limit - 1;
            if (timedOut)
                transfer.state = fetch->readyState < READY_HEADERS ? HttpState::ConnectTimeout : HttpState::Timeout;
            else
                transfer.state = HttpState::Error;
            transfer.errorText = timedOut ? "the request timed out" : "the request failed (network error)";
        }
        ended.push_back(entry);
    }

    // Forgets the transfer: an ended fetch is closed now, a running one left to end unheard.
    void Release(Entry* entry) {
        ended.erase(std::remove(ended.begin(), ended.end(), entry), ended.end());
        auto it = std::find_if(entries.begin(), entries.end(), [entry](const auto& e) { return e.get() == entry; });
        if (it == entries.end()) return;
        std::unique_ptr<Entry> owned = std::move(*it);
        entries.erase(it);
        if (!owned->ended && owned->fetch) {
            owned->owner = nullptr;
            Orphans().push_back(std::move(owned));
            return;
        }
        if (emscripten_fetch_t* fetch = owned->fetch) {
            owned->fetch = nullptr;
            emscripten_fetch_close(fetch);
        }
    }
};

HttpClient::HttpClient() : impl(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
    AbortAll();
}

bool HttpClient::IsAbsoluteHttpUrl(const std::string& url) {
    std::size_t hostStart = 0;
    if (url.rfind("http://", 0) == 0)
        hostStart = 7;
    else if (url.rfind("https://", 0) == 0)
        hostStart = 8;
    else
        return false;
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (authority.empty() || authority.front() == ':') return false;
    return authority.find_first_of(" \t\r\n\\") == std::string::npos;
}

std::shared_ptr<HttpTransfer> HttpClient::Start(const HttpRequest& request) {
    if (!IsAbsoluteHttpUrl(request.url)) return RefusedAddress();
    auto transfer = std::make_shared<HttpTransfer>();
    Impl::Entry& entry = *impl->entries.emplace_back(std::make_unique<Impl::Entry>());
    entry.transfer = transfer;
    entry.owner = impl.get();
    entry.maxBody = request.maxBodyBytes;
    for (const auto& [name, value] : request.headers) {
        // The page sets the length itself and refuses a script that does.
        if (name == "Content-Length") continue;
        entry.headerTexts.push_back(name);
        entry.headerTexts.push_back(value);
    }
    if (request.method != "GET") {
        if (request.bodyKind == HttpRequest::BodyKind::Form && request.FormIsMultipart()) {
            const std::string boundary = MultipartBoundary();
            for (const auto& [name, value] : request.formFields)
                entry.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                              "\"\r\n\r\n" + value + "\r\n";
            entry.body += "--" + boundary + "--\r\n";
            entry.headerTexts.push_back("Content-Type");
            entry.headerTexts.push_back("multipart/form-data; boundary=" + boundary);
        } else if (request.bodyKind == HttpRequest::BodyKind::Form) {
            for (const auto& [name, value] : request.formFields) {
                if (!entry.body.empty()) entry.body += '&';
                entry.body += PercentEncode(name) + "=" + PercentEncode(value);
            }
            entry.headerTexts.push_back("Content-Type");
            entry.headerTexts.push_back("application/x-www-form-urlencoded");
        } else if (request.bodyKind == HttpRequest::BodyKind::Raw) {
            entry.body = request.body;
        }
    }
    for (const std::string& text : entry.headerTexts) entry.headerPointers.push_back(text.c_str());
    entry.headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &Impl::OnSuccess;
    attr.onerror = &Impl::OnError;
    attr.userData = &entry;
    attr.requestHeaders = entry.headerPointers.data();
    if (request.method != "GET") {
        attr.requestData = entry.body.data();
        attr.requestDataSize = entry.body.size();
    }
    // The page has one limit for the whole request; a connect limit alone stands for it.
    const double limit = request.totalTimeoutSeconds > 0 ? request.totalTimeoutSeconds : request.connectTimeoutSeconds;
    attr.timeoutMSecs = limit > 0 ? static_cast<unsigned long>(limit * 1000.0 + 0.5) : 0;
    entry.startedMillis = NowMillis();
    transfer->state = HttpState::Running;
    entry.fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!entry.fetch) {
        transfer->state = HttpState::Error;
        transfer->errorText = "could not start the transfer";
        impl->entries.pop_back();
    }
    return transfer;
}

std::size_t HttpClient::Poll(std::vector<std::shared_ptr<HttpTransfer>>* finished) {
    std::vector<Impl::Entry*> done;
    done.swap(impl->ended);
    for (Impl::Entry* entry : done) {
        if (finished) finished->push_back(entry->transfer);
        impl->Release(entry);
    }
    return impl->entries.size();
}

void HttpClient::Abort(const std::shared_ptr<HttpTransfer>& transfer) {
    if (!transfer) return;
    for (auto& entry : impl->entries) {
        if (entry->transfer == transfer) {
            transfer->state = HttpState::Aborted;
            impl->Release(entry.get());
            return;
        }
    }
}

void HttpClient::AbortAll() {
    while (!impl->entries.empty()) {
        Impl::Entry& entry = *impl->entries.front();
        entry.transfer->state = HttpState::Aborted;
        impl->Release(&entry);
    }
}

std::size_t HttpClient::ActiveCount() const {
    return impl->entries.size();
}

// The page answers only between frames: a wait here would never end, so the tools' idle wait
// polls once.
void HttpClient::RunUntilIdle(double) {
    Poll();
}

}  // namespace platform
