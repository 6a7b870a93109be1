// Base64, the table cipher and gzip: no input crashes, and what decodes encodes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Gzip.h"
#include "server/ServerProtocolEncryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto decoded = ServerProtocolEncryption::Base64Decode(bytes)) {
        // Compares the decoded bytes, not the text, so an input that is spelled differently from
        // the encoder's own output is no failure.
        auto again = ServerProtocolEncryption::Base64Decode(ServerProtocolEncryption::Base64Encode(*decoded));
        if (!again || *again != *decoded) __builtin_trap();
    }
    if (auto plain = ServerProtocolEncryption::TryDecryptString(bytes)) {
        auto back = ServerProtocolEncryption::TryDecryptString(ServerProtocolEncryption::EncryptString(*plain));
        // The trap ends the process, which is how the fuzzer learns that this input broke the
        // round trip.
        if (!back || *back != *plain) __builtin_trap();
    }
    (void)ServerProtocolEncryption::DecryptString(bytes);

    if (auto inflated = platform::Gzip::Decompress(bytes)) {
        // Only the inflated bytes must match: the same content can be packed into different gzip
        // streams, depending on the compressor and its level.
        auto again = platform::Gzip::Decompress(platform::Gzip::Compress(*inflated));
        if (!again || *again != *inflated) __builtin_trap();
    }
    return 0;
}
