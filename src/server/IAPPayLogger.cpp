/*
 * Forwards a store purchase to the matching payment or subscription request with an empty
 * callback, so no one hears the answer, and drops the returned command. order_id is passed through
 * and leaves the request as the product id.
 */
#include "server/IAPPayLogger.h"

#include "server/NetRequests.h"

void IAPPayLogger::SendIAPLog(const std::string& order_id, const std::string& currency_code,
                              const std::string& currency_price, const std::string& oldPrice,
                              const std::string& device_id, const std::string& receipt) {
    (void)NetworkRequestUserPayment::Request({}, order_id, currency_code, currency_price, oldPrice, device_id,
                                             receipt);
}

// Differs from SendIAPLog in its endpoint and in freeday, which goes out as free_day.
void IAPPayLogger::SendSubscribeIAPLog(const std::string& order_id, const std::string& currency_code,
                                       const std::string& currency_price, const std::string& oldPrice,
                                       const std::string& device_id, const std::string& receipt, int freeday) {
    (void)NetworkRequestSubscribe::Request({}, order_id, currency_code, currency_price, oldPrice, device_id,
                                           receipt, freeday);
}
