/*
 * Downloads the cross-promotion documents, keeps their adverts in one tree, loads the pictures and
 * tells displays which advert to show. Start restores the saved tree and starts DownloadOVOData,
 * which merges each document into a separate tree and swaps it in at the end. Refreshing a slot
 * moves its rotation and starts DownloadAdTexture, which fills advertTextures from the cache file
 * or the network and raises OnOVOImageDownloaded. Displays then ask through the static lookups,
 * which resolve document, slot and offset by GetSlotChar. Update has to run each frame, as it
 * polls the HTTP client and counts down the delayed save.
 */
#include "game/services/crosspromo/OVO_Manager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/net/Http.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/services/analytics/GoogleAnalytics.h"
#include "game/services/crosspromo/JarLoader.h"
#include "packages/ads/Reachability.h"

namespace rc {

// Routines wait on named awaiters, never on temporaries that own captures: this compiler destroys
// such temporaries twice when the co_await sits inside a loop.

namespace {

constexpr const char* kExpectedOVOPropertyID = "UA-864209751-3";
// SaveOVOData(false) sets this many frames and a further call starts the count again, so a burst
// of changes ends in one write.
constexpr int kSaveDelayFrames = 15;

// Counts a routine as running for as long as its frame lives.
struct RunningGuard {
    // Held by shared pointer so that the counter outlives the manager if a routine's frame is
    // destroyed later than the manager is.
    std::shared_ptr<int> count;
    explicit RunningGuard(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
    ~RunningGuard() { --*count; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Trimmed, the trailing comma dropped, split at commas without empty parts.
std::vector<std::string> SplitList(const std::string& text) {
    std::string t = Trim(text);
    // The last character is dropped unseen, so the text has to end in a comma: "a.one,b.two,"
    // gives both names, while "a.one,b.two" would give a.one and b.tw.
    if (!t.empty()) t.pop_back();
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= t.size()) {
        std::size_t comma = t.find(',', from);
        if (comma == std::string::npos) comma = t.size();
        if (comma > from) parts.push_back(t.substr(from, comma - from));
        from = comma + 1;
    }
    return parts;
}

std::string Letter(int code) {
    // Used for log text: 98 gives "b", and the 0 that GetSlotChar returns for no advert gives an
    // empty string.
    return code > 0 && code < 128 ? std::string(1, static_cast<char>(code)) : std::string();
}

std::string TransportError(const HttpRequest& r) {
    // A request that got an answer with a bad status may carry no error text, so the status is
    // reported instead, such as "HTTP 404".
    return r.error().empty() ? "HTTP " + std::to_string(r.status()) : r.error();
}

HttpOptions Limits(std::size_t maxBytes) {
    HttpOptions opts;
    opts.timeout = std::chrono::seconds(15);
    opts.connectTimeout = std::chrono::seconds(5);
    opts.maxBodyBytes = maxBytes;
    return opts;
}

}  // namespace

OVO_Manager::OVO_Manager() : upgradeToHttps(Settings::GetBool("services.crosspromo.upgradeToHttps", true)) {
    const std::string host = Settings::GetString("services.crosspromo.host", kDefaultHost);
    jsonUrls = {host + "/ad/1.json"};
    advancedLogging = Settings::GetBool("services.crosspromo.advancedLogging", false);
}

OVO_Manager::~OVO_Manager() = default;

Http& OVO_Manager::Client() {
    // A client set from outside comes first, then the shared default, and only without both is a
    // private one made and kept for later calls.
    if (http) return *http;
    if (Http* def = Http::Default()) return *def;
    if (!ownHttp_) ownHttp_ = std::make_unique<Http>();
    return *ownHttp_;
}

void OVO_Manager::ReportError(const std::string& text) {
    // Analytics gets the error whenever it is present, the log only with advancedLogging on; this
    // is why some callers add a warning of their own when it is off.
    if (GoogleAnalytics* ga = GoogleAnalytics::Instance.get()) ga->OVOLogError(text, false);
    if (advancedLogging) Log::Error(text);
}

void OVO_Manager::AdvancedLog(const std::string& text) const {
    if (advancedLogging) Log::Info(text);
}

bool OVO_Manager::IsBlacklisted(int slot) const {
    return std::find(blacklistedSlots.begin(), blacklistedSlots.end(), slot) != blacklistedSlots.end();
}

// ---- Lifecycle ------------------------------------------------------------------------------

void OVO_Manager::Awake() {
    // A second manager removes itself before it sets anything, and the Instance checks in the
    // other callbacks keep it idle until it is gone.
    if (Instance && Instance.get() != this) {
        Destroy(this);
        return;
    }
    Instance = this;
    if (platform == Platform::TV && !jsonUrls.empty()) {
        std::string& url = jsonUrls[0];
        // On TV the document name is swapped in place to keep the host: a path ending in
        // /ad/1.json becomes /ad/6.json. The 10 is the length of the replaced text; an address
        // without it is rebuilt from the configured host.
        const std::size_t at = url.rfind("/ad/1.json");
        url = at != std::string::npos ? url.replace(at, 10, "/ad/6.json")
                                      : Settings::GetString("services.crosspromo.host", kDefaultHost) + "/ad/6.json";
    }
    bundleId = Application::identifier;
    appVersion = Application::version;
}

void OVO_Manager::Start() {
    if (Instance.get() != this) return;
    const GoogleAnalytics* ga = GoogleAnalytics::Instance.get();
    const bool propertyOk = ga && ga->OVOPropertyID == kExpectedOVOPropertyID;
    if (!propertyOk)
        Log::Error(
            "Invalid OVO property ID! Make sure the OVO Property ID is set to UA-864209751-3 in the inspector of "
            "GoogleAnalytics!");
    const auto pass = [](bool ok) { return ok ? "PASS" : "FAIL"; };
    Log::Info("OVO Init [" + std::to_string(internalScriptVersion) + "] " + bundleId + " (" + appVersion +
              ") - OVOLog[" + pass(propertyOk) + "] ImpLog[" + pass(logAdImpressions) + "] ClkLog[" +
              pass(logAdClicks) + "]");
    // The installed list comes first because the merge asks IsPackageInstalled, and the saved tree
    // is loaded before the download starts because the merge compares against advertData.
    UpdateInstalledPackages();
    const bool cachedDataLoaded = LoadOVOData();
    StartCoroutine(DownloadOVOData(cachedDataLoaded));
    // Cached adverts can show before the download ends; without saved data there is nothing to
    // refresh yet, and DownloadOVOData does it after its swap.
    if (cachedDataLoaded) RefreshActiveAdSlots();
}

void OVO_Manager::Update() {
    if (Instance.get() != this) return;
    // Checked first because Client() would otherwise create a private client when nothing has
    // asked for one yet.
    if (http || ownHttp_ || Http::Default()) Client().Poll();
    if (framesUntilOVOSave > 0 && --framesUntilOVOSave == 0) SaveOVOData(true);
}

void OVO_Manager::OnDestroy() {
    // A duplicate destroyed from Awake must not clear the Instance that belongs to the first
    // manager.
    if (Instance.get() == this) Instance.reset();
}

void OVO_Manager::OnApplicationPause(bool paused) {
    if (Instance.get() != this) return;
    if (!paused) {
        hasQuitForceSaveBeenCalled = false;
        return;
    }
    // A pause followed by a quit saves once; coming back to the foreground clears the flag so that
    // the next pause saves again.
    if (!hasQuitForceSaveBeenCalled) {
        SaveOVOData(true);
        hasQuitForceSaveBeenCalled = true;
    }
}

void OVO_Manager::OnApplicationQuit() { OnApplicationPause(true); }

// ---- Lookups --------------------------------------------------------------------------------

bool OVO_Manager::DoesSlotFileIdExist(int jsonFileId, const AdvertTree* customData) const {
    return jsonFileId >= 0 && static_cast<std::size_t>(jsonFileId) < Tree(customData).size();
}

// The slot is searched by its number, and the result points into the tree, so it must not be kept
// once advertData is replaced or the vector grows.
AdSlotData* OVO_Manager::GetAdSlotData(int jsonFileId, int wantedSlotInt, AdvertTree* customData) {
    if (!DoesSlotFileIdExist(jsonFileId, customData)) return nullptr;
    for (auto& slot : Tree(customData)[static_cast<std::size_t>(jsonFileId)].slotInts)
        if (slot.slotInt == wantedSlotInt) return &slot;
    return nullptr;
}

bool OVO_Manager::DoesSlotIntExist(int jsonFileId, int wantedSlotInt, AdvertTree* customData) {
    return GetAdSlotData(jsonFileId, wantedSlotInt, customData) != nullptr;
}

int OVO_Manager::GetSlotIndex(int jsonFileId, int wantedSlotInt, AdvertTree* customData) {
    const AdSlotData* slot = GetAdSlotData(jsonFileId, wantedSlotInt, customData);
    if (!slot) return -1;
    return static_cast<int>(slot - Tree(customData)[static_cast<std::size_t>(jsonFileId)].slotInts.data());
}

AdData* OVO_Manager::GetAdDataByChar(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData) {
    AdSlotData* slot = GetAdSlotData(jsonFileId, wantedSlotInt, customData);
    if (!slot) return nullptr;
    for (auto& ad : slot->advert)
        if (static_cast<int>(ad.slotChar) == wantedSlotChar) return &ad;
    return nullptr;
}

bool OVO_Manager::DoesSlotCharExist(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData) {
    return GetAdDataByChar(jsonFileId, wantedSlotInt, wantedSlotChar, customData) != nullptr;
}

int OVO_Manager::GetAdIndex(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData) {
    const AdData* ad = GetAdDataByChar(jsonFileId, wantedSlotInt, wantedSlotChar, customData);
    if (!ad) return -1;
    return static_cast<int>(ad - GetAdSlotData(jsonFileId, wantedSlotInt, customData)->advert.data());
}

AdData* OVO_Manager::GetAdData(int jsonFileId, int wantedSlotInt, int offset, AdvertTree* customData) {
    return GetAdDataByChar(jsonFileId, wantedSlotInt, GetSlotChar(jsonFileId, wantedSlotInt, offset, customData),
                           customData);
}

// Counts different games, not adverts: three active adverts of which two share a package name give
// 2. Installed games still count. The slot is taken by position, so slot 1 must be the first
// element.
int OVO_Manager::GetUniqueUsableAdCount(int jsonFileId, int wantedSlotInt) {
    if (!DoesSlotFileIdExist(jsonFileId)) return 0;
    const auto& slots = advertData[static_cast<std::size_t>(jsonFileId)].slotInts;
    if (wantedSlotInt < 1 || static_cast<std::size_t>(wantedSlotInt) > slots.size()) return 0;
    std::set<std::string> names;
    for (const auto& ad : slots[static_cast<std::size_t>(wantedSlotInt - 1)].advert)
        if (ad.isActive && !ad.isSelf) names.insert(ad.packageName);
    return static_cast<int>(names.size());
}

int OVO_Manager::GetMaxAdOffset(int wantedSlotId) const {
    for (const auto& o : maxOffsetAds)
        if (o.slotid == wantedSlotId) return o.maxPreloadedAdOffset;
    // With no entry, the answer 0 still lets DownloadAdTexture load offset 0, the first picture.
    return 0;
}

AdvertTree OVO_Manager::DeepCopyAsJsonFileData(const AdvertTree& input) const {
    return upgradeToHttps ? ovo::DeepCopyAsJsonFileData(input) : input;
}

std::string OVO_Manager::ConvertToSecureProtocol(const std::string& inputURL) const {
    return upgradeToHttps ? ovo::ConvertToSecureProtocol(inputURL) : inputURL;
}

// ---- Saved state ----------------------------------------------------------------------------

std::string OVO_Manager::EncodeOVOData() {
    std::string error;
    std::string text = ovo::EncodeOVOData(advertData, error, upgradeToHttps);
    if (!error.empty()) ReportError(error);
    return text;
}

std::optional<AdvertTree> OVO_Manager::DecodeOVOData(const std::string& rawBase64Data) {
    std::string error;
    auto tree = ovo::DecodeOVOData(rawBase64Data, error);
    if (!tree) ReportError(error);
    return tree;
}

bool OVO_Manager::LoadOVOData() {
    const std::string text = PlayerPrefs::GetString("OVOAdvertData");
    if (text.empty()) return false;
    std::string error;
    auto tree = ovo::DecodeOVOData(text, error);
    // A corrupt saved state is reported and then treated as none: the download starts afresh.
    if (!tree) {
        ReportError(error);
        if (!advancedLogging) Log::Warning("cross-promotion: saved OVOAdvertData unreadable, starting afresh (" + error + ")");
        return false;
    }
    advertData = std::move(*tree);
    return true;
}

void OVO_Manager::SaveOVOData(bool forceSave) {
    if (!forceSave) {
        framesUntilOVOSave = kSaveDelayFrames;
        return;
    }
    // A direct save cancels a pending delayed one, as Update only counts down while the value is
    // above zero.
    framesUntilOVOSave = -1;
    // Neither an empty tree nor a failed encoding overwrites the last saved state.
    if (advertData.empty()) return;
    const std::string text = EncodeOVOData();
    if (text.empty()) return;
    PlayerPrefs::SetString("OVOAdvertData", text);
    PlayerPrefs::Save();
}

// ---- Rotation -------------------------------------------------------------------------------

int OVO_Manager::GetSlotChar(int jsonFileId, int wantedSlotInt, int offset, AdvertTree* customData) {
    // Finds the letter shown at an offset by walking on from lastSlotId and passing over adverts
    // that do not qualify. With four adverts, lastSlotId 1 and the advert at index 2 installed,
    // offset 0 tries index 2, skips it and takes 3; offset 1 goes on from 3 and takes index 0.
    const AdSlotData* slot = GetAdSlotData(jsonFileId, wantedSlotInt, customData);
    if (!slot) return 0;
    const int64_t n = static_cast<int64_t>(slot->advert.size());
    if (n == 0) return 0;
    const int64_t last = slot->lastSlotId;
    int64_t skipped = 0;
    // A custom tree skips the search, so its answer is simply the position lastSlotId + offset +
    // 1, wrapped to the number of adverts.
    if (!customData && offset >= 0) {
        int64_t found = 1;
        // Games already taken for smaller offsets, so that the search passes over a second advert
        // of the same package.
        std::vector<const std::string*> chosen;
        for (;;) {
            const int64_t idx = std::llabs(found + skipped + last) % n;
            const AdData* ad = GetAdDataByChar(jsonFileId, wantedSlotInt, static_cast<int>(idx) + slotIdDecimalOffset);
            // Installed games are passed over until more than n tries have been skipped, which is
            // over a full round; only then are they accepted in place of finding nothing.
            const bool usable = ad && !ad->isSelf && ad->isActive &&
                                std::none_of(chosen.begin(), chosen.end(),
                                             [&](const std::string* p) { return *p == ad->packageName; }) &&
                                (skipped > n || !ad->isInstalled);
            if (usable) {
                chosen.push_back(&ad->packageName);
                // The search ends once offset + 1 games are found, or after 2 * n skipped tries,
                // which keeps the loop finite when too few adverts qualify.
                if (found > offset || skipped >= 2 * n) break;
                ++found;
            } else {
                ++skipped;
                if (skipped >= 2 * n) break;
            }
        }
    }
    // When enough games were found, found equals offset + 1, so this is the index accepted last:
    // for offset 1 in the example above, (1 + 1 + 1 + 1) % 4 = 0.
    const int result = static_cast<int>((offset + skipped + last + 1) % n);
    AdvancedLog("WantedSlotCharId: " + std::to_string(result));
    // An offset beyond the number of usable games gets 0, the code for no letter, unless the
    // wrapped index reaches offset - 1: offset 3 with one usable game and index 1 gives 0.
    if (offset <= GetUniqueUsableAdCount(jsonFileId, wantedSlotInt) || result >= offset - 1)
        return result + slotIdDecimalOffset;
    return 0;
}

void OVO_Manager::IncSlotChar(int jsonFileId, int wantedSlotInt, AdvertTree* customData) {
    if (IsBlacklisted(wantedSlotInt)) return;
    if (!customData) {
        const int letter = GetSlotChar(jsonFileId, wantedSlotInt, 0);
        if (AdSlotData* slot = GetAdSlotData(jsonFileId, wantedSlotInt); slot && letter != 0) {
            // The letter now at offset 0 becomes the last one, so the same offset resolves to the
            // next usable advert from here on, which in a slot of one is the same advert again.
            slot->lastSlotId = letter - slotIdDecimalOffset;
            AdvancedLog("Last char was " + Letter(letter));
        }
    }
    StartCoroutine(DownloadAdTexture(jsonFileId, wantedSlotInt));
}

void OVO_Manager::RefreshBanners(int jsonFileId, int wantedSlotInt, bool forceChangeActive, AdvertTree* customData) {
    OVO_Manager* m = Instance.get();
    if (!m) return;
    if (!m->DoesSlotIntExist(jsonFileId, wantedSlotInt, customData)) {
        m->AdvancedLog("Refresh failed, blacklisted? Slot " + std::to_string(wantedSlotInt));
        return;
    }
    m->AdvancedLog("Refreshing banners for jsonFileId:" + std::to_string(jsonFileId) + ", wantedSlotInt: " +
                   std::to_string(wantedSlotInt) + " has custom data? " + (customData ? "YES" : "NO"));
    m->IncSlotChar(jsonFileId, wantedSlotInt, customData);
    // Comes after IncSlotChar so that displays which look again find the moved rotation; one whose
    // picture is not loaded yet waits for OnOVOImageDownloaded.
    if (forceChangeActive) OnForceChangeWanted.Invoke();
}

void OVO_Manager::RefreshActiveAdSlots() {
    for (int f = 0; DoesSlotFileIdExist(f); ++f) RefreshActiveAdSlots(f);
}

void OVO_Manager::RefreshActiveAdSlots(int jsonFileId, AdvertTree* customData) {
    // Slots are counted from 1 up to the first missing number, so slots 1, 2 and 4 refresh only 1
    // and 2.
    for (int slot = 1; DoesSlotIntExist(jsonFileId, slot, customData); ++slot)
        RefreshBanners(jsonFileId, slot, false, customData);
}

void OVO_Manager::RandomizeAdSlots(int jsonFileId, AdvertTree* customData) {
    if (!DoesSlotFileIdExist(jsonFileId, customData)) return;
    for (auto& slot : Tree(customData)[static_cast<std::size_t>(jsonFileId)].slotInts)
        slot.lastSlotId = Random::Range(0, std::max(0, static_cast<int>(slot.advert.size()) - 1));
}

// ---- Installed games ------------------------------------------------------------------------

void OVO_Manager::UpdateInstalledPackages() {
    AdvancedLog("OVO Updating Installed Packages");
    installedApps.clear();
    const std::string a = JarLoader::GetPackageList("com.orvatune.");
    const std::string b = JarLoader::GetPackageList("com.quillbeegames.");
    // The first list keeps its trailing comma, which separates it from the second when the two are
    // joined.
    const std::string combined = (a.size() >= 3 ? a : std::string()) + b;
    std::size_t countA = 0, countB = 0;
    if (combined.empty()) {
        AdvancedLog("Filtered package list was empty!");
    } else {
        countA = SplitList(a).size();
        countB = SplitList(b).size();
        for (const auto& part : SplitList(combined)) {
            std::string name = Lower(Trim(part));
            // An empty entry must stay out, since IsPackageInstalled would find it in any package
            // name.
            if (!name.empty()) installedApps.push_back(std::move(name));
        }
        if (installedApps.empty()) AdvancedLog("No other installed packages found matching filter!");
    }
    // The saved key limits the two totals to one report at most, over all runs.
    if (!PlayerPrefs::HasKey("OVOTotalGamesLogged")) {
        if (GoogleAnalytics* ga = GoogleAnalytics::Instance.get()) {
            ga->OVOLogEvent("Total Orvatune games installed", std::to_string(countA), "", 0);
            ga->OVOLogEvent("Total Quillbee games installed", std::to_string(countB), "", 0);
        }
        PlayerPrefs::SetInt("OVOTotalGamesLogged", 1);
        PlayerPrefs::Save();
    }
}

bool OVO_Manager::IsPackageInstalled(const std::string& packageName) const {
    // An installed name matches when it occurs anywhere in the advert's package name, letter case
    // aside: com.a.run also marks com.a.Run.free as installed.
    const std::string lower = Lower(packageName);
    return std::any_of(installedApps.begin(), installedApps.end(),
                       [&](const std::string& app) { return lower.find(app) != std::string::npos; });
}

// ---- Views and clicks -----------------------------------------------------------------------

void OVO_Manager::OnImpression(const std::string& packageName, bool isBackscreen) {
    OVO_Manager* m = Instance.get();
    if (!m || !m->logAdImpressions) return;
    if (GoogleAnalytics* ga = GoogleAnalytics::Instance.get())
        ga->OVOLogEvent("OVO Views", m->bundleId + " " + (isBackscreen ? "(backscreen)" : "(main)"), packageName, 0);
}

void OVO_Manager::OnClick(const std::string& packageName, bool isBackscreen) {
    OVO_Manager* m = Instance.get();
    if (!m || !m->logAdClicks) return;
    if (GoogleAnalytics* ga = GoogleAnalytics::Instance.get())
        ga->OVOLogEvent("OVO Clicks", m->bundleId + " " + (isBackscreen ? "(backscreen)" : "(main)"), packageName, 0);
}

bool OVO_Manager::IsAdReady(int jsonFileId, int wantedSlotInt, int offset) {
    OVO_Manager* m = Instance.get();
    if (!m) return false;
    const AdData* ad = m->GetAdData(jsonFileId, wantedSlotInt, offset);
    // The texture index has to lie inside advertTextures as well, because GetAdTexture uses it
    // without a check of its own after this test.
    return ad && ad->isTextureReady && ad->adTextureId >= 0 &&
           static_cast<std::size_t>(ad->adTextureId) < m->advertTextures.size();
}

TexturePtr OVO_Manager::GetAdTexture(int jsonFileId, int wantedSlotInt, int offset) {
    if (!IsAdReady(jsonFileId, wantedSlotInt, offset)) return nullptr;
    OVO_Manager* m = Instance.get();
    return m->advertTextures[static_cast<std::size_t>(m->GetAdData(jsonFileId, wantedSlotInt, offset)->adTextureId)];
}

std::string OVO_Manager::GetAdURL(int jsonFileId, int wantedSlotInt, int offset) {
    OVO_Manager* m = Instance.get();
    const AdData* ad = m ? m->GetAdData(jsonFileId, wantedSlotInt, offset) : nullptr;
    // An empty address stands for no manager or no advert, and the displays ignore clicks on it.
    return ad ? ad->adUrl : std::string();
}

std::string OVO_Manager::GetAdPackageName(int jsonFileId, int wantedSlotInt, int offset) {
    OVO_Manager* m = Instance.get();
    const AdData* ad = m ? m->GetAdData(jsonFileId, wantedSlotInt, offset) : nullptr;
    return ad ? ad->packageName : std::string();
}

// ---- Downloads ------------------------------------------------------------------------------

Routine OVO_Manager::DownloadOVOData(bool cachedDataLoaded) {
    RunningGuard guard(running_);
    // Waits a single frame when offline, not until the network returns; the request is then tried
    // anyway and a failure ends the routine.
    if (!Reachability::IsReachable()) co_await NextFrame{};
    AdvancedLog("OVO downloading data..");
    // Built apart from advertData over many frames, so that a failure at any document leaves the
    // tree in use untouched.
    AdvertTree newAdvertData;
    std::vector<bool> fetchImages;
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> carried;
    for (std::size_t f = 0; f < jsonUrls.size(); ++f) {
        // Without a saved tree every document needs its pictures; with one, Start has already
        // asked for them and only markForFetch adds more.
        fetchImages.push_back(!cachedDataLoaded);
        auto request = Client().Get(ConvertToSecureProtocol(jsonUrls[f]), Limits(ovo::kMaxDocumentBytes));
        Until done{[request] { return request->isDone(); }};
        co_await done;
        if (!request->ok()) {
            ReportError("JSON download error! " + TransportError(*request));
            co_return;
        }
        const std::string& body = request->body();
        // Error text in a body with a good status would pass the check above, so the body is
        // searched too.
        if (body.find("There was an error") != std::string::npos) {
            ReportError("JSON download error! Serverside system error!");
            co_return;
        }
        if (body.empty()) {
            ReportError("JSON download error! Empty JSON!");
            co_return;
        }
        ovo::MergeEnv env;
        env.bundleId = bundleId;
        env.isInstalled = [this](const std::string& name) { return IsPackageInstalled(name); };
        env.randomSlot = [](int maxInclusive) { return Random::Range(0, maxInclusive + 1); };
        env.reportError = [this](const std::string& text) { ReportError(text); };
        env.advancedLog = [](const std::string& text) { Log::Error(text); };
        if (!advancedLogging) env.advancedLog = nullptr;
        // The merge keeps references to both trees across frames; newAdvertData lives in this
        // routine's frame, and this routine reassigns advertData only after the last merge.
        ovo::DocumentMerge merge(newAdvertData, advertData, static_cast<int>(f), std::move(env));
        auto result = merge.Begin(body);
        while (result == ovo::DocumentMerge::Result::More) {
            result = merge.Step();
            if (result == ovo::DocumentMerge::Result::More) co_await NextFrame{};
        }
        if (result == ovo::DocumentMerge::Result::Failed) co_return;
        if (merge.markForFetch()) fetchImages[f] = true;
        carried.push_back(merge.carried());
    }
    // No co_await stands between this and the swap, so no picture can land in the old tree in
    // between and be lost.
    for (std::size_t f = 0; f < carried.size(); ++f)
        ovo::DocumentMerge::CarryImageState(newAdvertData, advertData, static_cast<int>(f), carried[f]);
    advertData = DeepCopyAsJsonFileData(newAdvertData);
    // The images in memory were indexed by the old tree; the merge carried the indices over.
    for (std::size_t f = 0; f < fetchImages.size(); ++f)
        if (fetchImages[f]) RefreshActiveAdSlots(static_cast<int>(f));
    SaveOVOData(false);
    AdvancedLog("OVO Done");
}

Routine OVO_Manager::DownloadAdTexture(int jsonFileId, int wantedSlotInt) {
    RunningGuard guard(running_);
    // The letters are picked a frame later, after the caller has finished moving the rotation.
    co_await NextFrame{};
    const int max = GetMaxAdOffset(wantedSlotInt);
    for (int i = 0; i <= max; ++i) {
        // Checked again on each pass, because the tree may have been replaced during the waits
        // below.
        if (!DoesSlotFileIdExist(jsonFileId)) co_return;
        const auto& slots = advertData[static_cast<std::size_t>(jsonFileId)].slotInts;
        if (wantedSlotInt < 1 || static_cast<std::size_t>(wantedSlotInt) > slots.size() ||
            static_cast<std::size_t>(i) >= slots[static_cast<std::size_t>(wantedSlotInt - 1)].advert.size())
            break;
        const int letter = GetSlotChar(jsonFileId, wantedSlotInt, i);
        AdData* ad = GetAdDataByChar(jsonFileId, wantedSlotInt, letter);
        AdvancedLog("char was " + Letter(letter));
        AdvancedLog("i was " + std::to_string(i));
        if (ad) AdvancedLog("(char: " + Letter(letter) + ") Load tex for " + ad->adUrl);
        if (!ad || ad->isDownloading) {
            co_await NextFrame{};
            continue;
        }
        if ((!ad->isTextureReady || ad->lastUpdated < ad->newUpdateTime) && !ad->isSelf && ad->isActive) {
            // Set before the first wait so that a second routine for the same slot does not fetch
            // this picture too.
            ad->isDownloading = true;
            ad->lastUpdated = ad->newUpdateTime;
            const std::filesystem::path file = ovo::CacheFilePath(Application::persistentDataPath, ad->fileName);
            if (ad->isTextureFileCached) {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(file, ec)) {
                    ReportError("Saved cached image was missing!");
                    ad->isTextureFileCached = false;
                    SaveOVOData(false);
                    StartCoroutine(DownloadAdTexture(jsonFileId, wantedSlotInt));
                    co_return;
                }
                std::string bytes;
                std::string why;
                const auto size = std::filesystem::file_size(file, ec);
                // The size is checked before reading so that an oversized file is not pulled into
                // memory.
                if (ec || size > ovo::kMaxImageBytes) {
                    why = ec ? ec.message() : "the file is larger than an advert image may be";
                } else {
                    std::ifstream in(file, std::ios::binary);
                    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    // A file that did not open has failed without reaching its end, which tells it
                    // apart from one read to the end.
                    if (!in && !in.eof()) why = "cannot read " + file.filename().string();
                }
                auto texture = std::make_shared<Texture2D>();
                if (why.empty() && !texture->LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
                    why = "the file is not an image";
                if (!why.empty()) {
                    ReportError("Failed to load cached file! " + why);
                    if (!advancedLogging)
                        Log::Warning("cross-promotion: cached image " + file.filename().string() + " unusable (" + why +
                                     "), fetched again later");
                    ad->isTextureFileCached = false;
                    SaveOVOData(false);
                    co_return;
                }
                texture->setName("OVO_" + ad->fileName);
                advertTextures.push_back(std::move(texture));
                // New textures go to the end of advertTextures, so older indices stay valid: with
                // 4 held, the new one gets id 4.
                ad->adTextureId = static_cast<int>(advertTextures.size()) - 1;
                ad->isTextureReady = true;
                ad->isDownloading = false;
            } else {
                auto request = Client().Get(ConvertToSecureProtocol(ad->imgUrl), Limits(ovo::kMaxImageBytes));
                Until done{[request] { return request->isDone(); }};
                co_await done;
                // The tree may have been replaced while the image came: find the advert again.
                ad = GetAdDataByChar(jsonFileId, wantedSlotInt, letter);
                if (!request->ok()) {
                    ReportError("Image download error! " + TransportError(*request));
                    co_return;
                }
                const std::string& body = request->body();
                if (body.find("There was an error") != std::string::npos) {
                    ReportError("Image download error! Serverside system error!");
                    co_return;
                }
                if (body.empty()) {
                    ReportError("Image download error! Empty result!");
                    co_return;
                }
                auto texture = std::make_shared<Texture2D>();
                if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(body.data()), body.size()})) {
                    ReportError("Image download error! The body is not an image!");
                    co_return;
                }
                // The advert may have gone while the picture came; the request's errors are
                // reported first, as they do not need it.
                if (!ad) co_return;
                texture->setName("OVO_" + ad->fileName);
                advertTextures.push_back(std::move(texture));
                std::error_code ec;
                std::filesystem::create_directories(file.parent_path(), ec);
                {
                    // The inner block closes the stream before isTextureFileCached records the
                    // file as present.
                    std::ofstream out(file, std::ios::binary | std::ios::trunc);
                    out.write(body.data(), static_cast<std::streamsize>(body.size()));
                    if (!out) {
                        ReportError("Failed to create cache file! cannot write " + file.filename().string());
                        co_return;
                    }
                }
                ad->isTextureFileCached = true;
                SaveOVOData(false);
                ad->adTextureId = static_cast<int>(advertTextures.size()) - 1;
                ad->isTextureReady = true;
                ad->isDownloading = false;
            }
        }
        // Also raised when the picture was in memory already or the advert is not one to load;
        // displays without a picture then check IsAdReady again.
        OnOVOImageDownloaded.Invoke();
        co_await NextFrame{};
    }
}

}  // namespace rc
