#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace engine {
class Prefs;
}

// The coin gifts of pack progress: coins for reaching a number of completed levels of a pack, each
// paid once. What was paid, and a gift whose payment may still be due, live in the preferences.
class LevelGifts {
public:
    // Per pack, the highest gift paid (in completed levels of that pack).
    static constexpr const char* PAID_PREF_PREFIX = "level_gift_paid_";
    // The gift of a completion whose payment may still be due.
    static constexpr const char* DUE_PREF = "level_gift_due";

    struct Gift {
        std::string packId;
        int levels = 0;
        int coins = 0;
    };
    [[nodiscard]] static std::optional<Gift> Parse(const std::string& text);
    [[nodiscard]] static std::string Text(const Gift& gift);
    // Tells the player's data that coins were credited here (its balance and the coin quests).
    static void ShowCreditedCoins();

    // prefs: where the gifts, the due note and the coin balance are kept (null: nothing is paid or
    // noted); onCoinsPaid runs after a payment credited coins.
    LevelGifts(engine::Prefs* prefs, std::function<void()> onCoinsPaid);

    // Whether that gift was paid already (by this or an earlier completion of the same levels).
    [[nodiscard]] bool IsPaid(const Gift& gift) const;
    // Notes the gift as due before its completion is written, so a stop before the payment is
    // settled at the next start.
    void NoteDue(const Gift& gift);
    // Credits the gift unless it was paid already; the coins and the note that it was paid reach
    // the preferences together. Answers whether coins were paid now.
    bool Pay(const Gift& gift);
    // At start: a gift whose completion reached the marks but whose payment did not is paid now;
    // one whose completion was lost is dropped (the level earns it again).
    void SettleDue(const std::map<std::string, int>& packLastCompletedLevel);

private:
    engine::Prefs* prefs;
    std::function<void()> onCoinsPaid;
};
