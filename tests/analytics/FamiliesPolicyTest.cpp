#include <gtest/gtest.h>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "analytics/PopupPloverGoogleFamiliesPolicy.h"
#include "board/GameArt.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/CivilTime.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/art/ArtLoader.h"
#include "progression/SessionWorld.h"

using namespace analyticstest;
using Gate = PopupPloverGoogleFamiliesPolicy;

namespace {

// One start of the app: the start scene waits, inactive, until the gate lets it go on.
struct GateRun {
    // language: the one the gate is told to speak; none leaves the gate's own choice.
    explicit GateRun(const std::filesystem::path& dir, const std::string& lastLogin = "",
                     std::optional<std::string> language = "en") {
        app = HeadlessApp(dir, std::nullopt);
        engine::art::LoadInto(*app, GameArt::Request());
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        if (!lastLogin.empty()) app->GetPrefs().SetString("LastLoginDateTime", lastLogin);
        engine::Node& start = app->GetWorld().CreateRoot("FirstLoadTemplate");
        start.SetActive(false);
        startScene = &start;
        gate = &Gate::Build(app->GetWorld().CreateRoot("FamiliesPolicy"));
        if (language) gate->language = *language;
        engine::Weak<engine::Node> weak(&start);
        gate->acceptEvent = [weak] {
            if (auto* s = weak.Get()) s->SetActive(true);
        };
    }
    [[nodiscard]] bool Started() const { return startScene->ActiveSelf(); }
    [[nodiscard]] bool GateAlive() const { return gate.Get() != nullptr; }
    void Tap(const engine::Node& node) {
        const auto p = runner->ScreenPointOf(node);
        runner->Tap(p.x, p.y);
        runner->Step(2);
    }
    [[nodiscard]] int Year() const { return engine::CivilTime::From(app->GetClock().LocalNow()).year; }

    std::unique_ptr<engine::App> app;
    // Declared after app and so destroyed before it, because the runner is built on a reference to
    // the app.
    std::unique_ptr<engine::HeadlessRunner> runner;
    engine::Node* startScene = nullptr;
    // Weak, because the gate goes away once it has let the start go on; GateAlive asks just that.
    engine::Weak<Gate> gate;
};

class FamiliesPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ScopedSettings>(
            SettingList{{"common_host", HostOf(server)}, {"families_studio_id", "studio-3"}});
    }
    void Answer(const std::string& body, int status = 200) {
        server.SetAnswer(Gate::CHECK_PATH, analyticstest::Answer{body, status});
    }
    LoopbackServer server;
    TempFolder tmp;
    std::unique_ptr<ScopedSettings> settings;
};

}  // namespace

// Switched on by the server, the gate holds the start-up until a real age is entered and
// accepted; the age is stored with its year, and at a later start the grown age is stored again
// and the gate is not shown.
TEST_F(FamiliesPolicyTest, TheGateHoldsTheStartUntilAnAgeIsAccepted) {
    Answer(R"({"popup_on_android":1,"string_en":"","string_kr":""})");
    int year = 0;
    {
        GateRun run(tmp.path);
        ASSERT_TRUE(PumpUntil(*run.runner, [&] { return run.gate->Shown(); }));
        auto sent = RequestsTo(server, Gate::CHECK_PATH);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Field("studio_id"), "studio-3");
        EXPECT_EQ(sent[0].Field("app_id"), "0");
        EXPECT_EQ(run.gate->TextInputAge->GetText(), "Please enter your age.");
        EXPECT_EQ(run.gate->TextButtonAccept->GetText(), "ACCEPT");

        engine::Button& accept = *run.gate->ButtonAccept.Get();
        run.Tap(accept.GetNode());
        EXPECT_FALSE(run.Started());
        // Zero, a word, a negative number and an empty field are no age, so none of them unlocks
        // the button.
        for (const char* text : {"0", "abc", "-4", ""}) {
            run.gate->OnInputAgeChanged(text);
            EXPECT_FALSE(accept.Interactable()) << text;
        }
        // The field is tapped first so that the typed text goes to it; this takes the whole path
        // of a player's input, unlike the direct handler calls above.
        run.Tap(run.gate->InputAge->GetNode());
        run.runner->TypeText("20");
        run.runner->Step(1);
        EXPECT_TRUE(accept.Interactable());
        EXPECT_FALSE(run.Started());
        ExpectReadable(run.gate->GetNode());
        Shot(*run.runner, tmp.path, "screen-age-gate.png");
        run.Tap(accept.GetNode());
        EXPECT_TRUE(run.Started());
        EXPECT_FALSE(run.GateAlive());
        year = run.Year();
        EXPECT_EQ(run.app->GetPrefs().GetInt(Gate::PREF_AGES), 20);
        EXPECT_EQ(run.app->GetPrefs().GetInt(Gate::PREF_YEAR), year);
        // Moving the stored year back stands for time passing. At the next start, 20 entered in
        // year - 2 becomes 20 + 2 = 22 and is stored with the current year, so that the same two
        // years are not added again later.
        run.app->GetPrefs().SetInt(Gate::PREF_YEAR, year - 2);  // two years pass
    }
    // The first app is closed by now and the server still answers 1, so it is the stored age that
    // keeps the gate away.
    GateRun run(tmp.path);
    ASSERT_TRUE(PumpUntil(*run.runner, [&] { return run.Started(); }));
    EXPECT_FALSE(run.GateAlive());
    EXPECT_EQ(run.app->GetPrefs().GetInt(Gate::PREF_AGES), 22);
    EXPECT_EQ(run.app->GetPrefs().GetInt(Gate::PREF_YEAR), year);
}

// The server's switch: 1 shows the gate; 3 shows it to returning players only; anything else, a
// refused or unreadable answer, or no host lets the start go on without it.
TEST_F(FamiliesPolicyTest, TheServerDecidesWhoSeesTheGate) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        bool returning;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"on", R"({"popup_on_android":1})", 200, false, true},
        {"returning players, first run", R"({"popup_on_android":3})", 200, false, false},
        {"returning players, returning", R"({"popup_on_android":3})", 200, true, true},
        {"off", R"({"popup_on_android":0})", 200, true, false},
        {"refused", R"({"popup_on_android":1})", 500, true, false},
        {"unreadable", "popup_on_android=1", 200, true, false},
        {"empty", "", 200, true, false},
    };
    for (const Case& c : cases) {
        Answer(c.body, c.status);
        // A new folder for each case, so that no age or login carries over from the one before.
        TempFolder data;
        GateRun run(data.path, c.returning ? "2026-12-01 10:00:00" : "");
        // Waits for either outcome, so that a wrong one fails in the checks below instead of
        // running out of time. Started is asked first because the gate may already be gone when
        // the scene is active.
        ASSERT_TRUE(PumpUntil(*run.runner, [&] { return run.Started() || run.gate->Shown(); })) << c.what;
        EXPECT_EQ(run.gate.Get() && run.gate->Shown(), c.shown) << c.what;
        EXPECT_EQ(run.Started(), !c.shown) << c.what;
        // Being shown or passed over stores no age by itself.
        EXPECT_FALSE(run.app->GetPrefs().HasKey(Gate::PREF_AGES)) << c.what;
    }
    settings->Set("common_host", "");
    GateRun run(tmp.path);
    // One frame is enough: without a host there is no answer to wait for.
    run.runner->Step(1);
    EXPECT_TRUE(run.Started());
}

// A game set to Korean (the command line's --lang, or the settings' choice) asks in Korean, and the
// texts draw with the Hangul face.
TEST_F(FamiliesPolicyTest, TheGateSpeaksTheGamesLanguage) {
    Answer(R"({"popup_on_android":1,"string_en":"","string_kr":""})");
    settings->Set("lang", "ko");
    GateRun run(tmp.path, "", std::nullopt);
    ASSERT_TRUE(PumpUntil(*run.runner, [&] { return run.gate->Shown(); }));
    EXPECT_EQ(run.gate->language, "ko");
    const std::string prompt = run.gate->TextInputAge->GetText();
    EXPECT_EQ(prompt, "당신의 나이를 입력해주세요.");
    EXPECT_EQ(run.gate->TextButtonAccept->GetText(), "확인");
    EXPECT_EQ(run.app->GetFonts().FaceFor(prompt, 38, true), engine::Fonts::Face::Hangul);
    ExpectReadable(run.gate->GetNode());
    Shot(*run.runner, tmp.path, "screen-age-gate-ko.png");
}

// The gate's texts follow the system language; the server's texts replace the English and the
// Korean description.
TEST(FamiliesPolicyTexts, TextsFollowTheLanguage) {
    struct Case {
        const char* language;
        const char* en;
        const char* kr;
        const char* prompt;
        const char* desc;
        const char* button;
    };
    const Case cases[] = {
        {"en", "", "", "Please enter your age.",
         "By choosing Accept, I agree with the Terms of Use and Privacy Policy.", "ACCEPT"},
        {"pt", "Server text", "", "Please enter your age.", "Server text", "ACCEPT"},
        {"ko", "Server text", "서버", "당신의 나이를 입력해주세요.", "서버", "확인"},
        {"de", "Server text", "서버", "Bitte geben sie ihr alter ein.",
         "Durch Auswahl von Akzeptieren stimme ich den Nutzungsbedingungen und den Datenschutzbestimmungen zu.",
         "AKZEPTIEREN"},
    };
    for (const Case& c : cases) {
        // "pt" falls back to the English texts and so takes the server's English description; "ko"
        // takes the server's Korean one; "de" keeps its own description although both server texts
        // are given.
        auto t = Gate::TextsFor(c.language, c.en, c.kr);
        EXPECT_EQ(t.inputAge, c.prompt) << c.language;
        EXPECT_EQ(t.desc, c.desc) << c.language;
        EXPECT_EQ(t.buttonAccept, c.button) << c.language;
    }
    EXPECT_EQ(Gate::AgeNow(20, 2024, 2026), 22);
    EXPECT_EQ(Gate::AgeNow(20, 2030, 2026), 20);  // a clock set back never makes anyone younger
    // Without a stored year there is nothing to count from, so the age stays as it is.
    EXPECT_EQ(Gate::AgeNow(20, std::nullopt, 2026), 20);
}
