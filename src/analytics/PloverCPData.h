#pragma once

#include <optional>
#include <string>

// The cross-promotion server's answer.
struct PloverCPData_DataVersion {
    int table_version = 0;
};

struct PloverCPData_ImageInfo {
    int app_id = 0;
    std::string url;  // base address of the pictures
    std::string icon_name;
    std::string front_popup_name;
    std::string banner_name;
};

struct PloverCPData {
    int show_on = 0;  // 1 = promote
    PloverCPData_DataVersion data_version;
    std::string xpm_url;  // opened when a promotion picture is pressed
    PloverCPData_ImageInfo xpm_image_info;

    // Reads an answer; none when it is no JSON object or a member has the wrong type. Absent
    // members keep their defaults; texts longer than MAX_TEXT are refused.
    static constexpr std::size_t MAX_TEXT = 2048;
    [[nodiscard]] static std::optional<PloverCPData> Parse(const std::string& body);
};

// The kinds of promotion picture.
enum class PloverXPMSource { Icon = 0, Banner = 1, Popup = 2, Message = 3 };
inline constexpr int PLOVER_XPM_SOURCE_COUNT = 4;
// "Icon", "Banner", "Popup", "Message" (the stored file-name preference is this + "Name").
[[nodiscard]] const char* PloverXPMSourceName(PloverXPMSource source);
// "icon", "banner", "front_popup", "message" (sent with a pressed link).
[[nodiscard]] const char* PloverXPMSourceLinkName(PloverXPMSource source);
[[nodiscard]] bool IsPloverXPMSource(PloverXPMSource source);
