// Ads network client: interstitials and banners that load from the advert server (or house adverts) and draw as real
// overlays.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

namespace rc {
class Http;
class HttpRequest;
}  // namespace rc

namespace rc::ads {

struct AdSize {
    enum class Kind { Banner, MediumRectangle, SmartBanner, Custom };
    Kind kind = Kind::Banner;
    int width = 320;  // points; the smart banner takes the screen's width
    int height = 50;

    static AdSize Banner() { return {Kind::Banner, 320, 50}; }
    static AdSize MediumRectangle() { return {Kind::MediumRectangle, 300, 250}; }
    static AdSize SmartBanner() { return {Kind::SmartBanner, 0, 50}; }
    static AdSize Custom(int w, int h) { return {Kind::Custom, w, h}; }
    std::string ToString() const;
    bool operator==(const AdSize&) const = default;
};

// Named places on screen; the numbers are the network's own.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

struct AdRequest {
    std::vector<std::string> testDevices;
    bool childDirected = false;
    class Builder;
};

class AdRequest::Builder {
public:
    Builder& AddTestDevice(std::string id) {
        request_.testDevices.push_back(std::move(id));
        return *this;
    }
    Builder& TagForChildDirectedTreatment(bool tag) {
        request_.childDirected = tag;
        return *this;
    }
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

// The five events every advert raises, always on the main thread, from a later frame than the call
// that caused them.
struct AdEvents {
    std::function<void()> OnAdLoaded;
    std::function<void(const std::string& message)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnAdClosed;
    std::function<void()> OnAdLeavingApplication;
};

struct MobileAds {
    static inline std::string appId;
    static void Initialize(std::string id) { appId = std::move(id); }
};

class AdNetwork;

// What interstitials and banners share: a unit, a loaded creative, the events.
class Advert {
public:
    explicit Advert(std::string unitId);
    virtual ~Advert();
    Advert(const Advert&) = delete;
    Advert& operator=(const Advert&) = delete;

    AdEvents events;
    const std::string& unitId() const { return unitId_; }
    bool IsLoaded() const { return loaded_; }
    bool IsLoading() const { return request_ != nullptr; }
    // The creative: image and the address a tap opens.
    const TexturePtr& image() const { return image_; }
    const std::string& link() const { return link_; }
    void LoadAd(const AdRequest& request);
    // The player tapped the creative: the link opens and the application is left.
    void Click();
    virtual void Destroy();

protected:
    friend class AdNetwork;
    virtual const char* format() const = 0;
    virtual AdSize requestSize() const = 0;
    virtual void AfterLoad() {}
    void Raise(std::function<void()> AdEvents::*which);
    void Fail(std::string message);
    void Loaded(TexturePtr image, std::string link);

    std::string unitId_;
    std::shared_ptr<HttpRequest> request_;
    TexturePtr image_;
    std::string link_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

// A full-screen advert: shown over everything, with a close button, until the player closes it.
class InterstitialAd : public Advert {
public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd() override;
    void Show();
    // The player closed it (its close button, or the Back key).
    void Close();
    bool IsShowing() const { return showing_; }
    void Destroy() override;

private:
    const char* format() const override { return "interstitial"; }
    AdSize requestSize() const override { return AdSize::Custom(0, 0); }
    bool showing_ = false;
};

// A rectangle of advert on screen at a named position or at coordinates in points from the top-left.
class BannerView : public Advert {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    BannerView(std::string unitId, AdSize size, int x, int y);
    ~BannerView() override;
    // A loaded banner is shown as soon as it arrives, as the network's banners are.
    void Show();
    void Hide();
    bool IsVisible() const { return visible_ && loaded_; }
    void Destroy() override;
    const AdSize& size() const { return size_; }
    // Density-independent points to pixels of this device (160 points an inch).
    static float PixelsPerPoint();
    float GetWidthInPixels() const;
    float GetHeightInPixels() const;
    // Where it stands on screen, in pixels from the top-left.
    Rect ScreenRect() const;

private:
    const char* format() const override { return "banner"; }
    AdSize requestSize() const override { return size_; }
    // A banner that is not hidden appears as soon as its creative arrives.
    void AfterLoad() override {
        if (visible_) Raise(&AdEvents::OnAdOpening);
    }
    AdSize size_;
    AdPosition position_ = AdPosition::Top;
    bool atCoordinates_ = false;
    int x_ = 0, y_ = 0;
    bool visible_ = true;
};

// The client behind every advert: transfers, event delivery and drawing. Main thread only.
class AdNetwork {
public:
    // Moves loads along and delivers the events due. The overlay object calls it every frame.
    static void Pump();
    // Draws visible banners and the interstitial on screen; a tap on a creative is a click, the
    // interstitial's close button closes it.
    static void DrawOverlay();
    // Settings: "services.ads.server" (empty: house adverts) and "services.ads.houseLink".
    static std::string ServerUrl();
    // Every advert alive, for state dumps and tests.
    static const std::vector<Advert*>& adverts();
    static void SetHttp(Http* http);
    static void Reset();

private:
    friend class Advert;
    static void Register(Advert* a);
    static void Unregister(Advert* a);
    static void Post(std::function<void()> fn, Advert* from);
    static Http& Client();
};

// The persistent object "AdsOverlay" that pumps the network and draws its adverts; created with the first advert.
class AdsOverlay : public Component {
public:
    void Update() override { AdNetwork::Pump(); }
    void OnGUI() override { AdNetwork::DrawOverlay(); }
};

// Opens an advert's address when it is a web or store link; anything else is dropped and logged.
bool OpenAdvertLink(const std::string& url);

}  // namespace rc::ads
