/*
 * Checks how a display takes an advert from OVO_Manager, shows its picture and opens its link. The
 * manager gets its adverts by direct assignment, and ImagesArrive() then marks them ready and
 * raises the static event that a finished download would raise. The displays react to that event,
 * so a test creates its display first and raises the event afterwards. Views and clicks are read
 * back from the log file of the analytics tracker.
 */
#include <fstream>

#include "ServicesFixture.h"
#include "engine/net/Http.h"
#include "engine/ui/UI.h"
#include "game/services/crosspromo/OVO_HandlerCanvas.h"
#include "game/services/crosspromo/OVO_HandlerGUITexture.h"
#include "game/services/crosspromo/OVO_Manager.h"
#include "packages/LocalServer.h"

using namespace rc;

namespace {

// Displays over a manager whose tree is set by hand: slot 1 holds A, B, C of other games.
class OVOHandlerTest : public rc::testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        Settings::LoadJson({{"services",
                             {{"crosspromo",
                               {{"host", "http://127.0.0.1:" + std::to_string(rc::testing::ClosedPort())},
                                {"upgradeToHttps", false}}}}}});
        ga = AddAnalytics();
        GameObject* go = GameObject::Create("OVOController");
        manager = go->AddComponent<OVO_Manager>();
        FramesUntil([this] { return manager->runningRoutines() == 0; });
        // The last value is lastSlotId, an index into the advert list. Offset 0 means the advert
        // after that index, so with 0 the displays start on B, not on A.
        AdSlotData slot{1, {}, 0};
        for (char16_t l : {u'a', u'b', u'c'}) {
            AdData d;
            d.slotChar = l;
            d.packageName = std::string("com.orvatune.") + char(l);
            d.adUrl = "https://play.example/details?id=" + d.packageName;
            d.isActive = true;
            slot.advert.push_back(d);
        }
        manager->advertData = {AdJsonFileData{{slot}}};
    }
    void TearDown() override {
        // The events are static and outlive the runtime, so their handlers are dropped before the
        // base TearDown() destroys the runtime.
        OVO_Manager::OnOVOImageDownloaded.Clear();
        OVO_Manager::OnForceChangeWanted.Clear();
        ServicesFixture::TearDown();
    }
    // Makes every advert's image ready, as the image routine does, and raises its event.
    void ImagesArrive() {
        for (auto& ad : manager->advertData[0].slotInts[0].advert) {
            manager->advertTextures.push_back(
                std::make_shared<Texture2D>(4, 2, "OVO_" + std::string(1, char(ad.slotChar))));
            // adTextureId is an index into advertTextures, so the texture has to be appended
            // first: starting from an empty list, A gets 0, B gets 1 and C gets 2.
            ad.adTextureId = static_cast<int>(manager->advertTextures.size()) - 1;
            ad.isTextureReady = true;
        }
        OVO_Manager::OnOVOImageDownloaded.Invoke();
    }
    // Reads the whole log file on each call, so the results are running totals: after the first
    // view and one forced refresh the answer is 2, not 1.
    int Hits(const std::string& category) {
        ga->OVOMobileTracker->Dispatch();
        std::ifstream in(ga->OVOMobileTracker->logFile());
        int n = 0;
        const std::string key = "ec=" + Http::UrlEncode(category);
        for (std::string line; std::getline(in, line);) n += line.find(key) != std::string::npos;
        return n;
    }

    GoogleAnalytics* ga = nullptr;
    OVO_Manager* manager = nullptr;
};

TEST_F(OVOHandlerTest, CanvasImageFillsInOnceAndCountsOneViewPerAdvert) {
    GameObject* go = GameObject::Create("PauseAdvert");
    runtime->BeginBatch();
    auto* image = go->AddComponent<ui::Image>();
    auto* handler = go->AddComponent<OVO_HandlerCanvas>();
    runtime->EndBatch();
    ASSERT_TRUE(handler->selfButton);
    EXPECT_EQ(image->sprite, nullptr);  // as authored until the image arrives
    EXPECT_EQ(image->color.a, 0) << "an empty slot shows nothing, not a white box";

    handler->selfButton->Press();  // a tap before any advert does nothing
    EXPECT_TRUE(Application::openedURLs.empty());

    ImagesArrive();
    ASSERT_TRUE(handler->isTextureAssigned);
    EXPECT_EQ(image->sprite, OVO_Manager::GetAdTexture(0, 1, 0));
    EXPECT_EQ(image->color.a, 1);
    EXPECT_EQ(handler->activePackageName, "com.orvatune.b");
    // The same event a second time must leave the view count at 1, because the display already has
    // its advert.
    OVO_Manager::OnOVOImageDownloaded.Invoke();
    EXPECT_EQ(Hits("OVO Views"), 1);

    // Moves lastSlotId from 0 to 1, so offset 0 now gives C. The true flag also raises
    // OnForceChangeWanted, which makes the display switch and count a second view.
    OVO_Manager::RefreshBanners(0, 1, true);
    EXPECT_EQ(handler->activePackageName, "com.orvatune.c");
    EXPECT_EQ(Hits("OVO Views"), 1 + 1);

    handler->selfButton->Press();
    ASSERT_EQ(Application::openedURLs.size(), 1u);
    EXPECT_EQ(Application::openedURLs[0], "https://play.example/details?id=com.orvatune.c");
    EXPECT_EQ(Hits("OVO Clicks"), 1);
}

TEST_F(OVOHandlerTest, OnlyWebAndStoreLinksAreOpened) {
    GameObject* go = GameObject::Create("GuiAdvert");
    runtime->BeginBatch();
    go->AddComponent<OVOScreenPicture>();
    auto* handler = go->AddComponent<OVO_HandlerGUITexture>();
    runtime->EndBatch();
    ImagesArrive();
    ASSERT_TRUE(handler->isTextureAssigned);
    EXPECT_EQ(handler->selfTexture->texture, OVO_Manager::GetAdTexture(0, 1, 0));
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {{"https://a/x", true},          {"http://a/x", true},          {"market://details?id=x", true},
                 {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"intent://x", false}};
    for (const auto& c : cases) {
        Application::openedURLs.clear();
        // Overwrites the address after the advert was assigned, so the check of the scheme has to
        // happen at the tap itself.
        handler->activeUrl = c.url;
        handler->OnMouseUp();
        EXPECT_EQ(Application::openedURLs.size(), c.opened ? 1u : 0u) << c.url;
    }
    // Disabling forgets the advert; enabling picks the slot's current one again.
    go->SetActive(false);
    EXPECT_FALSE(handler->isTextureAssigned);
    go->SetActive(true);
    // No image event is raised in between, so enabling has to look up the ready texture by itself.
    EXPECT_TRUE(handler->isTextureAssigned);
}

}  // namespace
