#include "server/LocalizingStringManager.h"

#include "engine/SystemInfo.h"
#include "engine/Text.h"
#include "tables/GameSpec.h"

void LocalizingStringManager::Awake() {
    if (systemLanguage < 0) systemLanguage = LanguageNumber(engine::SystemLanguage());
}

int LocalizingStringManager::LanguageNumber(std::string_view code) {
    if (code == "zh") return LANGUAGE_CHINESE;
    if (code == "ja") return LANGUAGE_JAPANESE;
    if (code == "ko") return LANGUAGE_KOREAN;
    return -1;
}

void LocalizingStringManager::Init(const std::vector<PacketDataSpecLocalizedText>& rows) {
    for (const auto& row : rows) dicStringByKey.insert_or_assign(row.key, row.en);
}

const std::string& LocalizingStringManager::GetLangValue(std::string_view key) const {
    static const std::string empty;
    auto it = dicStringByKey.find(key);
    return it == dicStringByKey.end() ? empty : it->second;
}

std::optional<std::string> LocalizingStringManager::FontForLanguage() const {
    int language = systemLanguage >= 0 ? systemLanguage : LanguageNumber(engine::SystemLanguage());
    switch (language) {
        case LANGUAGE_CHINESE:
        case LANGUAGE_JAPANESE:
        case LANGUAGE_CHINESE_SIMPLIFIED:
        case LANGUAGE_CHINESE_TRADITIONAL:
            return FontJapanese;
        case LANGUAGE_KOREAN:
            return FontKorean;
        default:
            return std::nullopt;
    }
}

void LocalizingStringManager::SetFont(engine::Text& label) const {
    // The engine's labels draw with the packaged font, which covers the shipped texts; a label
    // font for other scripts is applied here once labels can carry one.
    (void)label;
    (void)FontForLanguage();
}

void LocalizingStringManager::SetLangValue(engine::Text& label, std::string_view key) const {
    SetFont(label);
    label.SetText(GetLangValue(key));
}
