/*
 * Decides at start-up whether the player must enter an age, and lets the start-up continue through
 * acceptEvent. Start loads the stored age and asks the server through the Check routine, or goes
 * on with an empty answer when there is no host or the game is offline. Both ways meet in
 * OnAnswer, which either opens the form with ShowGate or passes at once through OnPressAccept. The
 * age and the server's decision live in state shared through static accessors, so Start resets
 * them before anything reads them.
 */
#include "analytics/PopupPloverGoogleFamiliesPolicy.h"
#include "server/LocalizingStringManager.h"


#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/CivilTime.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Number.h"
#include "engine/SystemInfo.h"
#include "engine/Text.h"
#include "platform/Browser.h"
#include "platform/HttpClient.h"
#include "shell/ServiceRegistry.h"
#include "shell/UiBuild.h"
#include "tables/BoundedJson.h"
#include "tables/Settings.h"

namespace {

// Trailing slashes are dropped because CHECK_PATH begins with one: "name//" becomes "name". A
// setting made of slashes alone ends up empty and counts as no host.
std::string Host(const char* key) {
    std::string host = tables::Settings::Instance().Get(key);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// Kept in the app's state and not in the gate, so the static accessors still work after the popup
// has destroyed itself.
struct GateAnswers {
    int age = 0;
    bool showPopup = false;
};
}  // namespace

int& PopupPloverGoogleFamiliesPolicy::age() {
    return engine::AppState<GateAnswers>().age;
}

bool& PopupPloverGoogleFamiliesPolicy::ShowPopup() {
    return engine::AppState<GateAnswers>().showPopup;
}

// Yields nothing for an empty, non-object or wrongly typed answer, and OnAnswer then leaves the
// gate closed. A missing popup_on_android is no error; it stays 0.
std::optional<POPUP_SHOWN_STATUS> POPUP_SHOWN_STATUS::Parse(const std::string& body) {
    if (body.empty()) return std::nullopt;
    auto j = tables::ParseBoundedJson<nlohmann::json>(body);
    if (!j.is_object()) return std::nullopt;
    POPUP_SHOWN_STATUS s;
    if (auto it = j.find("popup_on_android"); it != j.end()) {
        if (!it->is_number_integer()) return std::nullopt;
        const auto v = it->get<std::int64_t>();
        // A number outside the int range becomes 0, which opens no gate: 3000000000 is read as 0,
        // while a value such as "1" in quotes rejects the whole answer above.
        s.popup_on_android = v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v);
    }
    // False means the answer must be rejected; a missing or null text is fine and leaves out
    // empty. The limit counts bytes, not characters: at three bytes per Hangul syllable, 2048
    // bytes hold 682 of them.
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_string() || it->get_ref<const std::string&>().size() > 2048) return false;
        out = it->get<std::string>();
        return true;
    };
    if (!text("string_en", s.string_en) || !text("string_kr", s.string_kr)) return std::nullopt;
    return s;
}

// The language is compared exactly, so "ko" finds the Korean texts but "ko-KR" would fall through
// to English, as does a language without an entry.
PopupPloverGoogleFamiliesPolicy::Texts PopupPloverGoogleFamiliesPolicy::TextsFor(const std::string& lang,
                                                                              const std::string& string_en,
                                                                              const std::string& string_kr) {
    if (lang == "fr")
        return {"S'il vous plaît entrer votre âge.",
                "En choisissant Accepter, j'accepte les conditions d'utilisation et la politique de confidentialité.",
                "ACCEPTEZ"};
    if (lang == "de")
        return {"Bitte geben sie ihr alter ein.",
                "Durch Auswahl von Akzeptieren stimme ich den Nutzungsbedingungen und den Datenschutzbestimmungen zu.",
                "AKZEPTIEREN"};
    if (lang == "it")
        return {"Per favore inserisci la tua età",
                "Scegliendo Accetta, accetto i Termini di utilizzo e l'Informativa sulla privacy.", "ACCETTARE"};
    if (lang == "ja")
        return {"年齢を入力してください。", "[同意する]を選択することにより、利用規約に同意します。", "同意する"};
    if (lang == "ko")
        return {"당신의 나이를 입력해주세요.",
                string_kr.empty() ? "최상의 플레이를 위해서 정확한 나이를 입력해주세요. 아래의 약관을 읽고 동의하면 기존과 "
                                    "동일하게 무료로 게임을 즐길 수 있습니다"
                                  : string_kr,
                "확인"};
    if (lang == "es")
        return {"Por favor, introduzca su edad.",
                "Al elegir Aceptar, acepto los Términos de uso y la Política de privacidad.", "ACEPTAR"};
    return {"Please enter your age.",
            string_en.empty() ? "By choosing Accept, I agree with the Terms of Use and Privacy Policy." : string_en,
            "ACCEPT"};
}

std::string PopupPloverGoogleFamiliesPolicy::FontFor(const std::string& lang) const {
    if (lang == "ko" && !CustomKoreanFont.empty()) return CustomKoreanFont;
    if (lang == "ja" && !CustomJapaneseFont.empty()) return CustomJapaneseFont;
    return CustomFont;
}

// An age of 0 means never entered and must not grow. A missing year counts as the current one,
// adding nothing. For example, 12 entered in 2020 gives 15 in 2023, and stays 12 if the clock is
// set back to 2019.
int PopupPloverGoogleFamiliesPolicy::AgeNow(int storedAge, std::optional<int> storedYear, int currentYear) {
    if (storedAge == 0) return 0;
    const int years = currentYear - storedYear.value_or(currentYear);
    return storedAge + (years > 0 ? years : 0);
}

PopupPloverGoogleFamiliesPolicy::PopupPloverGoogleFamiliesPolicy()
    : language(LocalizingStringManager::PreferredLanguage(engine::SystemLanguage())), client(std::make_unique<platform::HttpClient>()) {
    const auto& s = tables::Settings::Instance();
    StudioID = s.Get("families_studio_id");
    std::string project = s.Get("families_project_id");
    // An empty setting leaves the default "0" in place, so the request still carries an app id.
    if (!project.empty()) ProjectID = std::move(project);
    const std::string site = s.Get("policy_site");
    // The page name is joined on without a separator, so policy_site has to end in a slash. With
    // no site the fallback is empty rather than a bare "pp.html", and the link button then does
    // nothing.
    URLOutLinkForPP = s.Get("policy_url_pp", site.empty() ? "" : site + "pp.html");
    URLOutLinkForTS = s.Get("policy_url_ts", site.empty() ? "" : site + "ts.html");
    // Without preferences the run counts as a first one. The caller may replace this function
    // before the server's answer arrives.
    isFirstAppInstall = [] {
        engine::Prefs* prefs = ServiceRegistry::Prefs();
        return !prefs || prefs->GetString(PREF_LAST_LOGIN, "").empty();
    };
}

PopupPloverGoogleFamiliesPolicy::~PopupPloverGoogleFamiliesPolicy() = default;

// The caller must set acceptEvent on the returned gate before Start runs: with no host, Start
// passes the gate within the same call, and a handler set later would never be called.
PopupPloverGoogleFamiliesPolicy& PopupPloverGoogleFamiliesPolicy::Build(engine::Node& root) {
    root.Stretch();
    auto& gate = root.AddComponent<PopupPloverGoogleFamiliesPolicy>();
    engine::Node& view = UiBuild::FullScreen(root, "View", UiBuild::BACKGROUND);
    engine::Node& card = UiBuild::Panel(view, {640, 820});
    card.SetName("Card");
    UiBuild::Icon(card, "icon_star", {96, 96}, {0, 320}, UiBuild::ACCENT_TEXT);
    gate.TextInputAge = &UiBuild::Label(card, "", 38, {580, 60}, {0, 220}, UiBuild::TEXT_DARK, true);

    // The field's edge stands out from the card as a control should.
    engine::Node& edge = UiBuild::Panel(card, {268, 118}, {0, 100}, UiBuild::SECONDARY, false);
    engine::Node& box = UiBuild::Panel(edge, {260, 110}, {}, UiBuild::TEXT_LIGHT, false);
    box.SetName("InputAge");
    auto& field = box.AddComponent<engine::InputField>();
    field.SetContent(engine::InputField::Content::Integer);
    // Three characters cap the entry at 999, the same upper bound Start accepts for a stored age.
    field.SetCharacterLimit(3);
    field.SetTextComponent(&UiBuild::Label(box, "", 52, {230, 90}, {}, UiBuild::TEXT_DARK, true));
    field.SetPlaceholder(&UiBuild::Label(box, "--", 52, {230, 90}, {}, UiBuild::SECONDARY, true));
    engine::Weak<PopupPloverGoogleFamiliesPolicy> weak(&gate);
    field.onValueChanged.AddListener([weak](const std::string& text) {
        if (auto* g = weak.Get()) g->OnInputAgeChanged(text);
    });
    gate.InputAge = &field;

    gate.TextDesc = &UiBuild::Label(card, "", 28, {560, 170}, {0, -60}, UiBuild::SECONDARY);
    auto link = [&card, weak](const char* name, const char* text, float x, bool pp) {
        engine::Text& label = UiBuild::Label(card, text, 28, {260, 56}, {x, -180}, UiBuild::ACCENT_TEXT, true);
        label.GetNode().SetName(name);
        UiBuild::MakeButton(label.GetNode(), [weak, pp] {
            if (auto* g = weak.Get()) pp ? g->OnPressOutLinkPP() : g->OnPressOutLinkTS();
        });
    };
    link("LinkTerms", "Terms of Use", -140, false);
    link("LinkPrivacy", "Privacy Policy", 140, true);

    engine::Button& accept = UiBuild::ButtonWithLabel(card, "", {320, 104}, {0, -300}, UiBuild::PRIMARY, [weak] {
        if (auto* g = weak.Get()) g->OnPressAccept();
    });
    accept.GetNode().SetName("ButtonAccept");
    gate.ButtonAccept = &accept;
    gate.TextButtonAccept = UiBuild::ButtonLabel(accept);
    gate.ObjView = &view;
    // Only the view is hidden. The root keeps the gate component running, so it can wait for the
    // server's answer unseen.
    view.SetActive(false);
    root.SetAsLastSibling();
    return gate;
}

int PopupPloverGoogleFamiliesPolicy::CurrentYear() const {
    engine::App* app = engine::App::CurrentOrNull();
    // Without an app there is no clock. Against 1970 a later stored year gives a negative
    // difference, so AgeNow leaves the age as it is.
    return app ? engine::CivilTime::From(app->GetClock().LocalNow()).year : 1970;
}

bool PopupPloverGoogleFamiliesPolicy::Shown() const {
    engine::Node* view = ObjView.Get();
    return view && view->ActiveSelf();
}

void PopupPloverGoogleFamiliesPolicy::Start() {
    if (engine::Node* view = ObjView.Get()) view->SetActive(false);
    // This flag is shared by the whole app, so a second gate would otherwise inherit the first
    // one's answer.
    ShowPopup() = false;
    onlyValueCheck = false;
    engine::Prefs* prefs = ServiceRegistry::Prefs();
    int stored = prefs ? prefs->GetInt(PREF_AGES, 0) : 0;
    if (stored < 0 || stored > 999) stored = 0;  // a damaged value counts as never entered
    age() = stored;
    if (age() != 0) {
        std::optional<int> year;
        // The year stays unset when its key is missing. Passing 0 instead would make AgeNow add
        // some two thousand years.
        if (prefs && prefs->HasKey(PREF_YEAR)) year = prefs->GetInt(PREF_YEAR, 0);
        age() = AgeNow(age(), year, CurrentYear());
        // With an age on record the form is skipped, but the server is still asked: its answer
        // decides whether OnPressAccept writes the updated age back.
        onlyValueCheck = true;
    }
    const std::string host = Host("common_host");
    if (host.empty() || tables::Settings::Instance().GetBool("offline")) {
        OnAnswer("");
        return;
    }
    StartRoutine(Check(host + CHECK_PATH));
}

// The address is taken by value because the routine outlives the call in Start, whose joined
// string is a temporary. A reference would dangle after the first wait.
engine::Routine PopupPloverGoogleFamiliesPolicy::Check(std::string url) {
    auto request = platform::HttpRequest::Post(url);
    request.AddField("studio_id", StudioID);
    request.AddField("app_id", ProjectID);
    request.formEncoding = platform::HttpRequest::FormEncoding::UrlEncoded;
    request.SetTimeouts(5.0, 10.0);
    request.maxBodyBytes = 64 * 1024;
    auto transfer = client->Start(request);
    while (!transfer->IsDone()) {
        client->Poll();
        // Polling may have just finished the transfer; checking again here saves waiting one more
        // frame.
        if (transfer->IsDone()) break;
        co_await engine::NextFrame();
    }
    // A failed transfer and a status of 400 or more both become an empty body, the same path as
    // having no host, so a server problem cannot hold up the start-up.
    const bool ok = transfer->Succeeded() && transfer->StatusCode() < 400;
    OnAnswer(ok ? transfer->Body() : std::string());
}

// A value of 1 asks for the gate on every run, 3 on every run but the first, and other values
// leave it off.
void PopupPloverGoogleFamiliesPolicy::OnAnswer(const std::string& body) {
    auto status = POPUP_SHOWN_STATUS::Parse(body);
    if (status) {
        if (status->popup_on_android == 1) ShowPopup() = true;
        if (status->popup_on_android == 3 && !(isFirstAppInstall && isFirstAppInstall())) ShowPopup() = true;
    }
    if (!ShowPopup() || onlyValueCheck) {
        OnPressAccept();
        return;
    }
    // Reading status is valid here because Start cleared ShowPopup and it is set above only when
    // the answer was parsed.
    ShowGate(*status);
}

void PopupPloverGoogleFamiliesPolicy::ShowGate(const POPUP_SHOWN_STATUS& status) {
    if (engine::Node* view = ObjView.Get()) view->SetActive(true);
    const Texts texts = TextsFor(language, status.string_en, status.string_kr);
    if (auto* t = TextInputAge.Get()) t->SetText(texts.inputAge);
    if (auto* t = TextDesc.Get()) t->SetText(texts.desc);
    if (auto* t = TextButtonAccept.Get()) t->SetText(texts.buttonAccept);
    // Every text draws with the packaged face that has its letters (engine::Fonts): the Korean
    // texts with the Hangul face, the others with the Latin one.
    age() = 0;
    // Clearing the field without notification skips OnInputAgeChanged, so the button is disabled
    // by hand on the next line.
    if (auto* field = InputAge.Get()) field->SetTextWithoutNotify("");
    if (auto* button = ButtonAccept.Get()) button->SetInteractable(false);
}

void PopupPloverGoogleFamiliesPolicy::OnInputAgeChanged(const std::string& text) {
    // Text that is no number counts as 0. Thus "", "0" and "-5" all keep Accept disabled, and "7"
    // enables it.
    age() = engine::ParseNumber(text).value_or(0);
    if (auto* button = ButtonAccept.Get()) button->SetInteractable(age() > 0);
}

// Serves both the button and the automatic pass from OnAnswer. The passed flag makes it run once,
// however often it is called.
void PopupPloverGoogleFamiliesPolicy::OnPressAccept() {
    if (passed) return;
    // An age is demanded only while the form is visible; an automatic pass goes through with age
    // 0.
    if (Shown() && !onlyValueCheck && age() <= 0) return;
    passed = true;
    if (ShowPopup()) {
        if (engine::Prefs* prefs = ServiceRegistry::Prefs()) {
            // Age and year are written together, so growth is not counted twice: 12 from 2020 is
            // stored in 2023 as 15 with 2023, and gives 16 in 2024.
            prefs->SetInt(PREF_AGES, age());
            prefs->SetInt(PREF_YEAR, CurrentYear());
        }
    }
    if (acceptEvent) {
        // An exception from the handler is swallowed so that the popup is still removed and does
        // not stay over the game.
        try {
            acceptEvent();
        } catch (...) {
        }
    }
    GetNode().Destroy();
}

void PopupPloverGoogleFamiliesPolicy::OnPressOutLinkPP() {
    if (!URLOutLinkForPP.empty()) (void)platform::Browser::Open(URLOutLinkForPP);
}

void PopupPloverGoogleFamiliesPolicy::OnPressOutLinkTS() {
    if (!URLOutLinkForTS.empty()) (void)platform::Browser::Open(URLOutLinkForTS);
}
