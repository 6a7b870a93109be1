/*
 * Defines the data that the analytics client fills and serialises. Request types inherit the
 * identity members and mostly fix their event name in the constructor, so a caller supplies just
 * the parameters. The ordered JSON type keeps members in the order in which the to_json overloads
 * insert them.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The request records of the own analytics client, each written as one JSON object with the base
// members first and nested records as nested objects.
namespace Quillmor::Analytics::Data {

using Json = nlohmann::ordered_json;

// The client's Write fills token, device_id and custom_user_id just before serialising; event_name
// must already be set by then.
struct BaseRequest {
    std::string token;
    std::string device_id;
    std::string custom_user_id;
    std::string event_name;
};

struct InitializeReq : BaseRequest {
    InitializeReq() { event_name = "user_engagement"; }
    // A plain string here, so the key is still written when nothing is assigned to it.
    std::string event_params;
};

struct ProgressData {
    int step = 0;
};
struct ProgressReq : BaseRequest {
    ProgressReq() { event_name = "progress"; }
    ProgressData event_params;
};

struct AdImpressionData {
    std::string type;
};
struct AdImpressionReq : BaseRequest {
    AdImpressionReq() { event_name = "ad_impression"; }
    AdImpressionData event_params;
};

struct InappPurchaseData {
    std::string order_id;
    std::string product_id;
    std::string currency_code;
    std::string currency_price;
    std::string receipt;
};
struct InappPurchaseReq : BaseRequest {
    InappPurchaseReq() { event_name = "inapp_purchase"; }
    InappPurchaseData event_params;
};

// Has no constructor that sets event_name, because the name comes from the caller of LogAction.
struct ActionReq : BaseRequest {
    std::string event_params;
};

// These stay in the namespace of the records, since the library finds them by argument-dependent
// lookup. A new record needs its own overload; a derived request without one would fall back to
// the base version and drop its parameters.
void to_json(Json& j, const BaseRequest& r);
void to_json(Json& j, const InitializeReq& r);
void to_json(Json& j, const ProgressData& r);
void to_json(Json& j, const ProgressReq& r);
void to_json(Json& j, const AdImpressionData& r);
void to_json(Json& j, const AdImpressionReq& r);
void to_json(Json& j, const InappPurchaseData& r);
void to_json(Json& j, const InappPurchaseReq& r);
void to_json(Json& j, const ActionReq& r);

}  // namespace Quillmor::Analytics::Data
