/*
 * Builds the values that describe a request, before any transfer starts. Get and Post give a fresh
 * HttpRequest, and the helpers defined here change that object and return it, so calls can be
 * chained. PercentEncode prepares the query text for Get, and RefusedAddress makes a transfer that
 * is over before it began. None of this touches the network.
 */
#include "platform/HttpClient.h"

namespace platform {

std::string PercentEncode(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type keeps bytes from 0x80 up positive, so the two lookups below index HEX from
    // 0 to 15: the byte 0xC3 becomes "%C3" and a space "%20".
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

const char* HttpStateName(HttpState state) {
    switch (state) {
        case HttpState::Pending:
            return "pending";
        case HttpState::Running:
            return "running";
        case HttpState::Finished:
            return "finished";
        case HttpState::Error:
            return "error";
        case HttpState::Aborted:
            return "aborted";
        case HttpState::ConnectTimeout:
            return "connect time-out";
        case HttpState::Timeout:
            return "time-out";
    }
    return "unknown";
}

HttpRequest HttpRequest::Get(std::string url, const std::vector<std::pair<std::string, std::string>>& query) {
    HttpRequest r;
    r.method = "GET";
    if (!query.empty()) {
        std::string q;
        for (const auto& [name, value] : query) {
            if (!q.empty()) q += '&';
            q += PercentEncode(name) + "=" + PercentEncode(value);
        }
        // An address that has a query already is extended: "/list?a=1" with b = "x y" becomes
        // "/list?a=1&b=x%20y".
        url += (url.find('?') == std::string::npos ? '?' : '&');
        url += q;
    }
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::Post(std::string url) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    return r;
}

HttpRequest& HttpRequest::AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::AddField(std::string name, std::string value) {
    // The later of AddField and SetBody decides the kind.
    bodyKind = BodyKind::Form;
    formFields.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::SetBody(std::string bytes, const std::string& contentType) {
    bodyKind = BodyKind::Raw;
    AddHeader("Content-Type", contentType);
    // The size is read before the move below, which may leave bytes empty.
    AddHeader("Content-Length", std::to_string(bytes.size()));
    body = std::move(bytes);
    return *this;
}

HttpRequest& HttpRequest::SetTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeoutSeconds = connectSeconds;
    totalTimeoutSeconds = totalSeconds;
    return *this;
}

bool HttpRequest::FormIsMultipart() const {
    if (formEncoding != FormEncoding::Auto) return formEncoding == FormEncoding::Multipart;
    // Only values count, by bytes and not by letters: 256 stays URL-encoded, 257 makes the whole
    // form multipart.
    for (const auto& field : formFields)
        if (field.second.size() > MULTIPART_THRESHOLD) return true;
    return false;
}

std::shared_ptr<HttpTransfer> HttpClient::RefusedAddress() {
    auto transfer = std::make_shared<HttpTransfer>();
    transfer->state = HttpState::Error;
    transfer->errorText = "the address is not an absolute http or https URL";
    return transfer;
}

}  // namespace platform
