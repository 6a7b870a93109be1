#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/MonoSingleton.h"

namespace engine {
class Text;
}
struct PacketDataSpecLocalizedText;

// The localised texts by key, filled from the "lang" table at start-up, the language the game
// speaks, and the choice of font by that language.
//
// Languages: English and Korean. Korean is spoken when the setting "lang" (the command line's
// --lang) says "ko"; else when the player's Language choice (preference LANGUAGE_PREF, "en" or
// "ko"; empty follows the system) says so; else when the system language is Korean. A key
// whose Korean text is empty shows its English one.
//
// Texts written in the code rather than looked up by key are translated too: the table's rows
// are also a phrase book from English to Korean, through which every label's text passes
// (engine::Fonts' translator). A phrase with numbers in it is found with its numbers put back
// ("Level 12" by the row "Level #"), a text of several lines line by line, and an English ordinal
// left in a Korean text ("the 5th") reads as Korean writes it ("5번째").
class LocalizingStringManager : public MonoSingleton<LocalizingStringManager> {
public:
    // System language numbers that need a font of their own.
    static constexpr int LANGUAGE_CHINESE = 6;
    static constexpr int LANGUAGE_JAPANESE = 22;
    static constexpr int LANGUAGE_KOREAN = 23;
    static constexpr int LANGUAGE_CHINESE_SIMPLIFIED = 40;
    static constexpr int LANGUAGE_CHINESE_TRADITIONAL = 41;
    static constexpr const char* LANGUAGE_PREF = "Language";
    static constexpr const char* LANGUAGE_SETTING = "lang";

    // Font names set by the layout; none when not assigned. FontDefault is not used.
    std::optional<std::string> FontDefault;
    std::optional<std::string> FontJapanese;
    std::optional<std::string> FontKorean;
    // The device's system language number (read from the system when the component is created).
    int systemLanguage = -1;

    void Awake() override;
    void OnDestroy() override;
    // The language number of a two-letter system language code; -1 for the others.
    [[nodiscard]] static int LanguageNumber(std::string_view code);

    // Adds key -> texts for every row, in order; a later row with the same key replaces the
    // earlier. Then every label on screen is shown in the language again.
    void Init(const std::vector<PacketDataSpecLocalizedText>& rows);
    // Empties the table.
    void Clear();

    // The text in the game's language, or the empty text when the key is absent.
    [[nodiscard]] const std::string& GetLangValue(std::string_view key) const;
    [[nodiscard]] bool HasKey(std::string_view key) const { return english.count(key) != 0; }

    // The language spoken now: "ko" or "en" (decided again by ApplyLanguage).
    [[nodiscard]] const std::string& LanguageCode() const { return language; }
    [[nodiscard]] bool IsKorean() const { return language == "ko"; }
    // The language a player is to be addressed in before the table is there (the age gate): the
    // command line's, else the stored choice, else the system's two-letter code as it is.
    [[nodiscard]] static std::string PreferredLanguage(const std::string& systemCode);
    // The player's stored choice: "en", "ko", or empty for the system's language.
    [[nodiscard]] std::string LanguageChoice() const;
    // Stores the choice and shows every label in the language it gives.
    void SetLanguageChoice(const std::string& code);
    // A text written in English, in the game's language (itself when there is no translation).
    [[nodiscard]] std::string Translate(const std::string& text) const;
    // Installs the translator and translates every label of the world again.
    void ApplyLanguage();

    // The font the language calls for, when that font is assigned.
    [[nodiscard]] std::optional<std::string> FontForLanguage() const;
    // Applies the language's font to the label (labels keep theirs otherwise).
    void SetFont(engine::Text& label) const;
    // SetFont, then the label's text = GetLangValue(key), possibly empty.
    void SetLangValue(engine::Text& label, std::string_view key) const;

private:
    [[nodiscard]] std::optional<std::string> TranslateLine(const std::string& line) const;
    [[nodiscard]] std::string DecideLanguage() const;

    std::string language = "en";

    std::map<std::string, std::string, std::less<>> english;  // key -> en
    std::map<std::string, std::string, std::less<>> korean;   // key -> ko, rows that have one
    std::map<std::string, std::string, std::less<>> phrases;  // en (numbers as '#') -> ko
};
