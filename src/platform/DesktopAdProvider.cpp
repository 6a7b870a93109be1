/*
 * Simulates an advert network with due times on the world's clock: calls record what is wanted,
 * and Update moves initialisation, loads, banners and the card on once their times pass. Results
 * become closures in the pending queue, which Update runs last. A full-screen unit goes from Idle
 * to Loading to Ready, and back to Idle when it is shown or not filled. Interstitial and rewarded
 * adverts share one card, so one shows at a time, while each banner keeps its own node and load
 * state.
 */
#include "platform/DesktopAdProvider.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "tables/Settings.h"

namespace platform {

namespace {

// Indexed by the value of Format, so the order must match that enum and the loadMs and fillRate
// arrays. The names also complete setting keys such as "ad_load_ms_banner".
constexpr const char* FORMAT_NAMES[3] = {"banner", "interstitial", "rewarded"};
// Frame colours: white text on the near-black card and on the dark chrome reads well above 4.5:1.
constexpr engine::Color CARD_BACK{0.05f, 0.06f, 0.09f, 1.0f};
constexpr engine::Color CHROME{0.0f, 0.0f, 0.0f, 0.72f};
constexpr engine::Color BADGE{0.98f, 0.80f, 0.20f, 1.0f};
constexpr engine::Color BADGE_TEXT{0.10f, 0.08f, 0.02f, 1.0f};
constexpr engine::Color PROGRESS{0.35f, 0.80f, 0.45f, 1.0f};

std::int64_t MsToTicks(double ms) {
    return static_cast<std::int64_t>(ms * (engine::Clock::TICKS_PER_SECOND / 1000.0));
}

// A setting read as a number, or the fallback when missing or not a number.
double NumberSetting(const std::string& key, double fallback) {
    const tables::Settings& s = tables::Settings::Instance();
    if (!s.Has(key)) return fallback;
    const std::string text = s.Get(key);
    try {
        std::size_t used = 0;
        // stod accepts a leading number and ignores the rest, so "12abc" reads as 12. Text without
        // a number, or out of range, throws and ends in the fallback; "inf" and "nan" parse but
        // are turned away by isfinite.
        double v = std::stod(text, &used);
        if (used == 0 || !std::isfinite(v)) return fallback;
        return v;
    } catch (...) {
        return fallback;
    }
}

// Anchor and pivot are the same point, so position is measured from the matching edge or corner of
// the parent: anchor {1, 0.5} with position {-24, 0} puts the node's right edge 24 units inside
// the parent's.
engine::Node& Placed(engine::Node& parent, const std::string& name, engine::Vec2 anchor, engine::Vec2 size,
                     engine::Vec2 position) {
    engine::Node& n = parent.CreateChild(name);
    n.SetAnchor(anchor);
    n.SetPivot(anchor);
    n.SetSizeDelta(size);
    n.SetAnchoredPosition(position);
    return n;
}

// Pass raycast as true just for what should take presses (the card, the close button, the banner);
// decoration passes false so it does not block what lies under it.
engine::Image& Picture(engine::Node& node, const char* sprite, engine::Color color, bool raycast) {
    auto& img = node.AddComponent<engine::Image>();
    img.SetSprite(sprite);
    img.SetColor(color);
    img.SetRaycastTarget(raycast);
    return img;
}

engine::Text& Caption(engine::Node& node, const std::string& text, float size, engine::Color color,
                      bool bold) {
    auto& t = node.AddComponent<engine::Text>(text, size);
    t.SetColor(color);
    t.SetBold(bold);
    t.SetBestFit(size * 0.6f);
    return t;
}

}  // namespace

// Values are layered: built-in defaults, then the setting for all formats, then the one per
// format. With "ad_load_ms" at 500 and "ad_load_ms_rewarded" at 3000 the load times become 500,
// 500 and 3000.
DesktopAdProvider::Tuning DesktopAdProvider::TuningFromSettings() {
    Tuning t;
    t.initMs = static_cast<int>(NumberSetting("ad_init_ms", t.initMs));
    // The fallbacks here mean "not set". For load times that is -2, because -1 is a usable value:
    // it makes loads never answer.
    const double loadAll = NumberSetting("ad_load_ms", -2.0);
    const double fillAll = NumberSetting("ad_fill_rate", -1.0);
    for (int i = 0; i < 3; ++i) {
        if (loadAll > -2.0) t.loadMs[i] = static_cast<int>(loadAll);
        if (fillAll >= 0.0) t.fillRate[i] = fillAll;
        const std::string name = FORMAT_NAMES[i];
        t.loadMs[i] = static_cast<int>(NumberSetting("ad_load_ms_" + name, t.loadMs[i]));
        t.fillRate[i] = std::clamp(NumberSetting("ad_fill_rate_" + name, t.fillRate[i]), 0.0, 1.0);
    }
    t.interstitialCloseAfterSeconds =
        std::max(0.0, NumberSetting("ad_interstitial_close_after_s", t.interstitialCloseAfterSeconds));
    t.rewardedSeconds = std::max(0.0, NumberSetting("ad_rewarded_seconds", t.rewardedSeconds));
    // At least a second, so a tiny or negative setting cannot rebuild the banner every frame.
    t.bannerRefreshSeconds = std::max(1.0, NumberSetting("ad_banner_refresh_s", t.bannerRefreshSeconds));
    t.rewardAfterHidden = tables::Settings::Instance().GetBool("ad_reward_after_hidden", false);
    return t;
}

DesktopAdProvider& DesktopAdProvider::Create(engine::World& world, CreativeBuilder builder) {
    engine::Node& root = world.CreateRoot("Adverts");
    root.Stretch();
    auto& provider = root.AddComponent<DesktopAdProvider>();
    // Settings are copied in at creation; from then on the provider works from its tuning member.
    provider.tuning = TuningFromSettings();
    provider.creativeBuilder = std::move(builder);
    return provider;
}

std::int64_t DesktopAdProvider::Now() const {
    engine::World* world = GetWorld();
    return world ? world->GetClock().UnscaledTimeTicks() : 0;
}

// Rates of 1 and 0 are decided without a random draw, so the default tuning leaves the app's
// generator untouched. A rate in between needs an app; without one the load counts as unfilled.
bool DesktopAdProvider::Filled(Format format) {
    const double rate = tuning.fillRate[Index(format)];
    if (rate >= 1.0) return true;
    if (rate <= 0.0) return false;
    engine::App* app = engine::App::CurrentOrNull();
    return app && app->GetRandom().Value() < rate;
}

void DesktopAdProvider::InitializeSdk() {
    if (initialized || initializing) return;
    initializing = true;
    // A negative time counts as 0. Even then the SDK becomes ready in an Update, not in this call.
    initDueTicks = Now() + MsToTicks(std::max(0, tuning.initMs));
}

// --- full-screen adverts ---------------------------------------------------------------------------

bool DesktopAdProvider::IsReady(const std::string& unit, Format format) const {
    // Looked up with find, so asking about an unknown unit does not create it. The format must
    // match too: a unit loaded as an interstitial is not ready as a rewarded advert.
    auto it = units.find(unit);
    return it != units.end() && it->second.format == format && it->second.state == LoadState::Ready;
}

void DesktopAdProvider::Load(const std::string& unit, Format format) {
    if (!initialized) {
        // The closure copies unit and format, since it runs in an Update after the caller's string
        // may be gone. No unit is created here, so the caller has to load again once the SDK is
        // ready.
        Post([this, unit, format] {
            auto& failed =
                format == Format::Rewarded ? events.rewardedLoadFailed : events.interstitialLoadFailed;
            if (failed) failed(unit, ERROR_NOT_INITIALIZED);
        });
        return;
    }
    Unit& u = units[unit];
    // A load under way or an advert still waiting is kept, and the repeat raises no event. Asking
    // for the other format takes the unit over and drops what it held.
    if (u.state != LoadState::Idle && u.format == format) return;
    u.format = format;
    u.state = LoadState::Loading;
    const int ms = tuning.loadMs[Index(format)];
    // -1 means the load never answers. The unit then stays in Loading, so further loads of the
    // same format are ignored as duplicates.
    u.dueTicks = ms < 0 ? -1 : Now() + MsToTicks(ms);
    ++loadsStarted[Index(format)];
}

void DesktopAdProvider::Show(const std::string& unit, Format format) {
    const bool rewarded = format == Format::Rewarded;
    auto fail = [this, unit, rewarded](int code) {
        Post([this, unit, rewarded, code] {
            auto& failed = rewarded ? events.rewardedDisplayFailed : events.interstitialDisplayFailed;
            if (failed) failed(unit, code);
        });
    };
    // All checks come before any state changes, so a show refused because another card is up
    // leaves a ready advert ready.
    if (!initialized) return fail(ERROR_NOT_INITIALIZED);
    if (card.Get()) return fail(ERROR_ALREADY_SHOWING);
    if (!IsReady(unit, format)) return fail(ERROR_NOT_READY);
    units[unit].state = LoadState::Idle;  // an advert is shown once
    // Set before BuildCard, which ends in UpdateCard: with a countdown of 0 the reward is granted
    // there and then, for the unit named here.
    cardUnit = unit;
    BuildCard(format);
    Post([this, unit, rewarded] {
        auto& shown = rewarded ? events.rewardedDisplayed : events.interstitialDisplayed;
        if (shown) shown(unit);
    });
}

void DesktopAdProvider::BuildCard(Format format) {
    cardFormat = format;
    cardShownTicks = Now();
    cardRewarded = false;
    // Starts at 0 for each format and goes up with each card built.
    const int serial = serials[Index(format)]++;
    engine::Node& root = GetNode();
    // Roots created since this one come later in the order; moving to the end puts the card above
    // them again.
    root.SetAsLastSibling();

    // The card covers the canvas and takes every press, so nothing of the game reacts below it.
    engine::Node& c = root.CreateChild(format == Format::Rewarded ? "RewardedAdvert" : "InterstitialAdvert");
    c.Stretch();
    Picture(c, "white", CARD_BACK, true);
    card = &c;

    engine::Node& area = c.CreateChild("Creative");
    area.Stretch();
    // On a stretched node the size is relative to the parent, so -170 takes 85 off the top and 85
    // off the bottom. Moving the node down by 85 closes the gap below and leaves all 170 at the
    // top, enough for the bar of 150.
    area.SetSizeDelta({0, -170});  // leaves the top strip for the chrome
    area.SetAnchoredPosition({0, -85});
    if (creativeBuilder) {
        creativeBuilder(area, format, serial);
    } else {
        engine::Node& label = Placed(area, "Label", {0.5f, 0.5f}, {600, 120}, {});
        Caption(label, "Test advert", 56, engine::Color::White(), true);
    }
    if (format == Format::Rewarded) {
        // Pressing the advert itself counts as a click on it.
        auto& press = area.AddComponent<engine::Button>();
        press.SetTint(false);
        press.onClick.AddListener([this] {
            // cardUnit is copied at the press, because the card may be closed and another shown
            // before the event runs.
            Post([this, unit = cardUnit] {
                if (events.rewardedClicked) events.rewardedClicked(unit);
            });
        });
    }

    // Chrome along the top: the "Ad" badge, the countdown and the close button.
    engine::Node& top = Placed(c, "TopBar", {0.5f, 1.0f}, {720, 150}, {});
    Picture(top, "white", CHROME, false);
    engine::Node& badge = Placed(top, "Badge", {0.0f, 0.5f}, {92, 56}, {28, 0});
    Picture(badge, "panel", BADGE, false);
    engine::Node& badgeText = badge.CreateChild("Label");
    badgeText.Stretch();
    Caption(badgeText, "Ad", 34, BADGE_TEXT, true);

    engine::Node& countdown = Placed(top, "Countdown", {0.5f, 0.5f}, {420, 70}, {0, 8});
    countdownText = &Caption(countdown, "", 36, engine::Color::White(), true);

    engine::Node& bar = Placed(top, "Progress", {0.5f, 0.0f}, {720, 10}, {});
    Picture(bar, "white", {1, 1, 1, 0.18f}, false);
    // Starts with no width and is held at the left edge, so it grows to the right as UpdateCard
    // widens it to the bar's 720.
    engine::Node& fill = Placed(bar, "Fill", {0.0f, 0.5f}, {0, 10}, {});
    Picture(fill, "white", PROGRESS, false);
    progressFill = &fill;

    engine::Node& close = Placed(top, "ButtonClose", {1.0f, 0.5f}, {96, 96}, {-24, 0});
    Picture(close, "button_round", {1, 1, 1, 0.22f}, true);
    engine::Node& cross = Placed(close, "Icon", {0.5f, 0.5f}, {52, 52}, {0, 2});
    Picture(cross, "icon_close", engine::Color::White(), false);
    auto& button = close.AddComponent<engine::Button>();
    button.onClick.AddListener([this] { CloseCard(); });
    closeButton = &close;
    // An interstitial can be closed once its countdown ran out; a rewarded advert at any time.
    close.SetActive(format == Format::Rewarded || tuning.interstitialCloseAfterSeconds <= 0.0);
    // Sets the countdown text and the bar at once, so the card does not start out blank.
    UpdateCard();
}

void DesktopAdProvider::CloseCard() {
    engine::Node* c = card.Get();
    if (!c) return;
    // Copied before the event is posted, since a new Show may overwrite the card's fields by the
    // time it runs.
    const Format format = cardFormat;
    const std::string unit = cardUnit;
    // cardRewarded is still false when the card is closed early, so no reward follows.
    const bool rewardLate = format == Format::Rewarded && cardRewarded && tuning.rewardAfterHidden;
    c->Destroy();
    // Clearing the handles makes the card count as gone right away, so Show can put up another
    // without waiting for the node's destruction.
    card.Reset();
    closeButton.Reset();
    countdownText.Reset();
    progressFill.Reset();
    Post([this, format, unit, rewardLate] {
        auto& hidden = format == Format::Rewarded ? events.rewardedHidden : events.interstitialHidden;
        if (hidden) hidden(unit);
        // Posted from an event: it is raised at the next frame.
        if (rewardLate)
            Post([this, unit] {
                if (events.rewardReceived) events.rewardReceived(unit);
            });
    });
}

double DesktopAdProvider::SecondsLeft() const {
    if (!card.Get()) return 0.0;
    const double total =
        cardFormat == Format::Rewarded ? tuning.rewardedSeconds : tuning.interstitialCloseAfterSeconds;
    // Measured from when the card was built, not summed per frame, so uneven frames add no drift.
    const double elapsed = double(Now() - cardShownTicks) / engine::Clock::TICKS_PER_SECOND;
    return std::max(0.0, total - elapsed);
}

void DesktopAdProvider::UpdateCard() {
    if (!card.Get()) return;
    const bool rewarded = cardFormat == Format::Rewarded;
    const double total = rewarded ? tuning.rewardedSeconds : tuning.interstitialCloseAfterSeconds;
    const double left = SecondsLeft();
    // Rounded up, so the number reaches 0 only when the time is over: 3.4 seconds left shows 4,
    // and 0.2 shows 1.
    const int whole = static_cast<int>(std::ceil(left));
    // cardRewarded makes the grant happen once per card, although this runs every frame. With
    // rewardAfterHidden set, CloseCard posts the reward instead.
    if (rewarded && left <= 0.0 && !cardRewarded) {
        cardRewarded = true;
        if (!tuning.rewardAfterHidden)
            Post([this, unit = cardUnit] {
                if (events.rewardReceived) events.rewardReceived(unit);
            });
    }
    if (!rewarded && left <= 0.0)
        if (engine::Node* close = closeButton.Get(); close && !close->ActiveSelf()) close->SetActive(true);
    if (engine::Text* text = countdownText.Get()) {
        if (rewarded)
            text->SetText(cardRewarded ? "Reward earned" : "Reward in " + std::to_string(whole) + " s");
        else
            text->SetText(left > 0.0 ? "Close in " + std::to_string(whole) : "");
    }
    if (engine::Node* fill = progressFill.Get()) {
        // With 6 of 15 seconds left, done is 1 - 0.4 = 0.6 and the fill is 432 wide. A total of 0
        // would divide by zero, so it counts as finished.
        const double done = total > 0.0 ? std::clamp(1.0 - left / total, 0.0, 1.0) : 1.0;
        fill->SetSizeDelta({static_cast<float>(720.0 * done), 10});
    }
}

std::optional<DesktopAdProvider::Format> DesktopAdProvider::ShowingFormat() const {
    // cardFormat keeps its last value after a card closes, so the card itself has to be checked.
    if (!card.Get()) return std::nullopt;
    return cardFormat;
}

engine::Node* DesktopAdProvider::CloseButton() const {
    engine::Node* close = closeButton.Get();
    return close && close->ActiveInHierarchy() ? close : nullptr;
}

// --- banner ---------------------------------------------------------------------------------------

void DesktopAdProvider::CreateBanner(const std::string& unit, BannerPosition position) {
    // Creating a banner again starts afresh: the old strip, its fill and its wanted flag are gone,
    // so ShowBanner must be called again.
    DestroyBanner(unit);
    Banner& b = banners[unit];
    b.position = position;
    const bool top = position == BannerPosition::TopCenter;
    engine::Node& n = Placed(GetNode(), "Banner", {0.5f, top ? 1.0f : 0.0f}, {720, BANNER_HEIGHT}, {});
    // Placed anchors to a single point; spreading the anchors from 0 to 1 makes the strip follow
    // the canvas width, and the size of 0 set next then means full width.
    n.SetAnchors({0.0f, top ? 1.0f : 0.0f}, {1.0f, top ? 1.0f : 0.0f});
    n.SetSizeDelta({0, BANNER_HEIGHT});
    n.SetActive(false);
    b.node = &n;
    // Before the SDK is ready no load starts. UpdateBanner begins one once the SDK is up and the
    // due time below has passed, and the load time is counted from there.
    b.loading = initialized;
    const int ms = tuning.loadMs[Index(Format::Banner)];
    b.dueTicks = ms < 0 ? -1 : Now() + MsToTicks(ms);
}

void DesktopAdProvider::SetBannerBackgroundColor(const std::string& unit, engine::Color color) {
    auto it = banners.find(unit);
    if (it == banners.end()) return;
    // Remembered as well as applied, because the strip has no image until FillBanner adds one in
    // this colour.
    it->second.background = color;
    if (engine::Node* n = it->second.node.Get())
        if (auto* img = n->GetComponent<engine::Image>()) img->SetColor(color);
}

void DesktopAdProvider::ShowBanner(const std::string& unit) {
    auto it = banners.find(unit);
    if (it == banners.end()) return;
    it->second.wanted = true;
    // An unfilled banner stays hidden; UpdateBanner shows it when a load is filled, as wanted is
    // now set.
    if (engine::Node* n = it->second.node.Get()) n->SetActive(it->second.filled);
}

void DesktopAdProvider::HideBanner(const std::string& unit) {
    auto it = banners.find(unit);
    if (it == banners.end()) return;
    // The fill and any load under way are kept, so a later ShowBanner can show the strip at once.
    it->second.wanted = false;
    if (engine::Node* n = it->second.node.Get()) n->SetActive(false);
}

void DesktopAdProvider::DestroyBanner(const std::string& unit) {
    auto it = banners.find(unit);
    if (it == banners.end()) return;
    if (engine::Node* n = it->second.node.Get()) n->Destroy();
    banners.erase(it);
}

engine::Node* DesktopAdProvider::VisibleBanner() const {
    for (const auto& [unit, b] : banners)
        if (engine::Node* n = b.node.Get(); n && n->ActiveInHierarchy()) return n;
    return nullptr;
}

void DesktopAdProvider::FillBanner(Banner& banner) {
    engine::Node* n = banner.node.Get();
    if (!n) return;
    n->DestroyChildren();
    // The image sits on the strip itself and outlives DestroyChildren, so it is added on the first
    // fill only.
    if (!n->GetComponent<engine::Image>()) Picture(*n, "white", banner.background, true);
    engine::Node& area = n->CreateChild("Creative");
    area.Stretch();
    if (creativeBuilder) {
        creativeBuilder(area, Format::Banner, banner.serial++);
    } else {
        Caption(area, "Test banner", 36, engine::Color::White(), true);
    }
    engine::Node& badge = Placed(*n, "Badge", {0.0f, 1.0f}, {54, 32}, {6, -6});
    Picture(badge, "panel", BADGE, false);
    engine::Node& badgeText = badge.CreateChild("Label");
    badgeText.Stretch();
    Caption(badgeText, "Ad", 22, BADGE_TEXT, true);
    banner.filled = true;
    banner.refreshTicks = Now() + MsToTicks(tuning.bannerRefreshSeconds * 1000.0);
}

void DesktopAdProvider::UpdateBanner(const std::string&, Banner& banner) {
    if (!initialized) return;
    const std::int64_t now = Now();
    if (banner.filled) {
        // A banner on screen takes turns with the next house advert.
        engine::Node* n = banner.node.Get();
        // A hidden banner is not refreshed. If its time passed meanwhile, it changes at the first
        // update after it is shown. A refresh does not go through the fill rate again.
        if (n && n->ActiveSelf() && now >= banner.refreshTicks) FillBanner(banner);
        return;
    }
    if (!banner.loading && !banner.filled) {
        // Created before the SDK was ready, or waiting to retry after no fill.
        if (banner.dueTicks >= 0 && now >= banner.dueTicks) {
            banner.loading = true;
            const int ms = tuning.loadMs[Index(Format::Banner)];
            banner.dueTicks = ms < 0 ? -1 : now + MsToTicks(ms);
        }
        return;
    }
    if (!banner.loading || banner.dueTicks < 0 || now < banner.dueTicks) return;
    banner.loading = false;
    if (Filled(Format::Banner)) {
        FillBanner(banner);
        if (engine::Node* n = banner.node.Get()) n->SetActive(banner.wanted);
    } else {
        // This is when the next load starts, not when it answers: by default an unfilled banner is
        // decided again after 10 s plus its 0.8 s load.
        banner.dueTicks = now + MsToTicks(tuning.bannerRetrySeconds * 1000.0);
    }
}

// --- frame ----------------------------------------------------------------------------------------

void DesktopAdProvider::Update() {
    const std::int64_t now = Now();
    // Done before the banners are updated, so they can start loading in the same frame the SDK
    // becomes ready.
    if (initializing && now >= initDueTicks) {
        initializing = false;
        initialized = true;
        Post([this] {
            if (events.sdkInitialized) events.sdkInitialized();
        });
    }
    for (auto& [unit, u] : units) {
        if (u.state != LoadState::Loading || u.dueTicks < 0 || now < u.dueTicks) continue;
        const bool filled = Filled(u.format);
        // The state changes before the event runs, so a handler told of a failed load finds the
        // unit Idle and can load it again.
        u.state = filled ? LoadState::Ready : LoadState::Idle;
        const bool rewarded = u.format == Format::Rewarded;
        Post([this, unit = unit, rewarded, filled] {
            if (filled) {
                auto& loaded = rewarded ? events.rewardedLoaded : events.interstitialLoaded;
                if (loaded) loaded(unit);
            } else {
                auto& failed = rewarded ? events.rewardedLoadFailed : events.interstitialLoadFailed;
                if (failed) failed(unit, ERROR_NO_FILL);
            }
        });
    }
    for (auto& [unit, b] : banners) UpdateBanner(unit, b);
    UpdateCard();

    // Events raised by calls and by this frame, in order; handlers may make further calls, whose
    // events wait for the next frame.
    std::deque<std::function<void()>> now_;
    // Swapping the queue out also keeps this loop valid, since handlers that make calls push into
    // pending while it runs.
    now_.swap(pending);
    for (auto& event : now_) event();
}

void DesktopAdProvider::OnDestroy() {
    // The queued closures hold a pointer to this provider, so they must not outlive it.
    pending.clear();
    events = {};
}

}  // namespace platform
