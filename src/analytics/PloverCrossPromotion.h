#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analytics/PloverCPData.h"
#include "engine/Behaviour.h"
#include "engine/Bitmap.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
struct Sprite;
}
namespace platform {
class HttpClient;
class HttpTransfer;
struct HttpRequest;
class PictureCache;
}  // namespace platform

// An interface element that shows one promotion picture once loading has ended.
class IPloverCrossPromotionObserver {
public:
    virtual ~IPloverCrossPromotionObserver() = default;
    virtual void SetImage() = 0;
};

// The cross-promotion service: asks the cross-promotion server (setting "crosspromo_host", app
// code "crosspromo_app_code") once the game's tables are in whether another app is promoted, keeps
// the promotion's pictures in the data folder's "CrossPromotion" folder from one run to the next
// (fetched again when the promotion's table version rises), hands them to the picture elements
// that registered and opens the promoted link in the browser when one is pressed.
//
// Every failure (no host, no answer, a damaged answer, a picture that fails to download, decode or
// pass its size limit) ends with fewer pictures or none, never with a stopped start-up.
class PloverCrossPromotion : public engine::Behaviour {
public:
    static constexpr const char* PREF_VERSION = "PloverXPMVer";
    static constexpr const char* PICTURE_FOLDER = "CrossPromotion";
    static constexpr const char* INFO_PATH = "/plover_xpm/get_xpm_info";

    // The running application's service, made on first use on a hidden object that lives for the
    // rest of the run; none without an application.
    [[nodiscard]] static PloverCrossPromotion* Instance();

    PloverCrossPromotion();
    ~PloverCrossPromotion() override;

    std::string APP_KEY;
    PloverCPData data;
    std::vector<PloverXPMSource> listEnableSource{PloverXPMSource::Banner, PloverXPMSource::Popup};

    // Asks for the promotion; a second call while one is loading is ignored.
    void LoadData();
    // observer must also be an IPloverCrossPromotionObserver; it is served once, in a later frame
    // after loading ended with a promotion. A destroyed observer is skipped.
    void AddObserver(engine::Behaviour& observer);
    // The picture of that kind, or null when there is none (or the kind is out of range).
    [[nodiscard]] const engine::Sprite* GetTexture(PloverXPMSource source) const;
    // Opens the promoted link with its tracking parameters; nothing for an empty or non-web link.
    void OnPressBanner(PloverXPMSource source);
    // The address OnPressBanner opens, or "" when it opens nothing.
    [[nodiscard]] std::string BannerLink(PloverXPMSource source) const;

    [[nodiscard]] bool IsEnable() const { return enabled; }
    [[nodiscard]] bool IsCompleted() const { return completed; }
    [[nodiscard]] int LoadCount() const { return loads; }
    // Where the pictures are kept.
    [[nodiscard]] const platform::PictureCache& Cache() const { return *cache; }

    void Update() override;
    void OnDestroy() override;

protected:
    void OnAttached() override;

private:
    engine::Routine Load();
    engine::Routine ImageCachingOrDownload();
    engine::Routine DownloadImage(std::string url, std::string fileName, PloverXPMSource source);
    engine::Routine Fetch(const platform::HttpRequest& request);
    [[nodiscard]] bool Enabled(PloverXPMSource source) const;
    void SetPicture(PloverXPMSource source, engine::Bitmap bitmap);

    bool enabled = false;
    bool completed = false;
    bool loading = false;
    int loads = 0;
    std::array<const engine::Sprite*, PLOVER_XPM_SOURCE_COUNT> textures{};
    std::vector<engine::Weak<engine::Behaviour>> listObserver;
    std::unique_ptr<platform::HttpClient> client;
    std::unique_ptr<platform::PictureCache> cache;
    std::shared_ptr<platform::HttpTransfer> lastTransfer;
};
