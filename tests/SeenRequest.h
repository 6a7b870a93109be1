/*
 * Copies an httplib request into plain strings and lists, so that a test can still examine it
 * after the handler has returned. From() fills the record once, and the const queries then read
 * only that copy. Field() looks a value up by name in the parsed lists, while FieldOrder() goes
 * back to the raw body for the order on the wire.
 */
#pragma once

#include <httplib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// One request as it arrived at a loopback server inside a test.
struct SeenRequest {
    std::string method, path, contentType, contentLength, expect, body;
    std::vector<std::pair<std::string, std::string>> params;  // URL-encoded fields and query (by name)
    std::vector<std::pair<std::string, std::string>> parts;   // multipart fields (sorted by name)

    static SeenRequest From(const httplib::Request& req) {
        SeenRequest s;
        s.method = req.method;
        s.path = req.path;
        s.contentType = req.get_header_value("Content-Type");
        s.contentLength = req.get_header_value("Content-Length");
        s.expect = req.get_header_value("Expect");
        s.body = req.body;
        for (const auto& [k, v] : req.params) s.params.emplace_back(k, v);
        for (const auto& [k, f] : req.files) s.parts.emplace_back(f.name, f.content);
        std::sort(s.parts.begin(), s.parts.end());
        return s;
    }

    // An exact match, so a header with a charset after the type does not count; the multipart
    // check takes a prefix because a boundary follows the type.
    [[nodiscard]] bool IsUrlEncoded() const { return contentType == "application/x-www-form-urlencoded"; }
    [[nodiscard]] bool IsMultipart() const { return contentType.rfind("multipart/form-data", 0) == 0; }
    // The names of the URL-encoded fields in the order they were sent.
    [[nodiscard]] std::vector<std::string> FieldOrder() const {
        // Read from the body because httplib keeps params in a multimap sorted by name. "b=1&a=2"
        // gives b, a; names stay percent-encoded, and an empty body gives no names.
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start <= body.size() && !body.empty()) {
            auto end = body.find('&', start);
            auto pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
            names.push_back(pair.substr(0, pair.find('=')));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return names;
    }
    [[nodiscard]] std::string Field(const std::string& name) const {
        for (const auto& [k, v] : params)
            if (k == name) return v;
        for (const auto& [k, v] : parts)
            if (k == name) return v;
        // A marker instead of an empty string, so that a missing field differs from one sent
        // empty.
        return "<absent>";
    }
};
