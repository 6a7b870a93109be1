#pragma once

#include <string>
#include <vector>

// App-event reporting. This is a small local stand-in for the platform's event SDK: each report
// is kept in memory as its event name with a short parameter text, so the game flow reports as it
// will with the real service and tests can see what was sent.
class FBAppEvent {
public:
    struct Sent {
        std::string name;   // "LEVEL_START", "LEVEL_CLEARED", ...
        std::string param;  // the report's own argument(s), "" when it has none
    };

    static void SendLevelStart();
    static void SendLevelClear();
    static void SendLevelFail();
    static void SendUnlockPack(int packId, int cost, const std::string& packUnlockType);
    static void SendLeaderBoardShow(const std::string& gpgsStep);
    static void SendHintUsed();
    static void SendHintEarned(int amount, const std::string& itemGetPath);
    static void SendCoinConsumed(const std::string& coinUsedType, int amount);

    [[nodiscard]] static const std::vector<Sent>& SentEvents();
    [[nodiscard]] static int Count(const std::string& name);
    static void Reset();
};
