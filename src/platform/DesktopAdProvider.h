#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "platform/AdSdk.h"

namespace engine {
class Node;
class Text;
class World;
}  // namespace engine

namespace platform {

// Test adverts for desktop builds, behind the same calls as a phone's mediation SDK. A load takes
// a set time and is filled or not by a set rate; an interstitial is a full-screen card whose close
// button appears after a countdown; a rewarded advert is a full-screen card that grants its reward
// only when its countdown has run out (closing it earlier grants nothing); the banner is a strip
// along the bottom of the canvas. The card's picture (the creative) is drawn by the game through
// creativeBuilder; the provider draws the frame, the countdown and the close button.
//
// The provider lives on its own world root, kept above the game while a card shows, and raises
// every event from its Update (never from inside a call), on the unscaled clock.
class DesktopAdProvider final : public engine::Behaviour, public AdSdk {
public:
    enum class Format { Banner, Interstitial, Rewarded };

    // Builds the creative into area (a node spanning the space the creative may use). serial
    // counts the adverts shown of this format, so creatives can take turns.
    using CreativeBuilder = std::function<void(engine::Node& area, Format format, int serial)>;

    // Times in milliseconds and seconds; a negative load time means a load never answers.
    struct Tuning {
        int initMs = 200;
        int loadMs[3] = {800, 1500, 2000};           // banner, interstitial, rewarded
        double fillRate[3] = {1.0, 1.0, 1.0};        // 0 .. 1
        double interstitialCloseAfterSeconds = 5.0;  // before the close button appears
        double rewardedSeconds = 15.0;               // watched to the end earns the reward
        double bannerRetrySeconds = 10.0;            // after an unfilled banner
        double bannerRefreshSeconds = 30.0;          // a shown banner takes the next creative
        bool rewardAfterHidden = false;              // the reward arrives a frame after "hidden"
    };
    // The tuning from the settings: "ad_init_ms", "ad_load_ms", "ad_fill_rate" (and per format
    // "ad_load_ms_banner", "ad_fill_rate_rewarded", ...), "ad_interstitial_close_after_s",
    // "ad_rewarded_seconds", "ad_banner_refresh_s", "ad_reward_after_hidden" (as some networks
    // report it); the defaults above where a setting is missing or
    // unreadable.
    [[nodiscard]] static Tuning TuningFromSettings();

    // The canvas height the banner strip takes at the bottom.
    static constexpr float BANNER_HEIGHT = 112.0f;

    // A provider on a new root of the world.
    static DesktopAdProvider& Create(engine::World& world, CreativeBuilder builder = {});

    Tuning tuning;
    CreativeBuilder creativeBuilder;

    // --- AdSdk --------------------------------------------------------------------------------
    void SetSdkKey(const std::string& key) override { sdkKey = key; }
    void InitializeSdk() override;
    [[nodiscard]] bool IsInitialized() const override { return initialized; }
    void CreateBanner(const std::string& unit, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unit, engine::Color color) override;
    void ShowBanner(const std::string& unit) override;
    void HideBanner(const std::string& unit) override;
    void DestroyBanner(const std::string& unit) override;
    void LoadInterstitial(const std::string& unit) override { Load(unit, Format::Interstitial); }
    [[nodiscard]] bool IsInterstitialReady(const std::string& unit) const override {
        return IsReady(unit, Format::Interstitial);
    }
    void ShowInterstitial(const std::string& unit) override { Show(unit, Format::Interstitial); }
    void LoadRewardedAd(const std::string& unit) override { Load(unit, Format::Rewarded); }
    [[nodiscard]] bool IsRewardedAdReady(const std::string& unit) const override {
        return IsReady(unit, Format::Rewarded);
    }
    void ShowRewardedAd(const std::string& unit) override { Show(unit, Format::Rewarded); }

    // --- what is on screen (tests, the autoplayer, screenshots) -------------------------------
    // The format of the full-screen card showing, if any.
    [[nodiscard]] std::optional<Format> ShowingFormat() const;
    // The card's close button while it can be pressed (null otherwise).
    [[nodiscard]] engine::Node* CloseButton() const;
    [[nodiscard]] engine::Node* Card() const { return card.Get(); }
    // Seconds left on the card's countdown (0 once it ran out or with no card).
    [[nodiscard]] double SecondsLeft() const;
    // The banner strip while it is visible (null otherwise).
    [[nodiscard]] engine::Node* VisibleBanner() const;
    // Loads asked for, per format, since creation (a load ignored as a duplicate is not counted).
    [[nodiscard]] int LoadsStarted(Format format) const { return loadsStarted[Index(format)]; }

    void Update() override;
    void OnDestroy() override;

private:
    enum class LoadState { Idle, Loading, Ready };
    struct Unit {
        Format format = Format::Interstitial;
        LoadState state = LoadState::Idle;
        std::int64_t dueTicks = 0;
    };
    struct Banner {
        engine::Weak<engine::Node> node;
        engine::Color background{0, 0, 0, 1};
        BannerPosition position = BannerPosition::BottomCenter;
        bool wanted = false;  // shown by the game (and filled or waiting for a fill)
        bool filled = false;
        bool loading = false;
        std::int64_t dueTicks = 0;
        std::int64_t refreshTicks = 0;
        int serial = 0;
    };

    static int Index(Format f) { return static_cast<int>(f); }
    [[nodiscard]] std::int64_t Now() const;
    [[nodiscard]] bool Filled(Format format);
    [[nodiscard]] bool IsReady(const std::string& unit, Format format) const;
    void Load(const std::string& unit, Format format);
    void Show(const std::string& unit, Format format);
    void Post(std::function<void()> event) { pending.push_back(std::move(event)); }
    void BuildCard(Format format);
    void CloseCard();
    void UpdateCard();
    void UpdateBanner(const std::string& unit, Banner& banner);
    void FillBanner(Banner& banner);

    std::string sdkKey;
    bool initializing = false;
    bool initialized = false;
    std::int64_t initDueTicks = 0;
    std::map<std::string, Unit> units;
    std::map<std::string, Banner> banners;
    std::deque<std::function<void()>> pending;
    int serials[3] = {0, 0, 0};
    int loadsStarted[3] = {0, 0, 0};

    // The card on screen.
    engine::Weak<engine::Node> card;
    engine::Weak<engine::Node> closeButton;
    engine::Weak<engine::Text> countdownText;
    engine::Weak<engine::Node> progressFill;
    Format cardFormat = Format::Interstitial;
    std::string cardUnit;
    std::int64_t cardShownTicks = 0;
    bool cardRewarded = false;
};

}  // namespace platform
