#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Button;
class InputField;
class Node;
class Text;
}  // namespace engine
namespace platform {
class HttpClient;
class HttpTransfer;
}  // namespace platform

// The common server's answer to the age-gate check.
struct POPUP_SHOWN_STATUS {
    int popup_on_android = 0;
    std::string string_en;
    std::string string_kr;
    [[nodiscard]] static std::optional<POPUP_SHOWN_STATUS> Parse(const std::string& body);
};

// The families-policy age gate. When it starts it asks the common server (setting "common_host")
// whether the gate is on; on, it asks the player's age, stores it with the year it was entered and
// then runs acceptEvent, the start-up's way on. Off, unreachable, no host set, or an age already
// stored: acceptEvent runs at once. The stored age grows by the whole years since it was entered.
// The popup removes itself once passed.
//
//   auto& gate = PopupPloverGoogleFamiliesPolicy::Build(world.CreateRoot("FamiliesPolicy"));
//   gate.acceptEvent = [] { /* go on with the start-up */ };
class PopupPloverGoogleFamiliesPolicy : public engine::Behaviour {
public:
    static constexpr const char* PREF_AGES = "QGFP_Ages";
    // The player data's login time (stored at every start): none stored is a first run.
    static constexpr const char* PREF_LAST_LOGIN = "LastLoginDateTime";
    static constexpr const char* PREF_YEAR = "QGFP_InputtedYear";
    static constexpr const char* CHECK_PATH = "/common/gg_family";
    static constexpr int MAX_AGE = 150;

    // The texts of the gate in one language.
    struct Texts {
        std::string inputAge;
        std::string desc;
        std::string buttonAccept;
    };
    // By two-letter system language; the server's texts replace the English and Korean description
    // when not empty.
    [[nodiscard]] static Texts TextsFor(const std::string& language, const std::string& string_en,
                                        const std::string& string_kr);
    // The font name a text gets in that language ("" = keep the default font).
    [[nodiscard]] std::string FontFor(const std::string& language) const;
    // The age a stored age has reached: whole years since storedYear added, never fewer.
    [[nodiscard]] static int AgeNow(int storedAge, std::optional<int> storedYear, int currentYear);

    // Builds the popup under root (kept above everything) with its visible part hidden.
    static PopupPloverGoogleFamiliesPolicy& Build(engine::Node& root);

    std::string StudioID;
    std::string ProjectID = "0";
    std::string URLOutLinkForPP;
    std::string URLOutLinkForTS;
    std::string CustomFont;
    std::string CustomKoreanFont;
    std::string CustomJapaneseFont;
    // The language the gate speaks (two letters): the game's chosen one (--lang, the settings'
    // Language choice), else the system's.
    std::string language;
    engine::Weak<engine::Node> ObjView;
    engine::Weak<engine::Text> TextInputAge;
    engine::Weak<engine::Text> TextDesc;
    engine::Weak<engine::Text> TextButtonAccept;
    engine::Weak<engine::Button> ButtonAccept;
    engine::Weak<engine::InputField> InputAge;
    std::function<void()> acceptEvent;
    // Whether this is the first run after installation: whether a login time is stored (the
    // start-up also asks the player data, once it exists).
    std::function<bool()> isFirstAppInstall;

    // The age entered and whether the server asked for the gate, in this app.
    [[nodiscard]] static int& age();
    [[nodiscard]] static bool& ShowPopup();

    PopupPloverGoogleFamiliesPolicy();
    ~PopupPloverGoogleFamiliesPolicy() override;

    void Start() override;
    void OnInputAgeChanged(const std::string& text);
    void OnPressAccept();
    void OnPressOutLinkPP();
    void OnPressOutLinkTS();

    // Passed: acceptEvent has run.
    [[nodiscard]] bool Passed() const { return passed; }
    [[nodiscard]] bool Shown() const;

private:
    engine::Routine Check(std::string url);
    void OnAnswer(const std::string& body);
    void ShowGate(const POPUP_SHOWN_STATUS& status);
    [[nodiscard]] int CurrentYear() const;

    bool onlyValueCheck = false;
    bool passed = false;
    std::unique_ptr<platform::HttpClient> client;
};
