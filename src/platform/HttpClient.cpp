/*
 * Runs HTTP transfers without blocking, on libcurl's multi interface. Start checks the address,
 * sets up an easy handle and registers it; Poll moves the registered transfers forward, copies
 * each result into its HttpTransfer and releases the handle. The caller and the client share the
 * HttpTransfer, so the result outlives the libcurl side. Nothing progresses between calls to Poll,
 * and aborting a transfer marks it and frees its handle at once.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

namespace platform {

namespace {

// Rounds to the nearest millisecond, so 1.5 gives 1500. Zero or less gives 0, on which Start
// leaves the option unset and libcurl's default applies.
long Millis(double seconds) {
    return seconds > 0.0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0L;
}

}  // namespace

struct HttpClient::Impl {
    // Holds what libcurl points into while a transfer runs: the post data, the error buffer and
    // the entry itself as the write callback's user pointer. It lives behind a unique_ptr so that
    // its address stays fixed when ownership moves into the map.
    struct Entry {
        CURL* easy = nullptr;
        std::shared_ptr<HttpTransfer> transfer;
        curl_slist* headers = nullptr;
        curl_mime* mime = nullptr;
        std::string postData;
        std::size_t maxBody = 0;
        bool writeFailed = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    // libcurl's write callback. Nothing may be thrown through libcurl: a body past the limit, or
    // memory running out, answers 0, which makes libcurl end the transfer with a write error.
    static size_t AppendBody(char* data, size_t size, size_t count, void* user) noexcept {
        auto* entry = static_cast<Entry*>(user);
        const size_t n = size * count;
        try {
            std::string& body = entry->transfer->body;
            // Written as a subtraction so the sum cannot overflow. With a limit of 65536, 60000
            // bytes held and 16384 arriving, 60000 exceeds 49152 and the body is refused.
            if (entry->maxBody != 0 && (n > entry->maxBody || body.size() > entry->maxBody - n)) {
                entry->transfer->bodyTooLarge = true;
                return 0;
            }
            body.append(data, n);
            return n;
        } catch (...) {
            entry->writeFailed = true;
            return 0;
        }
    }

    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Entry>> entries;

    // The order matters: the handle leaves the multi handle before its cleanup, the header list
    // and form are freed once nothing uses them, and erasing the entry last frees the buffers.
    void Release(CURL* easy) {
        auto it = entries.find(easy);
        if (it == entries.end()) return;
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        if (it->second->headers) curl_slist_free_all(it->second->headers);
        if (it->second->mime) curl_mime_free(it->second->mime);
        entries.erase(it);
    }
};

HttpClient::HttpClient() : impl(std::make_unique<Impl>()) {
    // libcurl's global setup is process-wide, so it runs once however many clients are created.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // The easy handles have to be removed before the multi handle is cleaned up.
    AbortAll();
    curl_multi_cleanup(impl->multi);
}

// Accepts only http and https with a host: "example.com/x" fails for want of a scheme, and an ftp
// address parses but fails the scheme test.
bool HttpClient::IsAbsoluteHttpUrl(const std::string& url) {
    CURLU* parts = curl_url();
    if (!parts) return false;
    // Start as null so that the curl_free calls below are harmless when parsing stops early.
    char* scheme = nullptr;
    char* host = nullptr;
    // Without a guessing flag the parser refuses an address that does not name its scheme.
    bool ok = curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
              curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        const std::string_view s(scheme);
        ok = (s == "http" || s == "https") && host[0] != '\0';
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parts);
    return ok;
}

// A failure to set up is reported through the state and error text of the returned transfer, not
// by throwing or returning null there.
std::shared_ptr<HttpTransfer> HttpClient::Start(const HttpRequest& request) {
    if (!IsAbsoluteHttpUrl(request.url)) return RefusedAddress();
    auto transfer = std::make_shared<HttpTransfer>();
    CURL* easy = curl_easy_init();
    if (!easy) {
        transfer->state = HttpState::Error;
        transfer->errorText = "could not create a transfer";
        return transfer;
    }
    auto entry = std::make_unique<Impl::Entry>();
    entry->easy = easy;
    entry->transfer = transfer;

    // libcurl copies this string. Redirects are not followed, as that option keeps its default, so
    // a 302 comes back as the answer.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // AppendBody enforces this while reading, which covers answers that declare no length.
    entry->maxBody = request.maxBodyBytes;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, entry.get());
    // A declared length past the limit is refused before any byte is read.
    if (request.maxBodyBytes != 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry->errorBuffer);
    if (!request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    if (long ms = Millis(request.connectTimeoutSeconds))
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
    if (long ms = Millis(request.totalTimeoutSeconds)) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);

    // No expect-continue handshake: bodies go out at once.
    entry->headers = curl_slist_append(entry->headers, "Expect:");
    for (const auto& [name, value] : request.headers)
        entry->headers = curl_slist_append(entry->headers, (name + ": " + value).c_str());

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // Only the verb changes; a PUT, for example, has its body set up by the same code as a
        // POST.
        if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.bodyKind == HttpRequest::BodyKind::Form && request.FormIsMultipart()) {
            entry->mime = curl_mime_init(easy);
            for (const auto& [name, value] : request.formFields) {
                curl_mimepart* part = curl_mime_addpart(entry->mime);
                curl_mime_name(part, name.c_str());
                // The size is passed so that a value with zero bytes in it is sent whole; libcurl
                // keeps its own copy.
                curl_mime_data(part, value.data(), value.size());
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, entry->mime);
        } else {
            if (request.bodyKind == HttpRequest::BodyKind::Form) {
                // Builds pairs such as name=Otter&count=50, encoding both sides so that an '&' or
                // '=' inside a value cannot split it.
                for (const auto& [name, value] : request.formFields) {
                    if (!entry->postData.empty()) entry->postData += '&';
                    entry->postData += PercentEncode(name) + "=" + PercentEncode(value);
                }
            } else if (request.bodyKind == HttpRequest::BodyKind::Raw) {
                entry->postData = request.body;
            }
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(entry->postData.size()));
            // libcurl keeps this pointer and does not copy the data, so postData must not change
            // until the transfer is released.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry->postData.c_str());
        }
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry->headers);

    // The entry is not in the map yet, so Release would not find it; on failure its resources are
    // freed by hand.
    if (curl_multi_add_handle(impl->multi, easy) != CURLM_OK) {
        transfer->state = HttpState::Error;
        transfer->errorText = "could not start the transfer";
        curl_easy_cleanup(easy);
        if (entry->headers) curl_slist_free_all(entry->headers);
        if (entry->mime) curl_mime_free(entry->mime);
        return transfer;
    }
    transfer->state = HttpState::Running;
    impl->entries.emplace(easy, std::move(entry));
    return transfer;
}

// Advances the transfers once without waiting, then collects those that ended. Returns how many
// are still active.
std::size_t HttpClient::Poll(std::vector<std::shared_ptr<HttpTransfer>>* finished) {
    if (impl->entries.empty()) return 0;
    int running = 0;
    curl_multi_perform(impl->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The handle and result are copied out of the message because removing the handle in
        // Release invalidates it.
        CURL* easy = msg->easy_handle;
        auto it = impl->entries.find(easy);
        if (it == impl->entries.end()) continue;
        auto& transfer = *it->second->transfer;
        CURLcode rc = msg->data.result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.statusCode);
        // This means only that an HTTP answer arrived: a 404 or 500 also ends as Finished, and the
        // caller has to look at the status code.
        if (rc == CURLE_OK) {
            transfer.state = HttpState::Finished;
            struct curl_header* date = nullptr;
            if (curl_easy_header(easy, "Date", 0, CURLH_HEADER, -1, &date) == CURLHE_OK && date && date->value)
                transfer.dateHeader = std::string(date->value).substr(0, 64);
        } else {
            if (rc == CURLE_OPERATION_TIMEDOUT) {
                // A connect time of 0 means no connection was made, so even the total limit
                // running out during connecting is reported as ConnectTimeout.
                curl_off_t connected = 0;
                curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
                transfer.state = connected == 0 ? HttpState::ConnectTimeout : HttpState::Timeout;
            } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
                transfer.state = HttpState::Aborted;
            } else {
                transfer.state = HttpState::Error;
            }
            // A declared length over the limit ends the transfer without AppendBody refusing
            // anything, so the flag is set here to give both cases the same result.
            if (rc == CURLE_FILESIZE_EXCEEDED) transfer.bodyTooLarge = true;
            if (transfer.bodyTooLarge) {
                // A partial body is dropped and its memory given back. After other failures the
                // bytes received so far stay in the transfer.
                transfer.body.clear();
                transfer.body.shrink_to_fit();
                transfer.errorText = "the answer is larger than the limit of " +
                                     std::to_string(it->second->maxBody) + " bytes";
            } else if (it->second->writeFailed) {
                transfer.body.clear();
                transfer.body.shrink_to_fit();
                transfer.errorText = "out of memory while reading the answer";
            } else {
                transfer.errorText =
                    it->second->errorBuffer[0] ? it->second->errorBuffer : curl_easy_strerror(rc);
            }
        }
        // Shared before Release, which erases the entry and with it the client's own reference.
        if (finished) finished->push_back(it->second->transfer);
        impl->Release(easy);
    }
    return impl->entries.size();
}

void HttpClient::Abort(const std::shared_ptr<HttpTransfer>& transfer) {
    if (!transfer) return;
    for (auto& [easy, entry] : impl->entries) {
        if (entry->transfer == transfer) {
            transfer->state = HttpState::Aborted;
            // Release erases the element this loop stands on, so the function has to return right
            // after it.
            impl->Release(easy);
            return;
        }
    }
}

void HttpClient::AbortAll() {
    while (!impl->entries.empty()) {
        // Fetched anew each round, because Release invalidates the iterator.
        auto it = impl->entries.begin();
        it->second->transfer->state = HttpState::Aborted;
        impl->Release(it->first);
    }
}

std::size_t HttpClient::ActiveCount() const {
    return impl->entries.size();
}

// Blocks until nothing is active or the time is up, sleeping up to 10 ms between rounds. Poll runs
// at least once even with a limit of 0, and transfers still running at the limit stay active.
void HttpClient::RunUntilIdle(double maxSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (Poll() > 0 && std::chrono::steady_clock::now() < until) {
        int fds = 0;
        curl_multi_poll(impl->multi, nullptr, 0, 10, &fds);
    }
}

}  // namespace platform
