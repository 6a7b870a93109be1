#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

#include "AnalyticsWorld.h"
#include "HeadlessApp.h"
#include "analytics/PloverCrossPromotion.h"
#include "analytics/PloverCrossPromotionImage.h"
#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "platform/Browser.h"
#include "platform/PictureCache.h"
#include "progression/SessionWorld.h"

using namespace analyticstest;
namespace fs = std::filesystem;

namespace {

// A real PNG file's bytes, w x h pixels.
std::string Png(int w, int h, const fs::path& scratch) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 40, 120, 200, 255));
    const fs::path file = scratch / "picture.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(file);
    return bytes;
}

std::string Promotion(const std::string& pictures, int version, const std::string& banner, const std::string& popup,
                      int showOn = 1, const std::string& url = "https://store.example/app?id=42") {
    nlohmann::ordered_json j;
    j["show_on"] = showOn;
    j["data_version"] = {{"table_version", version}};
    j["xpm_url"] = url;
    j["xpm_image_info"] = {{"app_id", 9},          {"url", pictures},         {"icon_name", "icon.png"},
                           {"front_popup_name", popup}, {"banner_name", banner}};
    return j.dump();
}

// One run of the app on a data folder that outlives it.
struct GameRun {
    explicit GameRun(const fs::path& dir) {
        app = HeadlessApp(dir, std::nullopt);
        runner = std::make_unique<engine::HeadlessRunner>(*app);
    }
    ~GameRun() {
        runner.reset();
        app.reset();
    }
    PloverCrossPromotion& Load() {
        PloverCrossPromotion& p = *PloverCrossPromotion::Instance();
        p.LoadData();
        EXPECT_TRUE(PumpUntil(*runner, [&] { return p.IsCompleted(); }));
        return p;
    }
    // A picture element as the interface builds one: its picture appears with the promotion.
    PloverCrossPromotionImage& Element(PloverXPMSource source) {
        engine::Node& n = app->GetWorld().CreateRoot("Element");
        auto& e = n.AddComponent<PloverCrossPromotionImage>();
        engine::Node& shown = n.CreateChild("Shown");
        e.Source = source;
        e.companion = &shown;
        e.TargetImage = &shown.AddComponent<engine::Image>();
        shown.SetActive(false);
        return e;
    }
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

class CrossPromotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ScopedSettings>(
            SettingList{{"crosspromo_host", HostOf(server)}, {"crosspromo_app_code", "tessara aos"}});
        pictures = HostOf(server) + "/img/";
        banner = Png(8, 4, tmp.path);
        popup = Png(6, 6, tmp.path);
    }
    std::size_t PictureRequests() {
        std::size_t n = 0;
        for (const auto& r : server.Requests()) n += r.path.rfind("/img/", 0) == 0;
        return n;
    }
    fs::path Cached(const std::string& name) const { return tmp.path / PloverCrossPromotion::PICTURE_FOLDER / name; }

    LoopbackServer server;
    TempFolder tmp;
    std::unique_ptr<ScopedSettings> settings;
    std::string pictures, banner, popup;
};

}  // namespace

// The promotion's pictures are fetched once, kept in the data folder and served from there at the
// next start (the server's pictures are gone by then); a higher table version fetches the new
// pictures and deletes the old files. Elements waiting for a picture get it in a later frame.
TEST_F(CrossPromotionTest, PicturesAreKeptBetweenRunsAndReplacedByANewVersion) {
    server.SetAnswer("/plover_xpm/get_xpm_info", Answer{Promotion(pictures, 3, "banner_3.png", "popup_3.png")});
    server.SetAnswer("/img/banner_3.png", Answer{banner});
    server.SetAnswer("/img/popup_3.png", Answer{popup});
    {
        GameRun run(tmp.path);
        auto& element = run.Element(PloverXPMSource::Banner);
        run.runner->Step(1);
        EXPECT_FALSE(element.companion->ActiveSelf());  // no promotion yet
        PloverCrossPromotion& p = run.Load();
        auto info = RequestsTo(server, PloverCrossPromotion::INFO_PATH);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].FieldOrder(), (std::vector<std::string>{"app_key", "device"}));
        EXPECT_EQ(info[0].Field("app_key"), "tessara aos");
        EXPECT_EQ(info[0].Field("device"), "aos");
        EXPECT_TRUE(p.IsEnable());
        ASSERT_NE(p.GetTexture(PloverXPMSource::Banner), nullptr);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Banner)->PixelWidth(), 8);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Popup)->PixelWidth(), 6);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Icon), nullptr);  // this game shows no icon
        EXPECT_EQ(PictureRequests(), 2u);
        run.runner->Step(2);
        EXPECT_TRUE(element.companion->ActiveSelf());
        EXPECT_EQ(element.TargetImage->GetSprite(), p.GetTexture(PloverXPMSource::Banner));
        EXPECT_EQ(run.app->GetPrefs().GetInt(PloverCrossPromotion::PREF_VERSION), 3);
        EXPECT_EQ(run.app->GetPrefs().GetString("BannerName"), "banner_3.png");
        EXPECT_EQ(run.app->GetPrefs().GetString("PopupName"), "popup_3.png");
    }
    server.SetAnswer("/img/banner_3.png", Answer{"gone", 404});
    server.SetAnswer("/img/popup_3.png", Answer{"gone", 404});
    {
        GameRun run(tmp.path);
        PloverCrossPromotion& p = run.Load();
        EXPECT_EQ(PictureRequests(), 2u);
        ASSERT_NE(p.GetTexture(PloverXPMSource::Banner), nullptr);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Banner)->PixelHeight(), 4);
        ASSERT_NE(p.GetTexture(PloverXPMSource::Popup), nullptr);
    }
    server.SetAnswer("/plover_xpm/get_xpm_info", Answer{Promotion(pictures, 4, "banner_4.png", "popup_4.png")});
    server.SetAnswer("/img/banner_4.png", Answer{popup});
    server.SetAnswer("/img/popup_4.png", Answer{banner});
    {
        GameRun run(tmp.path);
        PloverCrossPromotion& p = run.Load();
        EXPECT_EQ(PictureRequests(), 4u);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Banner)->PixelWidth(), 6);
        EXPECT_EQ(run.app->GetPrefs().GetString("BannerName"), "banner_4.png");
    }
    EXPECT_FALSE(fs::exists(Cached("banner_3.png")));
    EXPECT_FALSE(fs::exists(Cached("popup_3.png")));
    EXPECT_TRUE(fs::exists(Cached("banner_4.png")));
    EXPECT_TRUE(fs::exists(Cached("popup_4.png")));
}

// A picture that is no picture, passes its size limit, or whose name would leave the picture
// folder is skipped: loading still completes and the waiting elements are served. A cached file
// that was damaged since is fetched again instead of trusted.
TEST_F(CrossPromotionTest, BadPicturesAreSkippedWithoutStoppingTheLoad) {
    settings->Set("crosspromo_max_picture_bytes", std::to_string(banner.size() + 10));
    server.SetAnswer("/plover_xpm/get_xpm_info", Answer{Promotion(pictures, 1, "banner.png", "../prefs.sqlite")});
    server.SetAnswer("/img/banner.png", Answer{"\x89PNG\r\n\x1a\n not really"});
    {
        GameRun run(tmp.path);
        auto& element = run.Element(PloverXPMSource::Popup);
        PloverCrossPromotion& p = run.Load();
        EXPECT_TRUE(p.IsEnable());
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Banner), nullptr);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Popup), nullptr);
        run.runner->Step(2);
        EXPECT_TRUE(element.companion->ActiveSelf());
        EXPECT_EQ(PictureRequests(), 1u);  // the unsafe name is never asked for
        EXPECT_FALSE(fs::exists(Cached("banner.png")));
    }
    server.SetAnswer("/plover_xpm/get_xpm_info", Answer{Promotion(pictures, 1, "banner.png", "big.png")});
    server.SetAnswer("/img/banner.png", Answer{banner});
    server.SetAnswer("/img/big.png", Answer{Png(300, 300, tmp.path) + std::string(4096, '\0')});
    {
        GameRun run(tmp.path);
        PloverCrossPromotion& p = run.Load();
        EXPECT_NE(p.GetTexture(PloverXPMSource::Banner), nullptr);
        EXPECT_EQ(p.GetTexture(PloverXPMSource::Popup), nullptr);
    }
    std::ofstream(Cached("banner.png"), std::ios::binary | std::ios::trunc) << "damaged";
    {
        GameRun run(tmp.path);
        const auto before = PictureRequests();
        PloverCrossPromotion& p = run.Load();
        EXPECT_NE(p.GetTexture(PloverXPMSource::Banner), nullptr);
        EXPECT_EQ(PictureRequests(), before + 2);  // the damaged banner and the oversized popup
    }
}

// No promotion (switched off, refused, unreadable, or no host set): no picture is fetched, the
// stored version stays, and loading ends at once or with the answer.
TEST_F(CrossPromotionTest, WithoutAPromotionNothingIsFetched) {
    struct Case {
        const char* what;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {"switched off", Answer{Promotion(pictures, 9, "b.png", "p.png", 0)}},
        {"refused", Answer{"{}", 500}},
        {"not JSON", Answer{"<html>"}},
        {"wrong type", Answer{R"({"show_on":"1","data_version":{"table_version":9}})"}},
    };
    for (const Case& c : cases) {
        server.SetAnswer("/plover_xpm/get_xpm_info", c.answer);
        GameRun run(tmp.path);
        run.app->GetPrefs().SetInt(PloverCrossPromotion::PREF_VERSION, 7);
        PloverCrossPromotion& p = run.Load();
        EXPECT_FALSE(p.IsEnable()) << c.what;
        EXPECT_EQ(run.app->GetPrefs().GetInt(PloverCrossPromotion::PREF_VERSION), 7) << c.what;
    }
    EXPECT_EQ(PictureRequests(), 0u);
    EXPECT_EQ(RequestsTo(server, PloverCrossPromotion::INFO_PATH).size(), cases.size());

    settings->Set("crosspromo_host", "");
    GameRun run(tmp.path);
    PloverCrossPromotion& p = *PloverCrossPromotion::Instance();
    p.LoadData();
    EXPECT_TRUE(p.IsCompleted());
    EXPECT_EQ(RequestsTo(server, PloverCrossPromotion::INFO_PATH).size(), cases.size());
}

// Pressing a promotion opens the link with the tracking parameters right after it (the app code
// escaped); an empty link, or one that is no web address, opens nothing.
TEST_F(CrossPromotionTest, PressingAPromotionOpensItsLink) {
    std::vector<std::string> opened;
    for (const std::string url : {"https://store.example/app?id=42", "", "file:///etc/passwd"}) {
        server.SetAnswer("/plover_xpm/get_xpm_info", Answer{Promotion(pictures, 1, "", "", 1, url)});
        GameRun run(tmp.path);
        // The stand-in belongs to this run's app.
        platform::Browser::SetOpener([&](const std::string& link) {
            opened.push_back(link);
            return true;
        });
        run.Load();
        auto& element = run.Element(PloverXPMSource::Banner);
        run.runner->Step(2);
        element.OnPressDownloadButton();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/app?id=42&c=tessara%20aos&af_adset=banner"
                                                "&psid=tessara%20aos&pssn=tessara%20aos&pssid=banner&pssn=banner"}));
}

// Headers are read before any pixel is decoded: a picture claiming a huge size is refused.
TEST(PictureCacheTest, PicturesAreCheckedBeforeTheyAreDecoded) {
    TempFolder tmp;
    const std::string png = Png(5, 3, tmp.path);
    platform::PictureCache::Limits limits;
    EXPECT_EQ(platform::PictureCache::HeaderSize(png), (std::pair<int, int>(5, 3)));
    ASSERT_TRUE(platform::PictureCache::Decode(png, limits).has_value());
    std::string huge = png;
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // 65536 wide
    EXPECT_FALSE(platform::PictureCache::Decode(huge, limits).has_value());
    const std::string jpegHeader = std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x20\x00\x40", 11);
    EXPECT_EQ(platform::PictureCache::HeaderSize(jpegHeader), (std::pair<int, int>(64, 32)));
    EXPECT_FALSE(platform::PictureCache::Decode(png.substr(0, 40), limits).has_value());
    for (const char* bad : {"", ".hidden", "../x.png", "a/b.png", "a b.png"})
        EXPECT_FALSE(platform::PictureCache::IsSafeFileName(bad)) << bad;
    EXPECT_TRUE(platform::PictureCache::IsSafeFileName("banner_4-b.png"));
}
