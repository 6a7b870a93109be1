#pragma once

#include <string>

// Reports completed purchases to the game server; the answers are not read.
class IAPPayLogger {
public:
    // order_id carries the store product id; oldPrice is the catalogue's list price in cents.
    static void SendIAPLog(const std::string& order_id, const std::string& currency_code,
                           const std::string& currency_price, const std::string& oldPrice,
                           const std::string& device_id, const std::string& receipt);
    static void SendSubscribeIAPLog(const std::string& order_id, const std::string& currency_code,
                                    const std::string& currency_price, const std::string& oldPrice,
                                    const std::string& device_id, const std::string& receipt, int freeday);
};
