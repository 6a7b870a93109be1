/*
 * Sorts a server answer into accepted, retry or refused, and words the outcome of a pack's upload.
 * The numeric result decides acceptance; the answer's JSON text is parsed just for refusals, to
 * find a reason and a waiting time. Both readers go through DataOf, which yields null unless the
 * answer is an object holding a "data" object, so odd answers fall back to defaults.
 */
#include "editor/UploadAnswer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/Packets.h"
#include "tables/BoundedJson.h"

namespace {

// The server's refusal codes the uploader acts on.
constexpr int TOO_MANY = 3;
constexpr const char* TOO_MANY_ERROR = "too_many";

// The pointer leads into the given answer, which must stay alive while it is used.
const nlohmann::json* DataOf(const nlohmann::json& answer) {
    if (!answer.is_object()) return nullptr;
    auto data = answer.find("data");
    return data != answer.end() && data->is_object() ? &*data : nullptr;
}

std::string TextMember(const nlohmann::json& data, const char* name) {
    auto it = data.find(name);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The message wins over the error code, and the bare number comes last: result 5 without usable
// data gives "refused (5)".
std::string UploadAnswer::RefusalText(const ResPacketBase* res) {
    if (!res) return "no answer";
    const auto answer = tables::ParseBoundedJson<nlohmann::json>(res->originalJson);
    if (const auto* data = DataOf(answer)) {
        if (auto message = TextMember(*data, "message"); !message.empty()) return message;
        if (auto code = TextMember(*data, "error"); !code.empty()) return code;
    }
    return "refused (" + std::to_string(res->network_result) + ")";
}

UploadAnswer UploadAnswer::Of(const ResPacketBase* res) {
    if (res && res->network_result == 0) return {Kind::Accepted, 0.0, {}};
    if (res) {
        const auto answer = tables::ParseBoundedJson<nlohmann::json>(res->originalJson);
        const auto* data = DataOf(answer);
        // Either sign is enough, the numeric result or the error text, so a retry is recognised
        // even without data.
        if (res->network_result == TOO_MANY || (data && TextMember(*data, "error") == TOO_MANY_ERROR)) {
            // Stays in force when retry_after is missing, not a number, zero or negative; 7200 is
            // cut to 3600.
            double wait = DEFAULT_RETRY_SECONDS;
            if (data) {
                auto it = data->find("retry_after");
                // A wait out of all proportion is the server's mistake: it is held to an hour.
                if (it != data->end() && it->is_number() && it->get<double>() > 0.0)
                    wait = std::min(it->get<double>(), 3600.0);
            }
            return {Kind::Retry, wait, RefusalText(res)};
        }
    }
    // A null answer ends here too, as a refusal with the reason "no answer".
    return {Kind::Refused, 0.0, RefusalText(res)};
}

std::string PackUploadResult::Summary() const {
    return "uploaded " + std::to_string(accepted) + " of " + std::to_string(total) + ", refused " +
           std::to_string(refusals.size());
}

std::vector<std::string> PackUploadResult::RefusalLines() const {
    std::vector<std::string> lines;
    for (const auto& r : refusals)
        lines.push_back("refused level " + std::to_string(r.lid) + " of pack " + packId + ": " + r.reason);
    return lines;
}
