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

// The localised texts by key, filled once from the "lang" table at start-up, and the choice of
// font by the device's language.
class LocalizingStringManager : public MonoSingleton<LocalizingStringManager> {
public:
    // System language numbers that need a font of their own.
    static constexpr int LANGUAGE_CHINESE = 6;
    static constexpr int LANGUAGE_JAPANESE = 22;
    static constexpr int LANGUAGE_KOREAN = 23;
    static constexpr int LANGUAGE_CHINESE_SIMPLIFIED = 40;
    static constexpr int LANGUAGE_CHINESE_TRADITIONAL = 41;

    // Font names set by the layout; none when not assigned. FontDefault is not used.
    std::optional<std::string> FontDefault;
    std::optional<std::string> FontJapanese;
    std::optional<std::string> FontKorean;
    // The device's system language number (read from the system when the component is created).
    int systemLanguage = -1;

    void Awake() override;
    // The language number of a two-letter system language code; -1 for the others.
    [[nodiscard]] static int LanguageNumber(std::string_view code);

    // Adds key -> en for every row, in order; a later row with the same key replaces the earlier.
    void Init(const std::vector<PacketDataSpecLocalizedText>& rows);
    // Empties the table.
    void Clear() { dicStringByKey.clear(); }

    // The text, or the empty text when the key is absent.
    [[nodiscard]] const std::string& GetLangValue(std::string_view key) const;
    [[nodiscard]] bool HasKey(std::string_view key) const { return dicStringByKey.count(key) != 0; }

    // The font the device's language calls for, when that font is assigned.
    [[nodiscard]] std::optional<std::string> FontForLanguage() const;
    // Applies the language's font to the label (labels keep theirs otherwise).
    void SetFont(engine::Text& label) const;
    // SetFont, then the label's text = GetLangValue(key), possibly empty.
    void SetLangValue(engine::Text& label, std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> dicStringByKey;
};
