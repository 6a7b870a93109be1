/*
 * Converts the analytics records to JSON through overloads that nlohmann::json finds by argument
 * type. A request overload first has the base overload write the shared members, then adds
 * event_params, whose own overload runs when it is a nested record. The string keys are the wire
 * format, independent of the C++ member names.
 */
#include "analytics/QAppEventData.h"

namespace Quillmor::Analytics::Data {

// Replaces whatever j held, so it must run before a derived overload adds its own members.
void to_json(Json& j, const BaseRequest& r) {
    j = Json::object();
    j["token"] = r.token;
    j["device_id"] = r.device_id;
    j["custom_user_id"] = r.custom_user_id;
    j["event_name"] = r.event_name;
}

void to_json(Json& j, const InitializeReq& r) {
    // The cast selects the base overload; without it this function would call itself without end.
    to_json(j, static_cast<const BaseRequest&>(r));
    j["event_params"] = r.event_params;
}

void to_json(Json& j, const ProgressData& r) {
    j = Json::object();
    j["step"] = r.step;
}

void to_json(Json& j, const ProgressReq& r) {
    to_json(j, static_cast<const BaseRequest&>(r));
    // The assignment converts the nested record: step 3 becomes "event_params": {"step": 3}.
    j["event_params"] = r.event_params;
}

void to_json(Json& j, const AdImpressionData& r) {
    j = Json::object();
    j["type"] = r.type;
}

void to_json(Json& j, const AdImpressionReq& r) {
    to_json(j, static_cast<const BaseRequest&>(r));
    j["event_params"] = r.event_params;
}

void to_json(Json& j, const InappPurchaseData& r) {
    j = Json::object();
    j["order_id"] = r.order_id;
    j["product_id"] = r.product_id;
    j["currency_code"] = r.currency_code;
    j["currency_price"] = r.currency_price;
    j["receipt"] = r.receipt;
}

void to_json(Json& j, const InappPurchaseReq& r) {
    to_json(j, static_cast<const BaseRequest&>(r));
    j["event_params"] = r.event_params;
}

void to_json(Json& j, const ActionReq& r) {
    to_json(j, static_cast<const BaseRequest&>(r));
    j["event_params"] = r.event_params;
}

}  // namespace Quillmor::Analytics::Data
