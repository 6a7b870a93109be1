/*
 * Turns preference keys and values into the unreadable text the base store keeps in its rows, and
 * back. One keyed hash serves every purpose, told apart by its lane number: 1 and 2 for the halves
 * of a key, 3 for the check sum, 7 for the key stream. Encoding goes through tag, bytes, check
 * sum, XOR and Base64; decoding goes the other way and gives up at the first mismatch. Changing a
 * lane or the secret makes rows already stored unreadable.
 */
#include "engine/ObscuredPrefs.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

std::uint64_t Mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A keyed 64-bit hash: FNV-1a over secret, a separator, the text and a lane, then a final mix.
std::uint64_t KeyedHash(const std::string& secret, const std::string& text, std::uint64_t lane) {
    std::uint64_t h = 1469598103934665603ULL ^ Mix(lane);
    auto feed = [&h](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        // Closes each string, so that "ab" then "c" does not feed the same bytes as "a" then "bc".
        h ^= 0xff;
        h *= 1099511628211ULL;
    };
    feed(secret);
    feed(text);
    feed(secret);
    return Mix(h ^ static_cast<std::uint64_t>(text.size()));
}

std::string Hex(std::uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
    return out;
}

const char* B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t n =
            (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8) | std::uint8_t(in[i + 2]);
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += B64[(n >> 6) & 63];
        out += B64[n & 63];
    }
    if (i < in.size()) {
        std::uint32_t n = std::uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= std::uint8_t(in[i + 1]) << 8;
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += i + 1 < in.size() ? B64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool FromBase64(const std::string& in, std::string& out) {
    out.clear();
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=') break;
        const char* p = std::strchr(B64, c);
        // strchr also finds the terminator when c is a zero byte, hence the second test.
        if (!p || !*p) return false;
        acc = (acc << 6) | static_cast<std::uint32_t>(p - B64);
        bits += 6;
        // A byte leaves once eight bits are held: two characters bring 12, of which 8 go out and 4
        // wait for the next.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return true;
}

// XOR with a key stream seeded from the secret and the clear key.
void Crypt(std::string& data, const std::string& secret, const std::string& key) {
    // XOR undoes itself, so the same call encodes and decodes. Byte 10, for example, takes bits 16
    // to 23 of the second state.
    std::uint64_t state = KeyedHash(secret, key, 7);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 8 == 0) state = Mix(state);
        data[i] = static_cast<char>(data[i] ^ static_cast<char>((state >> ((i % 8) * 8)) & 0xff));
    }
}

}  // namespace

// The base constructor loads rows in stored form and decodes none, so it can run before the secret
// is set.
ObscuredPrefs::ObscuredPrefs(const std::filesystem::path& path, std::string s, std::uintmax_t maxBytes)
    : Prefs(path, "obscured", maxBytes), secret(std::move(s)) {}

std::string ObscuredPrefs::EncodeKey(const std::string& key) const {
    return Hex(KeyedHash(secret, key, 1)) + Hex(KeyedHash(secret, key, 2));
}

std::string ObscuredPrefs::EncodeValue(const std::string& key, const Value& value) const {
    std::string plain;
    if (auto* i = std::get_if<int>(&value)) {
        plain = 'i';
        plain.append(reinterpret_cast<const char*>(i), sizeof(int));
    } else if (auto* f = std::get_if<float>(&value)) {
        plain = 'f';
        plain.append(reinterpret_cast<const char*>(f), sizeof(float));
    } else {
        plain = 's';
        plain += std::get<std::string>(value);
    }
    // The key is part of the check, so a value copied into another key's row fails it.
    std::uint64_t check = KeyedHash(secret, key + '\x1f' + plain, 3);
    plain.append(reinterpret_cast<const char*>(&check), 4);
    Crypt(plain, secret, key);
    return Base64(plain);
}

std::optional<Prefs::Value> ObscuredPrefs::DecodeValue(const std::string& key,
                                                       const std::string& stored) const {
    std::string plain;
    // A tag and four check bytes are the least a row can hold; this also keeps body[0] below
    // within bounds.
    if (!FromBase64(stored, plain) || plain.size() < 5) return std::nullopt;
    Crypt(plain, secret, key);
    std::string body = plain.substr(0, plain.size() - 4);
    std::uint64_t check = KeyedHash(secret, key + '\x1f' + body, 3);
    if (std::memcmp(&check, plain.data() + body.size(), 4) != 0) return std::nullopt;
    switch (body[0]) {
        case 'i': {
            // memcpy below reads a fixed number of bytes, so the length must match exactly.
            if (body.size() != 1 + sizeof(int)) return std::nullopt;
            int v;
            std::memcpy(&v, body.data() + 1, sizeof v);
            return Value(v);
        }
        case 'f': {
            if (body.size() != 1 + sizeof(float)) return std::nullopt;
            float v;
            std::memcpy(&v, body.data() + 1, sizeof v);
            return Value(v);
        }
        case 's':
            return Value(body.substr(1));
        default:
            return std::nullopt;
    }
}

}  // namespace engine
