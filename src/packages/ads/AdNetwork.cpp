/*
 * Loads advert creatives, queues their events and draws them through one shared state. An advert
 * registers itself on construction and gets a serial; loading either posts a built-in picture or
 * runs two transfers, first a JSON description and then the image it names. Results and events go
 * into a queue tagged with that serial, and the pump polls the transfers and then runs the entries
 * whose advert still exists. Drawing takes visible banners first and showing interstitials after
 * them, and turns taps into clicks or a close. The state has no locking, so everything must stay
 * on the main thread.
 */
#include "packages/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Settings.h"
#include "engine/gui/Font.h"
#include "engine/gui/GUI.h"
#include "engine/net/Http.h"

namespace rc::ads {

namespace {

struct Posted {
    // Identifies the advert the entry belongs to; the pump drops the entry once that serial is no
    // longer registered.
    uint64_t serial;
    std::function<void()> fn;
};

struct State {
    std::vector<Advert*> live;
    std::vector<uint64_t> serials;  // parallel to live
    std::vector<Posted> queue;
    // Starts at 1 so that 0 can stand for an advert that is not registered.
    uint64_t nextSerial = 1;
    // Borrowed, set through SetHttp; ownHttp below is the owned fallback, made only when no other
    // client exists.
    Http* http = nullptr;
    std::unique_ptr<Http> ownHttp;
    Ref<GameObject> overlay;
};

State& S() {
    static State s;
    return s;
}

// Serials are compared rather than addresses because a new advert can be allocated where a deleted
// one stood, and would then receive the old one's events.
uint64_t SerialOf(const Advert* a) {
    auto& s = S();
    auto it = std::find(s.live.begin(), s.live.end(), a);
    return it == s.live.end() ? 0 : s.serials[static_cast<std::size_t>(it - s.live.begin())];
}

HttpOptions Limits(std::size_t bytes) {
    HttpOptions o;
    o.timeout = std::chrono::seconds(10);
    o.maxBodyBytes = bytes;
    return o;
}

// Text stamped into a picture with the bold face, centred in `area` and shrunk until it fits it.
void Stamp(Texture2D& t, std::string_view text, int pixelSize, const Rect& area, const Color& colour) {
    const auto font = Font::Default(FontStyle::Bold);
    if (!font) return;  // no font on this machine: the picture stays plain
    // Only the width drives the shrinking, and it stops at 6 pixels, so a very long text can still
    // be wider than the area.
    int px = pixelSize;
    while (px > 6 && font->Measure(text, px).x > area.width) --px;
    const GlyphAtlas& atlas = font->Atlas(px);
    if (!atlas.texture) return;
    const Texture2D& glyphs = *atlas.texture;
    font->Layout(text, px, area, TextAnchor::MiddleCenter, false, [&](const LaidGlyph& g) {
        const GlyphQuad& q = atlas.glyphs[static_cast<size_t>(g.glyph)];
        // The pen position is fractional while the picture is written pixel by pixel, so each
        // glyph is rounded to a whole-pixel corner.
        const int x0 = static_cast<int>(std::lround(g.pen.x + q.offset.x));
        const int y0 = static_cast<int>(std::lround(g.pen.y + q.offset.y));
        for (int y = 0; y < static_cast<int>(q.pixelRect.height); ++y)
            for (int x = 0; x < static_cast<int>(q.pixelRect.width); ++x) {
                // The atlas alpha is the glyph's coverage; multiplied by the colour's alpha it
                // sets how far the pixel moves from what is already there to the text colour.
                const float a = glyphs.GetPixel(static_cast<int>(q.pixelRect.x) + x, static_cast<int>(q.pixelRect.y) + y).a;
                if (a <= 0) continue;
                const Color under = t.GetPixel(x0 + x, y0 + y);
                t.SetPixel(x0 + x, y0 + y, Color::Lerp(under, Color{colour.r, colour.g, colour.b, 1}, a * colour.a));
            }
    });
}

// The built-in creative shown when no advert server is set or reachable: the game's own name on
// a dusk gradient with a road-coloured band asking for a rating (its link is the game's store page).
TexturePtr HouseCreative(int w, int h, const std::string& name) {
    // Painted once a size: every later load of that size shows the same picture.
    static std::map<std::pair<int, int>, TexturePtr> painted;
    // A reference into the map, so the assignment below fills the cache entry itself.
    TexturePtr& t = painted[{w, h}];
    if (t) return t;
    t = std::make_shared<Texture2D>(w, h, name);
    // Painted when first shown: a run that never shows it (headless) spends nothing on it.
    t->PaintLater([w, h](Texture2D& t) {
        const Color top{0.06f, 0.12f, 0.28f, 1}, bottom{0.1f, 0.36f, 0.58f, 1}, band{0.95f, 0.62f, 0.1f, 1};
        // Integer arithmetic: at a height of 480 the band covers rows 288 to 399, with the
        // gradient above and below it.
        const int bandTop = h * 3 / 5, bandBottom = h * 5 / 6;
        for (int y = 0; y < h; ++y) {
            const Color c =
                y >= bandTop && y < bandBottom ? band : Color::Lerp(top, bottom, static_cast<float>(y) / static_cast<float>(h));
            for (int x = 0; x < w; ++x) t.SetPixel(x, y, c);
        }
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // The sizes passed are starting points that Stamp lowers to fit: at a height of 480 the
        // title starts at 96 pixels.
        Stamp(t, "RIDGECRAWL RALLY", static_cast<int>(fh * 0.2f), Rect{fw * 0.05f, fh * 0.1f, fw * 0.9f, fh * 0.4f},
              Color{1, 0.85f, 0.3f, 1});
        Stamp(t, "Rate us on the store", static_cast<int>(fh * 0.12f),
              Rect{fw * 0.05f, static_cast<float>(bandTop), fw * 0.9f, static_cast<float>(bandBottom - bandTop)},
              Color{0.1f, 0.08f, 0.05f, 1});
    });
    return t;
}

}  // namespace

std::string AdSize::ToString() const {
    switch (kind) {
        case Kind::Banner:
            return "Banner";
        case Kind::MediumRectangle:
            return "MediumRectangle";
        case Kind::SmartBanner:
            return "SmartBanner";
        case Kind::Custom:
            return std::to_string(width) + "x" + std::to_string(height);
    }
    // Reached only if kind holds a value outside the enumeration.
    return {};
}

bool OpenAdvertLink(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "market://"})
        if (url.rfind(scheme, 0) == 0) {
            Application::OpenURL(url);
            return true;
        }
    Log::Warning("ads: refused to open an advert link that is not a web or store address: " + url.substr(0, 200));
    return false;
}

// ---- Advert ---------------------------------------------------------------------------------

Advert::Advert(std::string unitId) : unitId_(std::move(unitId)) { AdNetwork::Register(this); }

Advert::~Advert() {
    // The transfer's callback holds a raw pointer to this advert, so it is cancelled before the
    // members go. Unregistering then removes the serial, which makes the pump skip events still
    // queued.
    if (request_) request_->Cancel();
    AdNetwork::Unregister(this);
}

// The handler is looked up at delivery, not here: one assigned after this call but before the pump
// still runs, and one cleared in between does not.
void Advert::Raise(std::function<void()> AdEvents::*which) {
    AdNetwork::Post(
        [this, which] {
            if (events.*which) (events.*which)();
        },
        this);
}

void Advert::Fail(std::string message) {
    // Cleared before the event is queued, so a handler for the failure can call LoadAd again;
    // LoadAd returns at once while a request is held.
    request_.reset();
    loaded_ = false;
    AdNetwork::Post(
        [this, message] {
            if (events.OnAdFailedToLoad) events.OnAdFailedToLoad(message);
        },
        this);
}

// Common end of both loading paths. The flag must be set before AfterLoad, since a banner counts
// as visible only when loaded, and OnAdLoaded is queued first so that it arrives ahead of a
// banner's OnAdOpening.
void Advert::Loaded(TexturePtr image, std::string link) {
    request_.reset();
    image_ = std::move(image);
    link_ = std::move(link);
    loaded_ = true;
    Raise(&AdEvents::OnAdLoaded);
    AfterLoad();
}

// Does nothing after Destroy or while a transfer is running. Otherwise the advert counts as not
// loaded until the new creative arrives, so a visible banner disappears for that time.
void Advert::LoadAd(const AdRequest& request) {
    if (destroyed_ || request_) return;
    loaded_ = false;
    const std::string server = AdNetwork::ServerUrl();
    const AdSize size = requestSize();
    if (server.empty()) {
        // An interstitial asks for 0x0 and gets an 800x480 picture; a smart banner asks for 0x50
        // and gets 320x50. The lower bound of 1 keeps a custom size from giving an empty texture.
        const bool full = size.width == 0 && size.height == 0;
        const int w = full ? 800 : std::max(1, size.width == 0 ? 320 : size.width);
        const int h = full ? 480 : std::max(1, size.height);
        const std::string link =
            Settings::GetString("services.ads.houseLink", "market://details?id=" + Application::identifier);
        // Served on the next pump, like any answer of the network.
        AdNetwork::Post([this, w, h, link] { Loaded(HouseCreative(w, h, "house advert"), link); }, this);
        return;
    }
    // A server address that already carries a query is extended with "&", otherwise the query
    // starts with "?".
    std::string url = server + (server.find('?') == std::string::npos ? "?" : "&") +
                      Http::BuildQuery({{"unit", unitId_},
                                        {"format", format()},
                                        {"w", std::to_string(size.width)},
                                        {"h", std::to_string(size.height)},
                                        {"test", request.testDevices.empty() ? "0" : "1"},
                                        {"child", request.childDirected ? "1" : "0"}});
    request_ = AdNetwork::Client().Get(std::move(url), Limits(64 * 1024));
    request_->onComplete([this](HttpRequest& r) {
        if (!r.ok())
            return Fail(r.error().empty() ? "Network Error: HTTP " + std::to_string(r.status())
                                          : "Network Error: " + r.error());
        if (r.status() == 204 || r.body().empty()) return Fail("No fill");
        // Parsing with exceptions off yields a discarded value for malformed text, which the
        // object test on the next line turns into a failure.
        auto doc = nlohmann::json::parse(r.body(), nullptr, false);
        if (!doc.is_object() || !doc.contains("image") || !doc["image"].is_string()) return Fail("Invalid response");
        std::string link = doc.value("link", std::string());
        // The second transfer takes the place of the first in request_, so the advert still
        // reports loading and a further LoadAd is ignored between the two steps.
        request_ = AdNetwork::Client().Get(doc["image"].get<std::string>(), Limits(2 * 1024 * 1024));
        // The link is copied into the callback because the parsed document is gone by the time the
        // image arrives.
        request_->onComplete([this, link](HttpRequest& img) {
            if (!img.ok())
                return Fail("Network Error: creative " +
                            (img.error().empty() ? "HTTP " + std::to_string(img.status()) : img.error()));
            auto texture = std::make_shared<Texture2D>();
            const std::string& b = img.body();
            if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(b.data()), b.size()}))
                return Fail("Invalid response: the creative is not an image");
            Loaded(std::move(texture), link);
        });
    });
}

// The event is only queued here while the link opens at once, so the handler runs after the
// address has been handed over.
void Advert::Click() {
    if (!loaded_) return;
    Raise(&AdEvents::OnAdLeavingApplication);
    if (!link_.empty()) OpenAdvertLink(link_);
}

// Final for loading: destroyed_ is not cleared again, so LoadAd refuses from now on. The object
// stays registered until its destructor runs.
void Advert::Destroy() {
    destroyed_ = true;
    loaded_ = false;
    if (request_) request_->Cancel();
    request_.reset();
}

// ---- Interstitial ---------------------------------------------------------------------------

InterstitialAd::InterstitialAd(std::string unitId) : Advert(std::move(unitId)) {}
InterstitialAd::~InterstitialAd() = default;

void InterstitialAd::Show() {
    // A creative must be loaded, and a second Show during a showing is ignored, so OnAdOpening is
    // queued once per showing.
    if (!loaded_ || showing_ || destroyed_) return;
    showing_ = true;
    Raise(&AdEvents::OnAdOpening);
}

void InterstitialAd::Close() {
    // A repeated close queues no second OnAdClosed. After a close, another LoadAd is needed before
    // Show works again.
    if (!showing_) return;
    showing_ = false;
    loaded_ = false;  // one creative, one showing
    Raise(&AdEvents::OnAdClosed);
}

void InterstitialAd::Destroy() {
    // Cleared without raising OnAdClosed; a later Close finds nothing showing and stays silent.
    showing_ = false;
    Advert::Destroy();
}

// ---- Banner ---------------------------------------------------------------------------------

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : Advert(std::move(unitId)), size_(size), position_(position) {}
BannerView::BannerView(std::string unitId, AdSize size, int x, int y)
    : Advert(std::move(unitId)), size_(size), atCoordinates_(true), x_(x), y_(y) {}
BannerView::~BannerView() = default;

// Can be called before the creative has arrived: it then only sets the flag, and AfterLoad raises
// OnAdOpening when the load completes. Showing a banner that is already visible raises nothing.
void BannerView::Show() {
    if (destroyed_) return;
    const bool was = IsVisible();
    visible_ = true;
    if (!was && IsVisible()) Raise(&AdEvents::OnAdOpening);
}

void BannerView::Hide() {
    // Read before the flag changes, so OnAdClosed follows only if the banner was really on screen.
    const bool was = IsVisible();
    visible_ = false;
    if (was) Raise(&AdEvents::OnAdClosed);
}

void BannerView::Destroy() {
    visible_ = false;
    Advert::Destroy();
}

// 160 dpi gives 1 and 320 dpi gives 2; the floor of 0.1 keeps sizes above zero if the screen
// reports a dpi of 0.
float BannerView::PixelsPerPoint() { return std::max(0.1f, Screen::dpi / 160.0f); }

float BannerView::GetWidthInPixels() const {
    // A smart banner's stored width is 0, so its width has to come from the screen; its height is
    // still scaled from points.
    return size_.kind == AdSize::Kind::SmartBanner ? static_cast<float>(Screen::width)
                                                   : static_cast<float>(size_.width) * PixelsPerPoint();
}
float BannerView::GetHeightInPixels() const { return static_cast<float>(size_.height) * PixelsPerPoint(); }

// Example: a 320x50 banner at 320 dpi is 640x100 pixels, so at Bottom on a 1280x720 screen it
// stands at x 320, y 620. Explicit coordinates take precedence over the named position.
Rect BannerView::ScreenRect() const {
    const float w = GetWidthInPixels(), h = GetHeightInPixels();
    const float sw = static_cast<float>(Screen::width), sh = static_cast<float>(Screen::height);
    if (atCoordinates_)
        return {static_cast<float>(x_) * PixelsPerPoint(), static_cast<float>(y_) * PixelsPerPoint(), w, h};
    switch (position_) {
        case AdPosition::Top:
            return {(sw - w) / 2, 0, w, h};
        case AdPosition::Bottom:
            return {(sw - w) / 2, sh - h, w, h};
        case AdPosition::TopLeft:
            return {0, 0, w, h};
        case AdPosition::TopRight:
            return {sw - w, 0, w, h};
        case AdPosition::BottomLeft:
            return {0, sh - h, w, h};
        case AdPosition::BottomRight:
            return {sw - w, sh - h, w, h};
        case AdPosition::Center:
            return {(sw - w) / 2, (sh - h) / 2, w, h};
    }
    return {0, 0, w, h};
}

// ---- Network --------------------------------------------------------------------------------

std::string AdNetwork::ServerUrl() { return Settings::GetString("services.ads.server", ""); }

const std::vector<Advert*>& AdNetwork::adverts() { return S().live; }

// The pointer is not owned: the client must outlive its use here, until it is replaced or Reset
// clears it.
void AdNetwork::SetHttp(Http* http) { S().http = http; }

// Picks the injected client first, then the default one, and creates its own only as a last
// resort.
Http& AdNetwork::Client() {
    auto& s = S();
    if (s.http) return *s.http;
    if (Http* def = Http::Default()) return *def;
    if (!s.ownHttp) s.ownHttp = std::make_unique<Http>();
    return *s.ownHttp;
}

// Adverts still alive keep their registration and serials; only pending events, the overlay
// reference and the injected client are dropped.
void AdNetwork::Reset() {
    auto& s = S();
    s.queue.clear();
    s.overlay.reset();
    s.http = nullptr;
}

void AdNetwork::Register(Advert* a) {
    auto& s = S();
    s.live.push_back(a);
    s.serials.push_back(s.nextSerial++);
    // Without a current Runtime no overlay is made; each later registration tries again until one
    // exists.
    if (Runtime::Current() && !s.overlay) {
        GameObject* go = GameObject::Create("AdsOverlay");
        DontDestroyOnLoad(go);
        go->AddComponent<AdsOverlay>();
        s.overlay = go;
    }
}

void AdNetwork::Unregister(Advert* a) {
    auto& s = S();
    auto it = std::find(s.live.begin(), s.live.end(), a);
    if (it == s.live.end()) return;
    // The index is taken before the erase invalidates the iterator; both vectors must lose the
    // same position or serials would belong to the wrong adverts.
    const auto i = static_cast<std::size_t>(it - s.live.begin());
    s.live.erase(it);
    s.serials.erase(s.serials.begin() + static_cast<std::ptrdiff_t>(i));
}

// The serial is resolved now, while the advert is known to exist, not at delivery.
void AdNetwork::Post(std::function<void()> fn, Advert* from) { S().queue.push_back({SerialOf(from), std::move(fn)}); }

void AdNetwork::Pump() {
    auto& s = S();
    // Client() would create a client if there were none, so polling is skipped until one exists.
    // Polling comes before the queue is taken, so a transfer that completes here has its event
    // delivered in this same pump.
    if (s.http || s.ownHttp || Http::Default()) Client().Poll();
    if (s.queue.empty()) return;
    std::vector<Posted> due;
    // Entries posted by a running handler land in the emptied queue and wait for the next pump. A
    // house advert thus needs two: the first runs Loaded, the second delivers OnAdLoaded.
    due.swap(s.queue);
    for (auto& p : due) {
        // An advert destroyed by an earlier handler takes its pending events with it.
        if (std::find(s.serials.begin(), s.serials.end(), p.serial) == s.serials.end()) continue;
        p.fn();
    }
}

void AdNetwork::DrawOverlay() {
    const auto& s = S();
    // GUI depth is global, so it is put back at the end for whatever draws next.
    const int savedDepth = GUI::depth;
    GUI::depth = GUI::kOverCanvasesDepth;  // native advert views lie over everything the game draws
    static const GUIStyle kHitArea;
    // Copies: a click handler may destroy adverts. Kept between frames so that drawing the
    // overlay allocates nothing once they have grown to the advert count.
    static std::vector<Advert*> live;
    static std::vector<uint64_t> serials;
    live.assign(s.live.begin(), s.live.end());
    serials.assign(s.serials.begin(), s.serials.end());
    // Asks the shared state, not the copy, whether the advert is still registered.
    const auto alive = [&](std::size_t i) {
        return std::find(S().serials.begin(), S().serials.end(), serials[i]) != S().serials.end();
    };
    for (std::size_t i = 0; i < live.size(); ++i) {
        auto* banner = dynamic_cast<BannerView*>(live[i]);
        if (!banner || !banner->IsVisible() || !banner->image()) continue;
        const Rect r = banner->ScreenRect();
        GUI::DrawTexture(r, banner->image(), ScaleMode::StretchToFill);
        if (GUI::Button(r, "", kHitArea) && alive(i)) banner->Click();
    }
    // A second pass, so that an interstitial covers banners whatever their order of creation.
    for (std::size_t i = 0; i < live.size(); ++i) {
        auto* inter = dynamic_cast<InterstitialAd*>(live[i]);
        if (!inter || !inter->IsShowing()) continue;
        const Vector2 screen = GUI::ScreenSize();
        const Rect full{0, 0, screen.x, screen.y};
        GUI::Box(full, "");
        if (inter->image()) GUI::DrawTexture(full, inter->image(), ScaleMode::ScaleToFit);
        // A tenth of the screen height but at least 48: at a height of 720 the button is 72 wide
        // and starts 80 from the right edge.
        const float side = std::max(48.0f, screen.y * 0.1f);
        const Rect close{screen.x - side - 8, 8, side, side};
        // Tested before the full-screen button, which also covers this corner, so that closing is
        // not taken as a click on the creative.
        if (GUI::Button(close, "X")) {
            if (alive(i)) inter->Close();
            continue;
        }
        if (GUI::Button(full, "", kHitArea) && alive(i)) inter->Click();
    }
    GUI::depth = savedDepth;
}

}  // namespace rc::ads
