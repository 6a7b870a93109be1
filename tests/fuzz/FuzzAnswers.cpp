// Answer packets of the transport: the envelope and every answer record the game reads.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "server/NetRequests.h"
#include "server/Packets.h"
#include "server/SpecRequests.h"
#include "server/WebCommand.h"
#include "tables/GameSpec.h"

namespace {

// The envelope parser is the transport's own, reached the way a command type reaches it.
struct AnswerParser : WebCommandBase {
    using WebCommandBase::ParseAnswer;
};

template <typename T>
void ReadAs(const PacketJson& doc) {
    T packet;
    try {
        packet.ReadJson(doc);
    } catch (const std::exception&) {
        // A record of the wrong shape is refused; the transport drops the answer.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)PacketSpecDataVersion::FromJsonText(text);
    auto doc = AnswerParser::ParseAnswer(text);
    if (!doc) return 0;
    ReadAs<ResPacketBase>(*doc);
    ReadAs<ResPacketTableVersion>(*doc);
    ReadAs<ResPacketSpecTable>(*doc);
    ReadAs<ResPacketLoadGameTable>(*doc);
    ReadAs<ResPacketSaveGameTable>(*doc);
    return 0;
}
