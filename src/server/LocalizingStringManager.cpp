/*
 * Fills its tables from the localisation rows and answers from them in two ways: by key through
 * GetLangValue, and by English wording through Translate, which the engine's fonts call for label
 * texts. Awake, Init and a newly stored choice lead to ApplyLanguage, which decides the language,
 * installs the translator and refreshes the labels. Phrases are stored with '#' in place of
 * numbers, so one row serves every number.
 */
#include "server/LocalizingStringManager.h"

#include <cctype>
#include <functional>

#include "engine/App.h"
#include "engine/SystemInfo.h"
#include "engine/Text.h"
#include "tables/Settings.h"
#include "tables/GameSpec.h"

namespace {

// Anything else, the empty string included, counts as no choice, and the callers go on to their
// next source.
bool KnownLanguage(const std::string& code) {
    return code == "en" || code == "ko";
}

// The line with every run of digits replaced by '#', and the runs in order.
std::string NumbersOut(const std::string& line, std::vector<std::string>& numbers) {
    // "Level 12 of 30" gives the shape "Level # of #" and the numbers "12" and "30".
    std::string shape;
    for (std::size_t i = 0; i < line.size();) {
        // The cast matters: bytes of UTF-8 text can be negative as plain char, for which isdigit
        // is undefined.
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            shape += line[i++];
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        numbers.push_back(line.substr(i, end - i));
        shape += '#';
        i = end;
    }
    return shape;
}

// The translation with its '#' marks filled by the numbers in order (a mark without a number stays).
std::string NumbersIn(const std::string& shape, const std::vector<std::string>& numbers) {
    std::string out;
    std::size_t next = 0;
    for (char c : shape) {
        // Marks are filled strictly by position, so a translation has to name its numbers in the
        // order of the English text.
        if (c == '#' && next < numbers.size())
            out += numbers[next++];
        else
            out += c;
    }
    return out;
}

// English ordinals ("5th") as Korean writes them ("5번째").
std::string KoreanOrdinals(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        out.append(text, i, end - i);
        i = end;
        // When the number closes the text, substr starts at the end and gives an empty suffix,
        // which is no ordinal.
        const std::string suffix = text.substr(end, 2);
        const bool ordinal = suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th";
        // A letter right after the suffix means a longer word: "5th" and "5th." are rewritten,
        // "5then" is not.
        if (ordinal && (end + 2 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end + 2])))) {
            out += "번째";
            i = end + 2;
        }
    }
    return out;
}

void RetranslateTree(engine::Node& node) {
    if (auto* label = node.GetComponent<engine::Text>()) label->Retranslate();
    for (std::size_t i = 0; i < node.ChildCount(); ++i) RetranslateTree(node.Child(i));
}

}  // namespace

void LocalizingStringManager::Awake() {
    // A number set beforehand is kept. The result can still be -1, for a system language without a
    // number of its own.
    if (systemLanguage < 0) systemLanguage = LanguageNumber(engine::SystemLanguage());
    ApplyLanguage();
}

void LocalizingStringManager::OnDestroy() {
    // A translator must not outlive the table it reads.
    if (engine::App* app = engine::App::CurrentOrNull()) app->GetFonts().SetTranslator(nullptr);
}

int LocalizingStringManager::LanguageNumber(std::string_view code) {
    if (code == "zh") return LANGUAGE_CHINESE;
    if (code == "ja") return LANGUAGE_JAPANESE;
    if (code == "ko") return LANGUAGE_KOREAN;
    return -1;
}

void LocalizingStringManager::Init(const std::vector<PacketDataSpecLocalizedText>& rows) {
    for (const auto& row : rows) {
        english.insert_or_assign(row.key, row.en);
        if (row.ko.empty()) {
            // A later row without Korean must also remove the Korean text of an earlier row with
            // the same key, or the two languages would disagree.
            korean.erase(row.key);
            continue;
        }
        korean.insert_or_assign(row.key, row.ko);
        std::vector<std::string> numbers;
        // The key is the digit-free shape that TranslateLine looks up. Rows with the same English
        // shape share one entry, and the last one wins.
        if (!row.en.empty()) phrases.insert_or_assign(NumbersOut(row.en, numbers), row.ko);
    }
    ApplyLanguage();
}

void LocalizingStringManager::Clear() {
    english.clear();
    korean.clear();
    phrases.clear();
}

const std::string& LocalizingStringManager::GetLangValue(std::string_view key) const {
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const std::string empty;
    // This map holds only non-empty texts, so a miss here falls through to the English one.
    if (IsKorean())
        if (auto ko = korean.find(key); ko != korean.end()) return ko->second;
    auto it = english.find(key);
    return it == english.end() ? empty : it->second;
}

std::string LocalizingStringManager::LanguageChoice() const {
    engine::App* app = engine::App::CurrentOrNull();
    const std::string stored = app ? app->GetPrefs().GetString(LANGUAGE_PREF, "") : "";
    return KnownLanguage(stored) ? stored : "";
}

// Unlike DecideLanguage, this does not reduce the system's code to a spoken language: "ja" comes
// back as "ja", not "en".
std::string LocalizingStringManager::PreferredLanguage(const std::string& systemCode) {
    const std::string given = tables::Settings::Instance().Get(LANGUAGE_SETTING, std::string());
    if (KnownLanguage(given)) return given;
    engine::App* app = engine::App::CurrentOrNull();
    const std::string stored = app ? app->GetPrefs().GetString(LANGUAGE_PREF, "") : "";
    return KnownLanguage(stored) ? stored : systemCode;
}

std::string LocalizingStringManager::DecideLanguage() const {
    const std::string given = tables::Settings::Instance().Get(LANGUAGE_SETTING, std::string());
    if (KnownLanguage(given)) return given;
    const std::string chosen = LanguageChoice();
    if (!chosen.empty()) return chosen;
    // The system is asked again while no number is known, which covers a call before Awake.
    const int lang = systemLanguage >= 0 ? systemLanguage : LanguageNumber(engine::SystemLanguage());
    return lang == LANGUAGE_KOREAN ? "ko" : "en";
}

void LocalizingStringManager::SetLanguageChoice(const std::string& code) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    // An unknown code is stored as empty, which means following the system.
    app->GetPrefs().SetString(LANGUAGE_PREF, KnownLanguage(code) ? code : "");
    // The command line's language is for one run; a choice made in the game wins over it from now on.
    tables::Settings::Instance().Set(LANGUAGE_SETTING, "");
    ApplyLanguage();
}

std::optional<std::string> LocalizingStringManager::TranslateLine(const std::string& line) const {
    // Phrase keys contain no digits, so this first lookup can only match a line without numbers.
    if (auto exact = phrases.find(line); exact != phrases.end()) return exact->second;
    std::vector<std::string> numbers;
    const std::string shape = NumbersOut(line, numbers);
    // Without numbers the shape equals the line, which has just been looked up in vain.
    if (numbers.empty()) return std::nullopt;
    if (auto found = phrases.find(shape); found != phrases.end()) return NumbersIn(found->second, numbers);
    return std::nullopt;
}

std::string LocalizingStringManager::Translate(const std::string& text) const {
    if (text.empty() || !IsKorean()) return text;
    // The whole text goes first, so that a row whose English spans several lines is found before
    // the text is split.
    if (auto whole = TranslateLine(text)) return *whole;
    if (text.find('\n') == std::string::npos) return KoreanOrdinals(text);
    std::string out;
    std::size_t start = 0;
    // The bound includes the size itself: after a trailing line break one last empty line is
    // handled, and the break is kept.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        out += TranslateLine(line).value_or(line);
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return KoreanOrdinals(out);
}

void LocalizingStringManager::ApplyLanguage() {
    engine::App* app = engine::App::CurrentOrNull();
    // Decided even without an app, so that lookups by key follow the language, and before the
    // labels are refreshed, because Translate reads it.
    language = DecideLanguage();
    if (!app) return;
    app->GetFonts().SetTranslator([this](const std::string& text) { return Translate(text); });
    engine::World& world = app->GetWorld();
    for (std::size_t i = 0; i < world.RootCount(); ++i) RetranslateTree(world.Root(i));
}

std::optional<std::string> LocalizingStringManager::FontForLanguage() const {
    if (IsKorean()) return FontKorean;
    // Past this point the system language counts, not the spoken one: with English spoken on a
    // Japanese system the result is still FontJapanese.
    const int lang = systemLanguage >= 0 ? systemLanguage : LanguageNumber(engine::SystemLanguage());
    switch (lang) {
        case LANGUAGE_CHINESE:
        case LANGUAGE_JAPANESE:
        case LANGUAGE_CHINESE_SIMPLIFIED:
        case LANGUAGE_CHINESE_TRADITIONAL:
            return FontJapanese;
        default:
            return std::nullopt;
    }
}

void LocalizingStringManager::SetFont(engine::Text& label) const {
    // The engine's labels pick their face by their letters (engine::Fonts): a Korean text draws
    // with the packaged Hangul face, so a label needs no font of its own here.
    (void)label;
}

void LocalizingStringManager::SetLangValue(engine::Text& label, std::string_view key) const {
    SetFont(label);
    label.SetText(GetLangValue(key));
}
