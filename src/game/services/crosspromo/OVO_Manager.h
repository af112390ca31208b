// The cross-promotion manager: downloads the advert documents and images, rotates each slot, counts views and clicks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Texture2D.h"
#include "game/services/crosspromo/OVOData.h"
#include "game/services/crosspromo/OVOEvent.h"

namespace rc {

class Http;

class OVO_Manager : public Component {
public:
    enum class Platform { Standard = 0, TV = 1 };

    OVO_Manager();
    ~OVO_Manager() override;

    std::string bundleId;
    std::string appVersion;
    int internalScriptVersion = 24;
    Platform platform = Platform::Standard;
    std::vector<std::string> jsonUrls;
    int slotIdDecimalOffset = ovo::kSlotIdDecimalOffset;
    std::vector<std::string> installedApps;
    bool advancedLogging = false;
    std::vector<AdOffsets> maxOffsetAds{{1, 3}, {2, 0}};
    bool logAdImpressions = true;
    bool logAdClicks = true;
    std::vector<int> blacklistedSlots;
    int framesUntilOVOSave = -1;
    bool hasQuitForceSaveBeenCalled = false;
    AdvertTree advertData;
    std::vector<TexturePtr> advertTextures;
    // Addresses are fetched over https; a test or a local server turns this off (a setting).
    bool upgradeToHttps = true;
    // The client to download with; none: the app's, or one of the manager's own.
    Http* http = nullptr;

    static inline Ref<OVO_Manager> Instance;
    static inline OVOEvent OnOVOImageDownloaded;
    static inline OVOEvent OnForceChangeWanted;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // What the rest of the game calls; each does nothing (or answers "none") without a manager.
    static void RefreshBanners(int jsonFileId, int wantedSlotInt, bool forceChangeActive,
                               AdvertTree* customData = nullptr);
    static void OnImpression(const std::string& packageName, bool isBackscreen);
    static void OnClick(const std::string& packageName, bool isBackscreen);
    static bool IsAdReady(int jsonFileId, int wantedSlotInt, int offset);
    static TexturePtr GetAdTexture(int jsonFileId, int wantedSlotInt, int offset);
    static std::string GetAdURL(int jsonFileId, int wantedSlotInt, int offset);
    static std::string GetAdPackageName(int jsonFileId, int wantedSlotInt, int offset);

    // Lookups on the tree in use, or on `customData` when given.
    bool DoesSlotFileIdExist(int jsonFileId, const AdvertTree* customData = nullptr) const;
    AdSlotData* GetAdSlotData(int jsonFileId, int wantedSlotInt, AdvertTree* customData = nullptr);
    bool DoesSlotIntExist(int jsonFileId, int wantedSlotInt, AdvertTree* customData = nullptr);
    int GetSlotIndex(int jsonFileId, int wantedSlotInt, AdvertTree* customData = nullptr);
    AdData* GetAdDataByChar(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData = nullptr);
    bool DoesSlotCharExist(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData = nullptr);
    int GetAdIndex(int jsonFileId, int wantedSlotInt, int wantedSlotChar, AdvertTree* customData = nullptr);
    AdData* GetAdData(int jsonFileId, int wantedSlotInt, int offset, AdvertTree* customData = nullptr);
    int GetUniqueUsableAdCount(int jsonFileId, int wantedSlotInt);
    int GetMaxAdOffset(int wantedSlotId) const;
    AdvertTree DeepCopyAsJsonFileData(const AdvertTree& input) const;
    std::string ConvertToSecureProtocol(const std::string& inputURL) const;

    // Saved state.
    std::string EncodeOVOData();
    std::optional<AdvertTree> DecodeOVOData(const std::string& rawBase64Data);
    bool LoadOVOData();
    void SaveOVOData(bool forceSave);

    // Rotation: the letter code the slot shows at `offset`, 0 for none.
    int GetSlotChar(int jsonFileId, int wantedSlotInt, int offset, AdvertTree* customData = nullptr);
    void IncSlotChar(int jsonFileId, int wantedSlotInt, AdvertTree* customData = nullptr);
    void RefreshActiveAdSlots();
    void RefreshActiveAdSlots(int jsonFileId, AdvertTree* customData = nullptr);
    void RandomizeAdSlots(int jsonFileId, AdvertTree* customData = nullptr);

    void UpdateInstalledPackages();
    bool IsPackageInstalled(const std::string& packageName) const;

    Routine DownloadOVOData(bool cachedDataLoaded);
    Routine DownloadAdTexture(int jsonFileId, int wantedSlotInt);

    // Routines running now (downloads of documents or images).
    int runningRoutines() const { return *running_; }

    // Where documents live when the settings name no server.
    static constexpr const char* kDefaultHost = "https://ovo.orvatune.com";

private:
    Http& Client();
    void ReportError(const std::string& text);
    void AdvancedLog(const std::string& text) const;
    AdvertTree& Tree(AdvertTree* customData) { return customData ? *customData : advertData; }
    const AdvertTree& Tree(const AdvertTree* customData) const { return customData ? *customData : advertData; }
    bool IsBlacklisted(int slot) const;

    std::unique_ptr<Http> ownHttp_;
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

}  // namespace rc
