#pragma once

// The wire's JSON type and the lenient member readers and writers that the game, the content
// packer and the server share: a missing or wrong-typed member leaves the default in place.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using PacketJson = nlohmann::ordered_json;

namespace PacketField {

// Texts go out as strings (an unset text is the empty string, never null), ints as numbers.
inline void Write(PacketJson& j, const char* name, const std::string& value) {
    j[name] = value;
}
inline void Write(PacketJson& j, const char* name, const char* value) {
    j[name] = std::string(value);
}
inline void Write(PacketJson& j, const char* name, int value) {
    j[name] = value;
}
inline void Write(PacketJson& j, const char* name, bool value) {
    j[name] = value;
}
inline void Write(PacketJson& j, const char* name, double value) {
    j[name] = value;
}
// Records go out through their to_json(PacketJson&, const T&).
template <class T>
void Write(PacketJson& j, const char* name, const T& value) {
    PacketJson sub;
    to_json(sub, value);
    j[name] = std::move(sub);
}

// Lenient readers: an absent member, or one of an unusable kind, leaves the field as it was. An int
// also takes a decimal text, a text also takes a number's decimal form.
void Read(const PacketJson& j, const char* name, int& out);
void Read(const PacketJson& j, const char* name, std::string& out);
void Read(const PacketJson& j, const char* name, bool& out);
void Read(const PacketJson& j, const char* name, double& out);
// Records are read through their from_json(const PacketJson&, T&); a reader that throws leaves
// the field as it was.
template <class T>
void Read(const PacketJson& j, const char* name, T& out) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    try {
        T value = out;
        from_json(*it, value);
        out = std::move(value);
    } catch (const nlohmann::json::exception&) {
    }
}
// Arrays of records: one element per JSON element; a non-array member leaves the field as it was.
template <class T>
void Read(const PacketJson& j, const char* name, std::vector<T>& out) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_array()) return;
    std::vector<T> rows;
    rows.reserve(it->size());
    for (const auto& element : *it) {
        T row{};
        try {
            if (element.is_object()) from_json(element, row);
        } catch (const nlohmann::json::exception&) {
        }
        rows.push_back(std::move(row));
    }
    out = std::move(rows);
}

}  // namespace PacketField
