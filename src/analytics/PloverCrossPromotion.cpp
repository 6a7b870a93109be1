/*
 * Fetches the cross-promotion answer, gets its pictures from the cache or the server, and tells
 * waiting observers when they are ready. LoadData starts the Load routine, which posts the request
 * through Fetch, parses the answer and, if promotion is on, runs ImageCachingOrDownload. Pictures
 * end up in textures, where GetTexture finds them. Update serves observers only once enabled and
 * completed are both set. Requests share lastTransfer, so they must run one after another.
 */
#include "analytics/PloverCrossPromotion.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Sprites.h"
#include "platform/Browser.h"
#include "platform/HttpClient.h"
#include "platform/PictureCache.h"
#include "shell/ServiceRegistry.h"
#include "tables/Settings.h"

namespace {

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Keeps a setting's text from changing the meaning of the link it is put into.
std::string Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up give indexes 8 to 15 when shifted and not negative
    // ones. As an example, "a b&" becomes "a%20b%26".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string NamePref(PloverXPMSource source) {
    return std::string(PloverXPMSourceName(source)) + "Name";
}

const std::string& FileNameOf(const PloverCPData& data, PloverXPMSource source) {
    // The method returns a reference, so the empty text for kinds without a file must outlive the
    // call.
    static const std::string none;
    switch (source) {
        case PloverXPMSource::Icon:
            return data.xpm_image_info.icon_name;
        case PloverXPMSource::Banner:
            return data.xpm_image_info.banner_name;
        case PloverXPMSource::Popup:
            return data.xpm_image_info.front_popup_name;
        default:
            return none;
    }
}

platform::PictureCache::Limits PictureLimits() {
    const auto& s = tables::Settings::Instance();
    platform::PictureCache::Limits limits;
    limits.maxBytes = s.GetSize("crosspromo_max_picture_bytes", limits.maxBytes);
    limits.maxSide = static_cast<int>(s.GetSize("crosspromo_max_picture_side", limits.maxSide));
    return limits;
}

}  // namespace

// Creates the component on demand; OnAttached registers it so that later calls find the same one.
// Null when no holder node can be made.
PloverCrossPromotion* PloverCrossPromotion::Instance() {
    if (auto* existing = ServiceRegistry::Get<PloverCrossPromotion>()) return existing;
    engine::Node* holder = ServiceRegistry::CreateHolder("PloverCrossPromotion");
    return holder ? &holder->AddComponent<PloverCrossPromotion>() : nullptr;
}

// The app key is read once here, while the host is read again on each load.
PloverCrossPromotion::PloverCrossPromotion()
    : APP_KEY(tables::Settings::Instance().Get("crosspromo_app_code")),
      client(std::make_unique<platform::HttpClient>()),
      cache(std::make_unique<platform::PictureCache>(ServiceRegistry::DataFolder() / PICTURE_FOLDER,
                                                     PictureLimits())) {}

PloverCrossPromotion::~PloverCrossPromotion() {
    ServiceRegistry::Clear<PloverCrossPromotion>(this);
}

void PloverCrossPromotion::OnAttached() {
    ServiceRegistry::Set<PloverCrossPromotion>(this);
}

void PloverCrossPromotion::OnDestroy() {
    ServiceRegistry::Clear<PloverCrossPromotion>(this);
}

// Each call is counted, even one that is ignored because a load is still running. Both flags are
// cleared first, so Update serves nobody until the new load has ended.
void PloverCrossPromotion::LoadData() {
    ++loads;
    if (loading) return;
    enabled = false;
    completed = false;
    const auto& settings = tables::Settings::Instance();
    std::string host = settings.Get("crosspromo_host");
    while (!host.empty() && host.back() == '/') host.pop_back();
    // With nothing to ask, the load counts as completed at once, and enabled stays false.
    if (host.empty() || APP_KEY.empty() || settings.GetBool("offline")) {
        completed = true;
        return;
    }
    loading = true;
    StartRoutine(Load());
}

// Waits a frame at a time until the transfer is done, whether it succeeded or not; the caller
// judges the result from lastTransfer. The request is taken by reference and must live in the
// awaiting routine's frame.
engine::Routine PloverCrossPromotion::Fetch(const platform::HttpRequest& request) {
    lastTransfer = client->Start(request);
    while (!lastTransfer->IsDone()) {
        client->Poll();
        // Checked again right after polling, so a transfer that has just finished does not cost
        // another frame.
        if (lastTransfer->IsDone()) break;
        co_await engine::NextFrame();
    }
}

// A failed request, a status of 400 or more and an unreadable answer end alike: completed but not
// enabled, with data left as it was.
engine::Routine PloverCrossPromotion::Load() {
    std::string host = tables::Settings::Instance().Get("crosspromo_host");
    while (!host.empty() && host.back() == '/') host.pop_back();
    auto request = platform::HttpRequest::Post(host + INFO_PATH);
    request.AddField("app_key", APP_KEY);
    request.AddField("device", "aos");
    request.formEncoding = platform::HttpRequest::FormEncoding::UrlEncoded;
    request.SetTimeouts(10.0, 30.0);
    request.maxBodyBytes = 64 * 1024;
    co_await Fetch(request);
    std::optional<PloverCPData> answer;
    if (lastTransfer->Succeeded() && lastTransfer->StatusCode() < 400) answer = PloverCPData::Parse(lastTransfer->Body());
    lastTransfer.reset();
    if (answer) {
        data = *answer;
        enabled = data.show_on == 1;
        if (enabled) {
            // Sets completed itself when the pictures are dealt with, so this path only has to
            // clear loading.
            co_await ImageCachingOrDownload();
            loading = false;
            co_return;
        }
    }
    completed = true;
    loading = false;
}

// Asks whether this kind of picture is wanted at all, unlike the flag enabled, which says whether
// promotion is on.
bool PloverCrossPromotion::Enabled(PloverXPMSource source) const {
    for (PloverXPMSource s : listEnableSource)
        if (s == source) return true;
    return false;
}

void PloverCrossPromotion::SetPicture(PloverXPMSource source, engine::Bitmap bitmap) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app || !IsPloverXPMSource(source)) return;
    const std::string name = std::string("xpm_") + PloverXPMSourceLinkName(source);
    textures[static_cast<int>(source)] = &app->GetSprites().Register(name, std::move(bitmap));
}

// Reuses cached pictures only if the saved table version equals the answer's: 7 against 7 looks in
// the cache, 7 against 8 downloads each wanted kind. Message is left out because the answer has no
// file name for it.
engine::Routine PloverCrossPromotion::ImageCachingOrDownload() {
    engine::Prefs* prefs = ServiceRegistry::Prefs();
    const int version = data.data_version.table_version;
    std::array<bool, PLOVER_XPM_SOURCE_COUNT> need{true, true, true, true};
    const PloverXPMSource kinds[] = {PloverXPMSource::Icon, PloverXPMSource::Banner, PloverXPMSource::Popup};
    if (prefs && prefs->GetInt(PREF_VERSION, 0) == version) {
        for (PloverXPMSource xpm : kinds) {
            const std::string& file = FileNameOf(data, xpm);
            if (!Enabled(xpm) || file.empty() || !cache->Exists(file)) continue;
            // A cached file that no longer decodes (damaged, or over the limit) is fetched again.
            if (auto bitmap = cache->Load(file)) {
                SetPicture(xpm, std::move(*bitmap));
                need[static_cast<int>(xpm)] = false;
            }
        }
    }
    if (prefs) prefs->SetInt(PREF_VERSION, version);
    for (PloverXPMSource xpm : kinds) {
        // A kind is fetched if it is wanted and was not loaded above; a failed download does not
        // stop the others.
        if (!Enabled(xpm) || !need[static_cast<int>(xpm)]) continue;
        co_await DownloadImage(data.xpm_image_info.url, FileNameOf(data, xpm), xpm);
    }
    completed = true;
}

// The texts are taken by value so the routine has its own copies across its waits. The address and
// name are joined without a separator, so the address must end in "/".
engine::Routine PloverCrossPromotion::DownloadImage(std::string url, std::string fileName, PloverXPMSource source) {
    // Names come from the server: only plain file names inside the picture folder are taken.
    if (!platform::PictureCache::IsSafeFileName(fileName) || !IsWebAddress(url)) co_return;
    auto request = platform::HttpRequest::Get(url + fileName);
    request.SetTimeouts(10.0, 30.0);
    request.maxBodyBytes = cache->GetLimits().maxBytes;
    co_await Fetch(request);
    // Takes the transfer out of the shared member, so the body stays available here until the file
    // is stored.
    auto transfer = std::move(lastTransfer);
    if (!transfer || !transfer->Succeeded() || transfer->StatusCode() >= 400) co_return;
    auto bitmap = platform::PictureCache::Decode(transfer->Body(), cache->GetLimits());
    if (!bitmap) co_return;  // not a picture we can show: the cache keeps what it had
    SetPicture(source, std::move(*bitmap));
    engine::Prefs* prefs = ServiceRegistry::Prefs();
    // Both the target and the previously saved file are removed before storing. They may have the
    // same name, and removing afterwards would then delete the new picture.
    cache->Remove(fileName);
    if (prefs) {
        const std::string previous = prefs->GetString(NamePref(source), "");
        if (!previous.empty()) cache->Remove(previous);
    }
    // The name is saved only after the file was stored, so the preference does not name a picture
    // that failed to be written.
    if (cache->Store(fileName, transfer->Body()) && prefs) prefs->SetString(NamePref(source), fileName);
}

void PloverCrossPromotion::AddObserver(engine::Behaviour& observer) {
    // Without a promotion nobody is served, so elements that came and went must not pile up.
    std::erase_if(listObserver, [](const auto& weak) { return !weak.Alive(); });
    listObserver.emplace_back(&observer);
}

const engine::Sprite* PloverCrossPromotion::GetTexture(PloverXPMSource source) const {
    return IsPloverXPMSource(source) ? textures[static_cast<int>(source)] : nullptr;
}

std::string PloverCrossPromotion::BannerLink(PloverXPMSource source) const {
    if (!IsPloverXPMSource(source) || data.xpm_url.empty() || !IsWebAddress(data.xpm_url)) return {};
    const std::string key = Escape(APP_KEY);
    const std::string link = PloverXPMSourceLinkName(source);
    return data.xpm_url + "&c=" + key + "&af_adset=" + link + "&psid=" + key + "&pssn=" + key + "&pssid=" + link +
           "&pssn=" + link;
}

void PloverCrossPromotion::OnPressBanner(PloverXPMSource source) {
    const std::string url = BannerLink(source);
    if (!url.empty()) (void)platform::Browser::Open(url);
}

// Each registration is served once; an observer that wants to hear of a later load has to register
// again.
void PloverCrossPromotion::Update() {
    if (!enabled || !completed || listObserver.empty()) return;
    // Observers that register while these are served wait for the next frame.
    auto serving = std::move(listObserver);
    listObserver.clear();
    for (auto& weak : serving) {
        // An observer that is gone or does not implement the interface gives a null cast and is
        // skipped.
        if (auto* observer = dynamic_cast<IPloverCrossPromotionObserver*>(weak.Get())) observer->SetImage();
    }
}
