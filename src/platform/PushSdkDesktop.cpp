/*
 * Keeps the game's reminders and shows the due ones one at a time in a banner. CheckReminders,
 * also run when the app resumes, puts what is due into the queue; ShowNotice brings a notice to
 * the screen, and Update counts its time down, then hides the banner and takes the next from the
 * queue. A tap reaches OpenNotice through NoticeTap. Checks do nothing until Initialize has run
 * with in-app alerts on.
 */
#include "platform/PushSdkDesktop.h"

#include <chrono>
#include <ctime>

#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace platform {

namespace {

// Takes the banner's taps.
class NoticeTap : public engine::Behaviour {
public:
    // Weak because the banner is a root node of its own and not a child of the owner; a tap that
    // finds no owner does nothing.
    engine::Weak<PushSdkDesktop> owner;
    bool OnPointerDown(const engine::PointerEvent&) override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override {
        if (PushSdkDesktop* o = owner.Get()) o->OpenNotice();
    }
};

// The house's primary blue; white text keeps 4.8:1 on it.
constexpr engine::Color NOTICE_BACK = engine::Color::FromHex(0x2d6ad0);
constexpr engine::Color NOTICE_TEXT = engine::Color::FromHex(0xffffff);

}  // namespace

void PushSdkDesktop::Initialize(const std::string& id, const PushOptions& opts, Opened opened) {
    appId = id;
    options = opts;
    onOpened = std::move(opened);
    initialized = true;
    // Prefs handed in earlier through SetPrefs are kept; the app's own are only the fallback.
    if (!prefs)
        if (engine::App* app = engine::App::CurrentOrNull()) prefs = &app->GetPrefs();
}

void PushSdkDesktop::PromptForPermission(std::function<void(bool granted)> onAnswer) {
    // The answer comes before this call returns, so the caller must be ready for it.
    if (onAnswer) onAnswer(true);
}

void PushSdkDesktop::AddReminder(Reminder reminder) {
    reminders.push_back(std::move(reminder));
}

std::string PushSdkDesktop::Today() const {
    auto now = std::chrono::system_clock::now();
    if (engine::App* app = engine::App::CurrentOrNull()) now = app->GetClock().LocalNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);  // LocalNow already carries the local offset
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

int PushSdkDesktop::CheckReminders() {
    if (!initialized || !options.inAppAlerts) return 0;
    const std::string today = Today();
    int count = 0;
    for (const auto& r : reminders) {
        bool due = false;
        try {
            // A reminder without a condition counts as not due.
            due = r.due && r.due();
        } catch (const std::exception&) {
            due = false;  // a broken condition shows nothing
        }
        if (!due) continue;
        const std::string key = PREF_SHOWN_PREFIX + r.notice.id;
        if (prefs && prefs->GetString(key, "") == today) continue;
        // The day is marked when the notice is queued, not when it shows, so a second check while
        // it waits does not queue it twice. Without prefs nothing is marked, and a check queues a
        // due reminder again.
        if (prefs) prefs->SetString(key, today);
        queue.push_back(r.notice);
        ++count;
    }
    if (!current && !queue.empty()) {
        PushNotice next = queue.front();
        queue.erase(queue.begin());
        ShowNotice(next);
    }
    // Includes the notices still waiting behind the one on screen.
    return count;
}

void PushSdkDesktop::OnAppResume() {
    (void)CheckReminders();
}

std::optional<PushNotice> PushSdkDesktop::OnScreen() const {
    return current;
}

void PushSdkDesktop::ShowNotice(const PushNotice& notice) {
    current = notice;
    currentLeft = NOTICE_SECONDS;
    shown.push_back(notice);
    // Without an app the notice still counts as shown and current; only the drawing is left out.
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return;
    engine::Node* bannerNode = banner.Get();
    // Built when there is no node to reuse; Update only hides the banner.
    if (!bannerNode) {
        bannerNode = &app->GetWorld().CreateRoot("PushNotice");
        bannerNode->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
        bannerNode->SetPivot({0.5f, 1.0f});
        bannerNode->SetSizeDelta({660, 150});
        bannerNode->SetAnchoredPosition({0, -24});
        auto& back = bannerNode->AddComponent<engine::Image>();
        back.SetSprite("white");
        back.SetColor(NOTICE_BACK);
        engine::Node& title = bannerNode->CreateChild("Title");
        title.SetSizeDelta({620, 56});
        title.SetAnchoredPosition({0, 30});
        auto& titleText = title.AddComponent<engine::Text>("", 34.0f);
        titleText.SetBold(true);
        titleText.SetColor(NOTICE_TEXT);
        engine::Node& body = bannerNode->CreateChild("Body");
        body.SetSizeDelta({620, 50});
        body.SetAnchoredPosition({0, -28});
        auto& bodyText = body.AddComponent<engine::Text>("", 28.0f);
        bodyText.SetColor(NOTICE_TEXT);
        bannerNode->AddComponent<NoticeTap>().owner = this;
        banner = bannerNode;
    }
    bannerNode->SetActive(true);
    bannerNode->SetAsLastSibling();
    if (engine::Node* t = bannerNode->Find("Title")) t->GetComponent<engine::Text>()->SetText(notice.title);
    if (engine::Node* b = bannerNode->Find("Body")) b->GetComponent<engine::Text>()->SetText(notice.text);
}

void PushSdkDesktop::OpenNotice() {
    if (!current) return;
    // A copy, so the handler's notice stays whole even if another one becomes current meanwhile.
    PushNotice opened = *current;
    currentLeft = 0.0f;  // goes on the next frame
    if (onOpened) {
        try {
            onOpened(opened);
        } catch (const std::exception&) {
            // The game carries on without what the handler would have done.
        }
    }
}

void PushSdkDesktop::Update() {
    if (!current) return;
    if (engine::App* app = engine::App::CurrentOrNull()) currentLeft -= app->GetClock().UnscaledDeltaTime();
    // From 4 seconds, eight frames of 0.5 bring it to exactly 0, and the notice goes.
    if (currentLeft > 0.0f) return;
    current.reset();
    if (engine::Node* bannerNode = banner.Get()) bannerNode->SetActive(false);
    if (!queue.empty()) {
        PushNotice next = queue.front();
        queue.erase(queue.begin());
        ShowNotice(next);
    }
}

}  // namespace platform
