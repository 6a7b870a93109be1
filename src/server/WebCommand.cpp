/*
 * Holds the parts of a command that do not depend on its answer type: numbering, writing the
 * request, and storing, inflating and parsing the answer. Storing a response at once runs the
 * virtual UnPack, which calls back into Gunzip and ParseAnswer.
 */
#include "server/WebCommand.h"

#include "engine/App.h"
#include "platform/Gzip.h"
#include "server/NetworkManager.h"
#include "tables/BoundedJson.h"

namespace {
struct CommandSerials {
    int last = 0;
};
}  // namespace

std::mutex WebCommandBase::GenKeyLock;

int& WebCommandBase::GenKey() {
    return engine::AppState<CommandSerials>().last;
}

// IsRetComressed must be set beforehand, as it decides which stored response UnPack reads: the
// bytes when true, this text when false.
void WebCommandBase::SetResponseStringData(std::string text) {
    ResponseStringData = std::move(text);
    UnPack(IsRetComressed);
}

void WebCommandBase::SetResponseByteData(std::string bytes) {
    ResponseByteData = std::move(bytes);
    UnPack(IsRetComressed);
}

void WebCommandBase::MakeKey() {
    // Covers both the increment and the read, so two threads cannot get the same number.
    std::lock_guard<std::mutex> lock(GenKeyLock);
    CommandKey = ++GenKey();
}

std::string WebCommandBase::NetworkBaseUrl() {
    return NetworkManager::Instance().URL;
}

std::string WebCommandBase::NetworkPacketKey() {
    return NetworkManager::Instance().GetPacketKey();
}

std::optional<std::string> WebCommandBase::WriteRequest(const ReqPacketBase& req) {
    try {
        return req.ToJson().dump();
    } catch (const std::exception&) {
        // A text that is not valid UTF-8 cannot be written; the command then cannot be sent.
        return std::nullopt;
    }
}

std::optional<PacketJson> WebCommandBase::ParseAnswer(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return std::nullopt;
    auto last = text.find_last_not_of(space);
    text = text.substr(first, last - first + 1);
    auto doc = tables::ParseBoundedJson<PacketJson>(text);
    // Arrays, bare values and failed parses stop here, because the packet readers look members up
    // by name.
    if (!doc.is_object()) return std::nullopt;
    return doc;
}

std::optional<std::string> WebCommandBase::Gunzip(std::string_view bytes) {
    // An inflated answer is bounded like a plain one.
    return platform::Gzip::Decompress(bytes, NetworkManager::MaxAnswerBytes());
}
