#pragma once

#include <string>
#include <vector>

struct ResPacketBase;

// What the server's answer to one level upload means for the uploader.
struct UploadAnswer {
    enum class Kind { Accepted, Retry, Refused };
    Kind kind = Kind::Refused;
    // Retry: how long the server asked to wait before the level is sent again.
    double retrySeconds = 0.0;
    // Refused: the server's reason (its message names fields, never values).
    std::string reason;

    // The wait for a "too many" refusal that names none: one upload's worth at the default rate.
    static constexpr double DEFAULT_RETRY_SECONDS = 2.0;

    [[nodiscard]] static UploadAnswer Of(const ResPacketBase* res);
    // The server's reason for a refusal, or what went wrong with the answer.
    [[nodiscard]] static std::string RefusalText(const ResPacketBase* res);
};

// The outcome of one pack's upload: every level is accepted or refused, never both.
struct PackUploadResult {
    struct Refusal {
        int lid = 0;
        std::string reason;
    };
    std::string packId;
    int total = 0;
    int sent = 0;  // levels whose upload went out at least once
    int accepted = 0;
    std::vector<Refusal> refusals;

    [[nodiscard]] bool AllAccepted() const { return accepted == total && refusals.empty(); }
    // "uploaded A of T, refused R"
    [[nodiscard]] std::string Summary() const;
    // "refused level L of pack P: reason", one per refused level in upload order.
    [[nodiscard]] std::vector<std::string> RefusalLines() const;
};
