/*
 * Turns a decimal price text into the form a language writes it in. Format parses the amount to
 * whole hundredths, looks up the currency's sign and decimals, then picks the separators and the
 * sign's place by language; PlayerLanguage supplies that language from the settings or the system.
 * Nothing is kept between calls, and text that is no usable amount gives an empty string.
 */
#include "monetisation/LocalePrice.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/Number.h"
#include "engine/SystemInfo.h"
#include "tables/Settings.h"

namespace LocalePrice {

namespace {

struct Currency {
    std::string_view code;
    std::string_view sign;
    int decimals;
};

constexpr Currency CURRENCIES[] = {{"USD", "$", 2},      {"EUR", "\xE2\x82\xAC", 2}, {"GBP", "\xC2\xA3", 2},
                                   {"JPY", "\xC2\xA5", 0}, {"KRW", "\xE2\x82\xA9", 0}, {"CAD", "CA$", 2},
                                   {"AUD", "A$", 2}};

// Languages that write "1.234,56 €": a comma before the decimals, the sign after the amount.
constexpr std::string_view COMMA_LANGUAGES[] = {"de", "fr", "es", "it", "pt", "nl", "ru", "pl", "tr",
                                                "sv", "da", "fi", "nb", "cs", "el", "hu", "ro"};

// The match is exact, so the code must be two lower-case letters; PlayerLanguage folds a setting
// such as "DE_de" to that form.
bool CommaLanguage(std::string_view language) {
    for (std::string_view l : COMMA_LANGUAGES)
        if (language == l) return true;
    return false;
}

// The amount in hundredths, from "4.99", "5", "1200.5"; false when it is no such number.
bool Hundredths(const std::string& amount, std::int64_t& out) {
    const std::optional<double> value = engine::ParseNumber<double>(amount);
    // The negated comparison turns away NaN as well as negatives, and the upper bound keeps the
    // hundredths well inside 64 bits.
    if (!value || !(*value >= 0) || *value > 1e9) return false;
    // Rounded, not cut: 0.29 * 100 comes out just under 29 in a double.
    out = static_cast<std::int64_t>(std::llround(*value * 100.0));
    return true;
}

std::string Grouped(std::int64_t whole, std::string_view separator) {
    std::string digits = std::to_string(whole);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever a multiple of three digits is left: for 1234567, before i =
        // 1 and i = 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0) out.append(separator);
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}

}  // namespace

std::string Format(const std::string& amount, const std::string& currencyCode, const std::string& language) {
    std::int64_t cents = 0;
    if (!Hundredths(amount, cents)) return {};
    // An unlisted currency keeps this empty sign, which later makes the code stand in its place.
    Currency currency{currencyCode, {}, 2};
    for (const Currency& c : CURRENCIES)
        if (c.code == currencyCode) currency = c;
    const std::string lang = language.substr(0, 2);
    const bool comma = CommaLanguage(lang);
    // French groups thousands with a narrow space, the other comma languages with a dot.
    const std::string_view group = lang == "fr" ? "\u202f" : comma ? "." : ",";
    std::string number;
    if (currency.decimals == 0) {
        // Without decimals the hundredths round half up: 120050 becomes 1201.
        number = Grouped((cents + 50) / 100, group);
    } else {
        const std::int64_t part = cents % 100;
        number = Grouped(cents / 100, group) + (comma ? ',' : '.') + (part < 10 ? "0" : "") + std::to_string(part);
    }
    if (currency.sign.empty()) return comma ? number + " " + currencyCode : currencyCode + " " + number;
    return comma ? number + " " + std::string(currency.sign) : std::string(currency.sign) + number;
}

std::string PlayerLanguage() {
    std::string language = tables::Settings::Instance().Get("locale");
    if (language.size() < 2) return engine::SystemLanguage();
    language = language.substr(0, 2);
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

}  // namespace LocalePrice
