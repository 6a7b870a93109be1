/*
 * Turns a set of sprites and sounds into one block of bytes and back, either in memory (Encode,
 * Decode) or through a file (Store, Load). Both ways of writing share WritePayload and both ways
 * of reading share ReadPayload, so these two must handle the same fields in the same order and
 * widths. The running check is folded in once per Bytes call, so both sides must also split the
 * data into the same pieces. A reader hands out art only when magic, version, payload size, field
 * ranges and check all agree; otherwise the result is empty.
 */
#include "engine/art/ArtCache.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "engine/art/ArtStamps.h"

namespace engine::art {

namespace {

constexpr char MAGIC[8] = {'T', 'S', 'R', 'A', 'R', 'T', '0', '1'};
constexpr std::size_t HEADER = 8 + 8 + 8 + 8;  // magic, version, payload size, payload check
// Limits well above the art's own, so a damaged count cannot ask for absurd memory.
constexpr std::uint32_t MAX_ITEMS = 4096;
constexpr std::int32_t MAX_SIDE = 4096;
// Two minutes at the highest rate ReadPayload accepts: 192000 * 120 = 23,040,000 samples, which
// fits 32 bits.
constexpr std::uint32_t MAX_SAMPLES = 192000u * 120u;
constexpr std::size_t MAX_NAME = 256;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

// A quick check of the payload: four independent lanes of eight bytes, so that the file's
// megabytes cost a fraction of a millisecond.
std::uint64_t Check(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t PRIME = 0x100000001b3ULL;
    std::uint64_t lane[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                             0xc2b2ae3d27d4eb4fULL};
    std::size_t i = 0;
    // For 70 bytes the lanes take two blocks of 32 and the byte loop below takes the last 6; under
    // 32 bytes only that loop does any work.
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k) {
            std::uint64_t v;
            // Copied rather than read through a cast pointer, since data need not be aligned for a
            // 64-bit load.
            std::memcpy(&v, data + i + 8 * k, 8);
            lane[k] = (lane[k] ^ v) * PRIME;
            lane[k] ^= lane[k] >> 29;
        }
    std::uint64_t h = Mix(Mix(lane[0], lane[1]), Mix(lane[2], lane[3]));
    for (; i < size; ++i) h = (h ^ data[i]) * PRIME;
    // An empty piece still yields a value here, so a Bytes call of length zero moves the running
    // check on, when writing and when reading alike.
    return Mix(h, size);
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& bytes) : out(&bytes) {}
    explicit Writer(std::FILE* stream) : file(stream) {}
    // The bytes go out in the machine's own order and T sets their number, so callers spell T out
    // instead of leaving it to the argument's type.
    template <class T>
    void Put(T v) {
        Bytes(&v, sizeof(T));
    }
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        if (out)
            out->insert(out->end(), b, b + n);
        else if (std::fwrite(b, 1, n, file) != n)
            failed = true;
        // Counted even when the write failed; failed stays set from then on, and Store looks at it
        // before writing the real header.
        written += n;
        check = Mix(check, Check(b, n));
    }
    std::uint64_t check = 0;
    std::uint64_t written = 0;
    bool failed = false;
    void Text(const std::string& s) {
        // A longer name is cut: 300 bytes are stored as the length 256 and the first 256 bytes,
        // the most Reader::Text accepts.
        Put<std::uint16_t>(static_cast<std::uint16_t>(std::min(s.size(), MAX_NAME)));
        Bytes(s.data(), std::min(s.size(), MAX_NAME));
    }

private:
    std::vector<std::uint8_t>* out = nullptr;
    std::FILE* file = nullptr;
};

void WritePayload(Writer& w, const Art& art) {
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(art.sprites.size()));
    for (const auto& s : art.sprites) {
        w.Text(s.name);
        w.Put<std::int32_t>(s.border);
        w.Put<std::int32_t>(s.bitmap.width);
        w.Put<std::int32_t>(s.bitmap.height);
        w.Bytes(s.bitmap.rgba.data(), s.bitmap.rgba.size());
    }
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(art.sounds.size()));
    for (const auto& s : art.sounds) {
        w.Text(s.id);
        w.Put<std::int32_t>(s.sampleRate);
        w.Put<std::uint8_t>(s.loop ? 1 : 0);
        w.Put<std::uint32_t>(static_cast<std::uint32_t>(s.samples.size()));
        w.Bytes(s.samples.data(), s.samples.size() * sizeof(std::int16_t));
    }
}

void PutHeader(std::uint8_t* header, std::uint64_t version, std::uint64_t payload, std::uint64_t check) {
    std::memcpy(header, MAGIC, 8);
    std::memcpy(header + 8, &version, 8);
    std::memcpy(header + 16, &payload, 8);
    std::memcpy(header + 24, &check, 8);
}

// Reads the payload from memory or from a file, never past its stated size.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p(data), left(size) {}
    Reader(std::FILE* stream, std::size_t size) : file(stream), left(size) {}
    template <class T>
    bool Get(T& v) {
        return Bytes(&v, sizeof(T));
    }
    bool Bytes(void* dst, std::size_t n) {
        // Refused as a whole before dst, the position or left change, so a stated length can never
        // reach beyond the payload.
        if (left < n) return false;
        if (file) {
            if (std::fread(dst, 1, n, file) != n) return false;
        } else {
            std::memcpy(dst, p, n);
            p += n;
        }
        left -= n;
        // Mirrors Writer::Bytes: the same pieces in the same order must lead to the same value.
        check = Mix(check, Check(static_cast<const std::uint8_t*>(dst), n));
        return true;
    }
    bool Text(std::string& s) {
        std::uint16_t n = 0;
        // By now left no longer includes the two length bytes, so n is compared with what remains
        // for the name itself, before the string is resized.
        if (!Get(n) || n > MAX_NAME || left < n) return false;
        s.resize(n);
        return Bytes(s.data(), n);
    }
    [[nodiscard]] bool AtEnd() const { return left == 0; }
    std::uint64_t check = 0;

private:
    std::FILE* file = nullptr;
    const std::uint8_t* p = nullptr;
    std::size_t left;
};

// Values are range-checked as they arrive, because the check over the payload can only be compared
// once all of it has been read. Any failure drops what was read so far.
std::optional<Art> ReadPayload(Reader& r) {
    Art art;
    std::uint32_t count = 0;
    if (!r.Get(count) || count > MAX_ITEMS) return std::nullopt;
    art.sprites.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        NamedSprite s;
        std::int32_t w = 0, h = 0;
        // border is read straight into its field, so that field must stay as wide as the four
        // bytes WritePayload puts there; the same goes for sampleRate below.
        if (!r.Text(s.name) || !r.Get(s.border) || !r.Get(w) || !r.Get(h)) return std::nullopt;
        // For a 40 x 24 sprite a border of 0 to 24 passes and 25 is refused.
        if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE || s.border < 0 || s.border > std::min(w, h))
            return std::nullopt;
        s.bitmap = engine::Bitmap(w, h);
        if (!r.Bytes(s.bitmap.rgba.data(), s.bitmap.rgba.size())) return std::nullopt;
        art.sprites.push_back(std::move(s));
    }
    if (!r.Get(count) || count > MAX_ITEMS) return std::nullopt;
    art.sounds.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Sound s;
        std::uint8_t loop = 0;
        std::uint32_t samples = 0;
        if (!r.Text(s.id) || !r.Get(s.sampleRate) || !r.Get(loop) || !r.Get(samples)) return std::nullopt;
        if (s.sampleRate < 8000 || s.sampleRate > 192000 || loop > 1 || samples > MAX_SAMPLES)
            return std::nullopt;
        s.loop = loop == 1;
        s.samples.resize(samples);
        if (!r.Bytes(s.samples.data(), samples * sizeof(std::int16_t))) return std::nullopt;
        art.sounds.push_back(std::move(s));
    }
    // Bytes left over mean the counts and the stated size disagree, so the art is refused.
    if (!r.AtEnd()) return std::nullopt;
    return art;
}

}  // namespace

std::uint64_t ArtCache::CurrentVersion() {
    // A change to what WritePayload writes needs another number here, unless a stamp changes with
    // it; otherwise old files would still match.
    std::uint64_t h = 0x7e55a7a0c0de0001ULL;  // the file layout's own version
    for (const char* stamp : {stamps::SPRITE_FACTORY, stamps::ICON_ART, stamps::HEX_RELIEF, stamps::RASTER,
                              stamps::SHAPES, stamps::SOUND_SYNTH})
        for (char c : std::string_view(stamp)) h = Mix(h, static_cast<unsigned char>(c));
    return h;
}

std::uint64_t ArtCache::VersionFor(const ArtRequest& request) {
    return Mix(CurrentVersion(), request.Key());
}

std::vector<std::uint8_t> ArtCache::Encode(std::uint64_t version, const Art& art) {
    std::vector<std::uint8_t> out(HEADER);
    Writer w(out);
    WritePayload(w, art);
    // Filled in last, as size and check are known only now; data() is taken afresh because the
    // vector may have moved while growing.
    PutHeader(out.data(), version, w.written, w.check);
    return out;
}

std::optional<Art> ArtCache::Decode(const std::uint8_t* data, std::size_t size, std::uint64_t version) {
    if (!data || size < HEADER || std::memcmp(data, MAGIC, 8) != 0) return std::nullopt;
    std::uint64_t storedVersion = 0, payload = 0, check = 0;
    std::memcpy(&storedVersion, data + 8, 8);
    std::memcpy(&payload, data + 16, 8);
    std::memcpy(&check, data + 24, 8);
    // size is at least HEADER here, so the subtraction cannot wrap.
    if (storedVersion != version || payload != size - HEADER) return std::nullopt;
    Reader r(data + HEADER, payload);
    auto art = ReadPayload(r);
    if (!art || r.check != check) return std::nullopt;
    return art;
}

std::optional<Art> ArtCache::Load(const std::filesystem::path& file, std::uint64_t version) {
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(file, ec);
    if (ec || fileSize < HEADER) return std::nullopt;
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return std::nullopt;
    std::optional<Art> art;
    std::uint8_t header[HEADER];
    std::uint64_t storedVersion = 0, payload = 0, check = 0;
    if (std::fread(header, 1, HEADER, f) == HEADER && std::memcmp(header, MAGIC, 8) == 0) {
        std::memcpy(&storedVersion, header + 8, 8);
        std::memcpy(&payload, header + 16, 8);
        std::memcpy(&check, header + 24, 8);
        // Only a file of this version whose size is the one it states is read further; the
        // pixels and samples go straight where they are used.
        if (storedVersion == version && payload == fileSize - HEADER) {
            Reader r(f, payload);
            art = ReadPayload(r);
            if (art && r.check != check) art.reset();
        }
    }
    std::fclose(f);
    return art;
}

bool ArtCache::Store(const std::filesystem::path& file, std::uint64_t version, const Art& art) {
    std::filesystem::path temp = file;
    // Appended to the full name, so the temporary file lies in the same folder as the target and
    // the rename need not cross file systems.
    temp += ".tmp";
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) return false;
    // The header goes last: until then the file reads as no cache at all.
    std::uint8_t header[HEADER] = {};
    Writer w(f);
    bool ok = std::fwrite(header, 1, HEADER, f) == HEADER;
    WritePayload(w, art);
    PutHeader(header, version, w.written, w.check);
    ok = ok && !w.failed && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(header, 1, HEADER, f) == HEADER;
    // fclose stands first so that the file is closed even when ok is already false; a failure
    // while flushing the last bytes also counts.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, file, ec);
    if (!ok || ec) std::filesystem::remove(temp, ec);
    return ok && !ec;
}

}  // namespace engine::art
