#pragma once

#include <string>

// Prices as the player's locale writes them: the currency's sign and decimals, the locale's
// decimal mark and where the sign goes. "$0.99" and "€0.99" in English, "0,99 €" in German or
// French, "₩1,200" in Korean; an unknown currency shows its code ("CHF 1.00").
namespace LocalePrice {

// amount: decimal text with '.' ("4.99"); empty when it is no such number.
[[nodiscard]] std::string Format(const std::string& amount, const std::string& currency, const std::string& language);
// The language prices are written for: the setting "locale" (a language code, "de" or "de_DE"),
// else the system's.
[[nodiscard]] std::string PlayerLanguage();

}  // namespace LocalePrice
