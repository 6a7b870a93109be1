#include "analytics/QAppEvent.h"

namespace Quillmor::Analytics {

namespace {
struct ClientState {
    bool exists = false;
    std::string token;
    std::string uid;
    std::vector<int> steps;
    int engagements = 0;
};
ClientState& State() {
    static ClientState state;
    return state;
}
}  // namespace

void QAppEvent::Initialize(const std::string& token, const std::string& uid) {
    auto& s = State();
    s.exists = true;
    s.token = token;
    s.uid = uid;
    ++s.engagements;
}

void QAppEvent::ReportProgress(int step) {
    if (!CheckUsable()) return;
    State().steps.push_back(step);
}

bool QAppEvent::CheckUsable() {
    return State().exists && !State().token.empty();
}

const std::vector<int>& QAppEvent::ReportedSteps() {
    return State().steps;
}

int QAppEvent::EngagementCount() {
    return State().engagements;
}

void QAppEvent::Reset() {
    State() = ClientState{};
}

}  // namespace Quillmor::Analytics
