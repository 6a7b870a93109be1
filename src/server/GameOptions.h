#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Server-tunable integers from the option table, plus the fixed pack sizes.
class GameOptions {
public:
    static constexpr int LEVELS_PER_PACK = 60;
    static constexpr int ITEMS_PER_PAGE = 20;

    // The option keys the game reads; each with the default the game passes for it.
    static constexpr std::string_view HINT_PRICE = "HINT_PRICE";                                    // 25
    static constexpr std::string_view FREE_COIN_COUNT_MAX = "FREE_COIN_COUNT_MAX";                  // 5
    static constexpr std::string_view FREE_COIN_RESET_SECOND = "FREE_COIN_RESET_SECOND";            // 3600
    static constexpr std::string_view SHOP_FREE_COIN_COUNT_MAX = "SHOP_FREE_COIN_COUNT_MAX";        // 5
    static constexpr std::string_view SHOP_FREE_COIN_RESET_SECOND = "SHOP_FREE_COIN_RESET_SECOND";  // 3600
    static constexpr std::string_view STARTER_PACK_LEVEL = "STARTER_PACK_LEVEL";                    // 30
    static constexpr std::string_view AD_HINT_MISS_DURATION = "AD_HINT_MISS_DURATION";              // 5
    static constexpr std::string_view AD_HINT_MISS_COUNT = "AD_HINT_MISS_COUNT";                    // -1
    static constexpr std::string_view SHOW_RATING_POPUP_LEVEL = "SHOW_RATING_POPUP_LEVEL";          // 40
    static constexpr std::string_view SHOP_SUBS_ON = "SHOP_SUBS_ON";                                // 0
    // 10 for the start-time subscription offer, -1 in the advert pacing; a per-country variant
    // "INTERSTITIAL_START_LEVEL_<country code>" replaces it in the pacing when present.
    static constexpr std::string_view INTERSTITIAL_START_LEVEL = "INTERSTITIAL_START_LEVEL";
    static constexpr std::string_view INTERSTITIAL_COUNT_LOBBY_TO_GAME =
        "INTERSTITIAL_COUNT_LOBBY_TO_GAME";  // -1
    static constexpr std::string_view INTERSTITIAL_COUNT_GAME_TO_LOBBY =
        "INTERSTITIAL_COUNT_GAME_TO_LOBBY";                                                         // -1
    static constexpr std::string_view INTERSTITIAL_COUNT_PER_GAME = "INTERSTITIAL_COUNT_PER_GAME";  // -1
    static constexpr std::string_view INTERSTITIAL_COUNT_PER_SEC = "INTERSTITIAL_COUNT_PER_SEC";    // -1
    static constexpr std::string_view INTERSTITIAL_COUNT_PER_RESTART_GAME =
        "INTERSTITIAL_COUNT_PER_RESTART_GAME";                                              // -1
    static constexpr std::string_view REWARD_COUNT_PER_MISS = "REWARD_COUNT_PER_MISS";      // -1
    static constexpr std::string_view INTERSTITIAL_SLEEP_STAY = "INTERSTITIAL_SLEEP_STAY";  // -1

    struct OptionDefault {
        std::string_view key;
        int value;
    };
    // Every key the game reads, with the default it falls back to. "INTERSTITIAL_START_LEVEL" is
    // listed with the advert pacing's default; the start-time subscription offer passes 10.
    static constexpr OptionDefault DEFAULTS[] = {
        {HINT_PRICE, 25},
        {FREE_COIN_COUNT_MAX, 5},
        {FREE_COIN_RESET_SECOND, 3600},
        {SHOP_FREE_COIN_COUNT_MAX, 5},
        {SHOP_FREE_COIN_RESET_SECOND, 3600},
        {STARTER_PACK_LEVEL, 30},
        {AD_HINT_MISS_DURATION, 5},
        {AD_HINT_MISS_COUNT, -1},
        {SHOW_RATING_POPUP_LEVEL, 40},
        {SHOP_SUBS_ON, 0},
        {INTERSTITIAL_START_LEVEL, -1},
        {INTERSTITIAL_COUNT_LOBBY_TO_GAME, -1},
        {INTERSTITIAL_COUNT_GAME_TO_LOBBY, -1},
        {INTERSTITIAL_COUNT_PER_GAME, -1},
        {INTERSTITIAL_COUNT_PER_SEC, -1},
        {INTERSTITIAL_COUNT_PER_RESTART_GAME, -1},
        {REWARD_COUNT_PER_MISS, -1},
        {INTERSTITIAL_SLEEP_STAY, -1},
    };

    // The default of a listed key; -1 for any other.
    [[nodiscard]] static constexpr int DefaultOf(std::string_view key) {
        for (const OptionDefault& d : DEFAULTS)
            if (d.key == key) return d.value;
        return -1;
    }

    static void SetOptionValue(std::string_view key, int val);
    [[nodiscard]] static int GetOptionValue(std::string_view key, int defaultValue);
    // -1 when the key is absent.
    [[nodiscard]] static int GetOptionValue(std::string_view key);
    [[nodiscard]] static bool IsOptionKeyExist(std::string_view key);

    // Fills the table from option rows: "option_value" read as a decimal integer, a later row
    // replacing an earlier one with the same key. A row whose value is not a decimal integer is
    // skipped. Returns the number of rows skipped.
    template <typename Rows>
    static int Load(const Rows& rows) {
        int skipped = 0;
        for (const auto& row : rows) {
            auto value = ParseDecimal(row.option_value);
            if (!value) {
                ++skipped;
                continue;
            }
            SetOptionValue(row.option_id, *value);
        }
        return skipped;
    }

    // Empties the table (a fresh start-up, or a test).
    static void Clear();

    [[nodiscard]] static std::optional<int> ParseDecimal(std::string_view text);

    [[nodiscard]] static const std::map<std::string, int, std::less<>>& Options();

private:
    static std::map<std::string, int, std::less<>>& dicSpecOptions();
};
