/*
 * Turns the cross-promotion server's JSON answer into a PloverCPData and maps picture kinds to
 * their texts. Parse checks the top level first and then the two nested objects, using small
 * readers that tell an absent member, which is fine, from a malformed one, which rejects the whole
 * answer.
 */
#include "analytics/PloverCPData.h"

#include <nlohmann/json.hpp>

#include "tables/BoundedJson.h"

namespace {

using Json = nlohmann::json;

// False when the member is there with the wrong type or an oversized text.
bool ReadInt(const Json& j, const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    // Read as 64 bits first so the range can be checked before narrowing: 2147483648 is refused
    // instead of wrapping to a negative int.
    const auto v = it->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadText(const Json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > PloverCPData::MAX_TEXT) return false;
    out = s;
    return true;
}

// The result points into j, so it may only be used while that document lives; null with a true
// answer means the member is absent or null.
bool ReadObject(const Json& j, const char* key, const Json*& out) {
    out = nullptr;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    out = &*it;
    return true;
}

}  // namespace

std::optional<PloverCPData> PloverCPData::Parse(const std::string& body) {
    Json j = tables::ParseBoundedJson<Json>(body);
    if (!j.is_object()) return std::nullopt;
    PloverCPData d;
    const Json* version = nullptr;
    const Json* info = nullptr;
    if (!ReadInt(j, "show_on", d.show_on) || !ReadObject(j, "data_version", version) ||
        !ReadText(j, "xpm_url", d.xpm_url) || !ReadObject(j, "xpm_image_info", info))
        return std::nullopt;
    // A nested object that is absent is skipped, which leaves its defaults: table_version 0 and
    // empty picture names.
    if (version && !ReadInt(*version, "table_version", d.data_version.table_version)) return std::nullopt;
    if (info && (!ReadInt(*info, "app_id", d.xpm_image_info.app_id) || !ReadText(*info, "url", d.xpm_image_info.url) ||
                 !ReadText(*info, "icon_name", d.xpm_image_info.icon_name) ||
                 !ReadText(*info, "front_popup_name", d.xpm_image_info.front_popup_name) ||
                 !ReadText(*info, "banner_name", d.xpm_image_info.banner_name)))
        return std::nullopt;
    return d;
}

// Guards the table lookups below, since an enum made from a number can hold any int: 4 and -1 are
// both refused.
bool IsPloverXPMSource(PloverXPMSource source) {
    const int i = static_cast<int>(source);
    return i >= 0 && i < PLOVER_XPM_SOURCE_COUNT;
}

const char* PloverXPMSourceName(PloverXPMSource source) {
    static const char* const names[] = {"Icon", "Banner", "Popup", "Message"};
    return IsPloverXPMSource(source) ? names[static_cast<int>(source)] : "";
}

const char* PloverXPMSourceLinkName(PloverXPMSource source) {
    static const char* const names[] = {"icon", "banner", "front_popup", "message"};
    return IsPloverXPMSource(source) ? names[static_cast<int>(source)] : "";
}
