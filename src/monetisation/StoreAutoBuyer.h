#pragma once

#include <string>

namespace engine {
class App;
}

// Buys one shop product like a player, by pointer only: opens the shop from the bottom bar,
// taps the product's price, confirms on the store's buy sheet, collects the goods, and prints
// the new balance ("coins N"). Answers the exit code.
int RunHeadlessPurchase(engine::App& app, const std::string& productId);
