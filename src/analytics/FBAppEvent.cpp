#include "analytics/FBAppEvent.h"

#include <algorithm>

namespace {
std::vector<FBAppEvent::Sent>& Log() {
    static std::vector<FBAppEvent::Sent> log;
    return log;
}
void Record(std::string name, std::string param = {}) {
    Log().push_back({std::move(name), std::move(param)});
}
}  // namespace

void FBAppEvent::SendLevelStart() {
    Record("LEVEL_START");
}
void FBAppEvent::SendLevelClear() {
    Record("LEVEL_CLEARED");
}
void FBAppEvent::SendLevelFail() {
    Record("LEVEL_FAILED");
}
void FBAppEvent::SendUnlockPack(int packId, int cost, const std::string& packUnlockType) {
    Record("LEVEL_UNLOCK_PACK", std::to_string(packId) + "," + std::to_string(cost) + "," + packUnlockType);
}
void FBAppEvent::SendLeaderBoardShow(const std::string& gpgsStep) {
    Record("TRY_GPGS", gpgsStep);
}
void FBAppEvent::SendHintUsed() {
    Record("HINT_USED");
}
void FBAppEvent::SendHintEarned(int amount, const std::string& itemGetPath) {
    Record("HINT_EARNED", std::to_string(amount) + "," + itemGetPath);
}
void FBAppEvent::SendCoinConsumed(const std::string& coinUsedType, int amount) {
    Record("COIN_CONSUMED", coinUsedType + "," + std::to_string(amount));
}

const std::vector<FBAppEvent::Sent>& FBAppEvent::SentEvents() {
    return Log();
}

int FBAppEvent::Count(const std::string& name) {
    return static_cast<int>(
        std::count_if(Log().begin(), Log().end(), [&](const Sent& s) { return s.name == name; }));
}

void FBAppEvent::Reset() {
    Log().clear();
}
