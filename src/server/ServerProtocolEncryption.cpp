/*
 * Turns text into TripleDES ciphertext written as Base64, and back. Enciphering goes from Encrypt
 * through Run, which pads the text and has RunParallel share the blocks among threads that each
 * call RunBlocks, and ends in Base64Encode. Decrypt takes the reverse path, with Base64Decode
 * first and the padding check last. A failure travels up as an empty optional, which EncryptString
 * and DecryptString turn into the empty text.
 */
#include "server/ServerProtocolEncryption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "engine/ThreadBudget.h"
#include "tables/Settings.h"

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// TripleDES takes 24 key bytes (three keys); a 16-byte text is the two-key form K1 K2 K1.
std::optional<std::string> KeyBytes(std::string_view keyText) {
    // Sizes count bytes, not characters, so a key text with multi-byte UTF-8 characters reaches 24
    // with fewer of them.
    if (keyText.size() == 24) return std::string(keyText);
    if (keyText.size() == 16) return std::string(keyText) + std::string(keyText.substr(0, 8));
    return std::nullopt;
}

// Runs the cipher over whole 8-byte blocks, without padding.
bool RunBlocks(const unsigned char* in, size_t size, unsigned char* out, const std::string& key,
               bool encrypt) {
    // Each call has its own context, because a context holds running state that concurrent workers
    // must not share.
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()), nullptr, encrypt ? 1 : 0) != 1)
        return false;
    // Run adds and checks the padding itself. With the library's padding left on, each worker's
    // range would gain an extra block when enciphering and have its end checked as padding when
    // deciphering.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP lengths are ints: large inputs go through in slices.
    constexpr size_t SLICE = size_t(1) << 30;
    // SLICE is a multiple of 8, so each slice ends on a block boundary and yields as many bytes as
    // it took. That is why done can serve as the offset for both buffers.
    for (size_t done = 0; done < size;) {
        size_t n = std::min(SLICE, size - done);
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(n)) != 1)
            return false;
        done += n;
    }
    int tail = 0;
    // With padding off this writes nothing and fails only if a partial block is left over.
    return EVP_CipherFinal_ex(ctx.get(), out + size, &tail) == 1;
}

// ECB enciphers every block on its own, so a long text is split over a few threads; the packaged
// tables are a few hundred kilobytes and TripleDES manages about 25 MB/s on one core.
bool RunParallel(const std::string& input, std::string& output, const std::string& key, bool encrypt) {
    constexpr size_t MIN_CHUNK = 32 * 1024;
    size_t blocks = input.size() / 8;
    // An input below 64 KiB stays on the calling thread; 100,000 bytes allow at most 100,000 /
    // 32,768 = 3 threads.
    size_t threads = std::min<size_t>({engine::ThreadBudget(), 8,
                                       std::max<size_t>(1, input.size() / MIN_CHUNK)});
    // The 8 spare bytes keep the end pointer passed to the final cipher call inside the buffer;
    // they are cut off again once the work is done.
    output.assign(input.size() + 8, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (threads <= 1) {
        bool ok = RunBlocks(in, input.size(), out, key, encrypt);
        output.resize(input.size());
        return ok;
    }
    // Rounds up to whole blocks, since a range that split a block could not be enciphered alone.
    // For 100,000 bytes on 3 threads, 12,500 blocks give 4,167 each, or 33,336 bytes, and the last
    // range gets the remaining 33,328.
    size_t perThread = (blocks + threads - 1) / threads * 8;
    std::vector<std::thread> workers;
    // Elements are char because vector<bool> packs its flags into shared words, and workers
    // writing neighbouring flags would then race.
    std::vector<char> ok(threads, 0);
    for (size_t t = 0; t < threads; ++t) {
        size_t begin = std::min(input.size(), t * perThread);
        size_t end = std::min(input.size(), begin + perThread);
        // The loop variables are captured by value because they change or end before the worker
        // may run; the rest are locals that outlive the joins below.
        workers.emplace_back(
            [&, t, begin, end] { ok[t] = RunBlocks(in + begin, end - begin, out + begin, key, encrypt); });
    }
    // Neither the output size nor the flags may be touched until every worker has ended.
    for (auto& w : workers) w.join();
    output.resize(input.size());
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

std::optional<std::string> Run(std::string_view input, std::string_view keyText, bool encrypt) {
    auto key = KeyBytes(keyText);
    if (!key) return std::nullopt;
    std::string data(input);
    if (encrypt) {
        // PKCS#7: one to eight bytes, each holding the count.
        size_t pad = 8 - data.size() % 8;
        // A text of 5 bytes gets three bytes of value 3; one of 8 bytes gets a whole extra block
        // of eights. Something is always added, so the ciphertext is never empty and the reader
        // can always find a count.
        data.append(pad, static_cast<char>(pad));
    } else if (data.empty() || data.size() % 8 != 0) {
        // Also guarantees that out.back() below has a byte to read.
        return std::nullopt;
    }
    std::string out;
    if (!RunParallel(data, out, *key, encrypt)) return std::nullopt;
    if (!encrypt) {
        // The last byte gives the count, and that many bytes at the end must all repeat it. A
        // wrong key usually fails here, but not surely: any text that happens to end in a byte of
        // value 1 passes.
        auto pad = static_cast<unsigned char>(out.back());
        if (pad < 1 || pad > 8) return std::nullopt;
        for (size_t i = out.size() - pad; i < out.size(); ++i)
            if (static_cast<unsigned char>(out[i]) != pad) return std::nullopt;
        // A text that was nothing but padding becomes empty here, which is a success and not a
        // failure.
        out.resize(out.size() - pad);
    }
    return out;
}

}  // namespace

std::string ServerProtocolEncryption::Key() {
    return tables::Settings::Instance().Get("spec_cipher_key", std::string(DEFAULT_KEY));
}

bool ServerProtocolEncryption::KeyUsable(std::string_view keyText) {
    return KeyBytes(keyText).has_value();
}

// A successful result has at least 12 characters (one block in Base64), even for an empty value,
// so callers may read the empty text as failure.
std::string ServerProtocolEncryption::EncryptString(std::string_view value) {
    return Encrypt(value, Key()).value_or(std::string());
}

std::string ServerProtocolEncryption::DecryptString(std::string_view value) {
    return TryDecryptString(value).value_or(std::string());
}

std::optional<std::string> ServerProtocolEncryption::TryDecryptString(std::string_view value) {
    return Decrypt(value, Key());
}

std::optional<std::string> ServerProtocolEncryption::Encrypt(std::string_view value,
                                                             std::string_view keyText) {
    auto cipher = Run(value, keyText, true);
    if (!cipher) return std::nullopt;
    return Base64Encode(*cipher);
}

std::optional<std::string> ServerProtocolEncryption::Decrypt(std::string_view value,
                                                             std::string_view keyText) {
    auto bytes = Base64Decode(value);
    // Well-formed Base64 can hold any number of bytes: "TWFu" decodes to three, which cannot be
    // whole cipher blocks.
    if (!bytes || bytes->empty() || bytes->size() % 8 != 0) return std::nullopt;
    return Run(*bytes, keyText, false);
}

std::string ServerProtocolEncryption::Base64Encode(std::string_view bytes) {
    // EVP_EncodeBlock also writes a closing NUL that its return value leaves out, hence the extra
    // byte. For 8 bytes the buffer is 13 long and is cut to 12.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Gathers four 6-bit values into 24 bits and writes them as three bytes. An empty or all-space
// text gives an empty result, not none.
std::optional<std::string> ServerProtocolEncryption::Base64Decode(std::string_view text) {
    // Value of each character: 0..63, SKIP for white space, PAD for "=", BAD for anything else.
    static constexpr unsigned char SKIP = 64, PAD = 65, BAD = 66;
    // Built once, on the first call, and only read afterwards.
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        t.fill(BAD);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
        for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t[c] = SKIP;
        t['='] = PAD;
        return t;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int count = 0;    // characters in the current group of four
    int padding = 0;  // "=" seen; only more "=" and white space may follow
    for (char ch : text) {
        unsigned char v = table[static_cast<unsigned char>(ch)];
        if (v == SKIP) continue;
        if (v == BAD) return std::nullopt;
        if (v == PAD) {
            // "=" may only stand in the last two places of the final group.
            if (count < 2) return std::nullopt;
            ++padding;
            ++count;
        } else {
            // Refuses a letter after "=" in the same group, as in "TQ=A", and also after a padded
            // group has closed.
            if (padding) return std::nullopt;
            group = (group << 6) | v;
            ++count;
        }
        if (count == 4) {
            if (padding) {
                // Moves the bits to where a full group would have them. "TQ==" gathers 19 and 16
                // into 1232; shifted by 12, its top byte is 77, the letter M.
                group <<= 6 * padding;
                out.push_back(static_cast<char>((group >> 16) & 0xFF));
                if (padding == 1) out.push_back(static_cast<char>((group >> 8) & 0xFF));
            } else {
                out.push_back(static_cast<char>((group >> 16) & 0xFF));
                out.push_back(static_cast<char>((group >> 8) & 0xFF));
                out.push_back(static_cast<char>(group & 0xFF));
            }
            group = 0;
            count = 0;
            // Staying nonzero makes any later letter fail the test above, while a later "=" fails
            // because count is back at 0.
            if (padding) padding = 3;  // the text must end here
        }
    }
    // A group cut short is refused, so "TWE" without its "=" does not decode.
    if (count != 0) return std::nullopt;
    return out;
}
