#pragma once

#include <string>
#include <vector>

namespace Quillmor::Analytics {

// The maker's own analytics client. This is a small local stand-in: it keeps what would be
// posted (the engagement event and the progress steps) in memory, in order, so the game flow can
// report as it will with the real client and tests can read what was reported.
class QAppEvent {
public:
    static void Initialize(const std::string& token, const std::string& uid);
    // Dropped unless the client was initialised with a token.
    static void ReportProgress(int step);
    [[nodiscard]] static bool CheckUsable();

    // What was reported since the last Reset, oldest first.
    [[nodiscard]] static const std::vector<int>& ReportedSteps();
    [[nodiscard]] static int EngagementCount();
    // Forgets the client and everything reported (a fresh application).
    static void Reset();
};

}  // namespace Quillmor::Analytics
