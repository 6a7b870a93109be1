#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// How a transfer ended. Pending and Running are the states before the end.
enum class HttpState { Pending, Running, Finished, Error, Aborted, ConnectTimeout, Timeout };

[[nodiscard]] const char* HttpStateName(HttpState state);

// The text with every byte but the unreserved ones (letters, digits, "-._~") written as "%XX", as
// query and form values go out.
[[nodiscard]] std::string PercentEncode(const std::string& text);

// One HTTP request to make. Build it with the helpers and hand it to HttpClient::Start.
struct HttpRequest {
    enum class BodyKind { None, Raw, Form };
    // Auto: URL-encoded unless some value passes MULTIPART_THRESHOLD characters.
    enum class FormEncoding { Auto, UrlEncoded, Multipart };

    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    BodyKind bodyKind = BodyKind::None;
    std::string body;                                             // Raw
    std::vector<std::pair<std::string, std::string>> formFields;  // Form, in order
    FormEncoding formEncoding = FormEncoding::Auto;
    // A PEM file of certificate authorities to trust instead of the system's (a private server's
    // own authority); empty = the system's. Peers are always verified.
    std::string caFile;
    // Limits in seconds; 0 = none.
    double connectTimeoutSeconds = 0.0;
    double totalTimeoutSeconds = 0.0;
    // The largest answer body taken in; a longer one ends the transfer as an error, so a broken or
    // hostile server cannot grow the program's memory. 0 = no limit (tools only).
    std::size_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;

    // Far above the largest answer of the game (the whole spec tables are well under one MiB).
    static constexpr std::size_t DEFAULT_MAX_BODY_BYTES = std::size_t(4) << 20;

    // Form values up to this many characters go out URL-encoded; a longer one switches the whole
    // form to multipart.
    static constexpr std::size_t MULTIPART_THRESHOLD = 256;

    [[nodiscard]] static HttpRequest Get(std::string url,
                                         const std::vector<std::pair<std::string, std::string>>& query = {});
    [[nodiscard]] static HttpRequest Post(std::string url);

    HttpRequest& AddHeader(std::string name, std::string value);
    HttpRequest& AddField(std::string name, std::string value);
    // A raw body with "Content-Type" and "Content-Length" headers.
    HttpRequest& SetBody(std::string bytes, const std::string& contentType);
    HttpRequest& SetJsonBody(std::string json) { return SetBody(std::move(json), "application/json"); }
    HttpRequest& SetTimeouts(double connectSeconds, double totalSeconds);

    // Whether the form goes out as multipart (asked for, or some value is longer than the threshold
    // under Auto).
    [[nodiscard]] bool FormIsMultipart() const;
};

// The state and answer of one started request; updated by HttpClient::Poll.
class HttpTransfer {
public:
    [[nodiscard]] HttpState State() const { return state; }
    [[nodiscard]] bool IsDone() const { return state != HttpState::Pending && state != HttpState::Running; }
    [[nodiscard]] bool Succeeded() const { return state == HttpState::Finished; }
    [[nodiscard]] long StatusCode() const { return statusCode; }
    [[nodiscard]] const std::string& Body() const { return body; }
    // The client's description of a failure (no secrets: it names the host, never the fields).
    [[nodiscard]] const std::string& ErrorText() const { return errorText; }
    // The answer passed the request's size limit (the transfer then ended with an error).
    [[nodiscard]] bool BodyTooLarge() const { return bodyTooLarge; }
    // The answer's "Date" header as sent (empty without one).
    [[nodiscard]] const std::string& DateHeader() const { return dateHeader; }

private:
    friend class HttpClient;
    HttpState state = HttpState::Pending;
    long statusCode = 0;
    std::string body;
    std::string errorText;
    std::string dateHeader;
    bool bodyTooLarge = false;
};

// A non-blocking HTTP client over libcurl's multi interface. Start() queues a request; Poll(),
// called once a frame, drives every transfer and never waits. Plain HTTP and HTTPS.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; the transfer reports its progress through Poll(). An address that is not
    // an absolute http or https URL (IsAbsoluteHttpUrl) ends in Error at once, sending nothing.
    std::shared_ptr<HttpTransfer> Start(const HttpRequest& request);
    // Whether url names its scheme (http or https) and a host: a bare name would otherwise be
    // guessed into a look-up of whatever it says.
    [[nodiscard]] static bool IsAbsoluteHttpUrl(const std::string& url);
    // Drives every transfer a step without blocking; answers how many are still running. Transfers
    // that ended in this step are appended to finished in the order they ended.
    std::size_t Poll(std::vector<std::shared_ptr<HttpTransfer>>* finished = nullptr);
    // Stops a running transfer; it ends Aborted.
    void Abort(const std::shared_ptr<HttpTransfer>& transfer);
    void AbortAll();
    [[nodiscard]] std::size_t ActiveCount() const;

    // Polls until every transfer ended or the wall-clock limit passed (tools and tests only).
    void RunUntilIdle(double maxSeconds);

private:
    // A transfer ended in Error for an address IsAbsoluteHttpUrl refuses; both clients answer so.
    [[nodiscard]] static std::shared_ptr<HttpTransfer> RefusedAddress();
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
