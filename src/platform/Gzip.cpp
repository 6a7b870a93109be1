#include "platform/Gzip.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace platform {

std::optional<std::string> Gzip::Decompress(std::string_view bytes, std::size_t maxOutput) {
    // zlib counts input in 32-bit units; nothing that large is a gzip answer of ours.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream zs{};
    // 15 + 16: a gzip wrapper around a deflate stream with the largest window.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());

    std::string out;
    char buffer[16384];
    bool ok = false;
    try {
        for (;;) {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            int rc = inflate(&zs, Z_NO_FLUSH);
            const std::size_t produced = sizeof buffer - zs.avail_out;
            if (maxOutput != 0 && produced > maxOutput - out.size()) break;
            out.append(buffer, produced);
            if (rc == Z_STREAM_END) {
                if (zs.avail_in == 0) {
                    ok = true;
                    break;
                }
                // Another member follows.
                if (inflateReset(&zs) != Z_OK) break;
                continue;
            }
            if (rc == Z_OK) continue;
            // Z_BUF_ERROR with the input used up means the stream stopped before its end.
            break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    return out;
}

std::string Gzip::Compress(std::string_view bytes) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = deflate(&zs, Z_FINISH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    } while (rc == Z_OK);
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace platform
