/*
 * Runs OVO_Manager against a local HTTP server and checks what it downloads, caches, saves and
 * rotates. In the download tests a document of slots is served, the manager is added, and Settle()
 * runs frames until its routines and its delayed save are done; only then are the advert tree, the
 * cache files and the server's request list inspected. Restart() in the middle of a test begins
 * another run on the same data directory and preferences. The rotation tests at the end need no
 * server and assign the tree by hand.
 */
#include <fstream>

#include "ServicesFixture.h"
#include "game/services/crosspromo/OVO_Manager.h"
#include "packages/LocalServer.h"

using namespace rc;
using nlohmann::json;
using rc::testing::LocalServer;

namespace {

// Encodes a 2x2 opaque image whose red channel is shade / 255, so shades 10 and 20 give different
// files. The string is built from iterators because PNG data contains zero bytes, which a C string
// conversion would cut at.
std::string Png(uint8_t shade) {
    Texture2D t(2, 2);
    t.Fill(Color(shade / 255.0f, 0, 0, 1));
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class OVOManagerTest : public rc::testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The server has to exist before ServeSettings(), which asks it for the collector address.
        // Both come after the base SetUp(), since that one resets Settings.
        server = std::make_unique<LocalServer>();
        ServeSettings(server->url(""));
    }
    void TearDown() override {
        OVO_Manager::OnOVOImageDownloaded.Clear();
        OVO_Manager::OnForceChangeWanted.Clear();
        ServicesFixture::TearDown();
    }
    // Only the advert host is a parameter; the analytics collector stays on the local server. A
    // test can therefore make the advert document unreachable while hits still arrive. Call it
    // before AddManager() so that the manager starts with the new host.
    void ServeSettings(const std::string& host) {
        Settings::LoadJson({{"services",
                             {{"crosspromo", {{"host", host}, {"upgradeToHttps", false}, {"advancedLogging", true}}},
                              {"analytics", {{"collector", server->url("/collect")}}}}}});
        server->Route("/collect", {200, "", "text/plain"});
    }
    // Builds one advert of the document. The slotid joins the slot number and the advert's letter,
    // so "1b" is advert b of slot 1 and its picture is cached as OVO_1b.png. The stamp goes into
    // updatetime.
    json Entry(const std::string& slotid, int64_t stamp, const std::string& pkg, const std::string& image) {
        return {{"slotid", slotid},
                {"updatetime", stamp},
                {"active", true},
                {"adurl", "https://play.example/details?id=" + pkg},
                {"imgurl", server->url("/uploads/adverts/" + image)}};
    }
    // Slot 1 with three adverts of other games, slot 2 with one.
    void ServeStandardDocument() {
        server->Route("/ad/1.json",
                      {200,
                       json{{"slots",
                             {Entry("1a", 10, "com.orvatune.a", "a.png"), Entry("1b", 10, "com.orvatune.b", "b.png"),
                              Entry("1c", 10, "com.orvatune.c", "c.png"), Entry("2a", 10, "com.orvatune.d", "d.png")}}}
                           .dump(),
                       "application/json"});
        // The names match the image names in the entries above, so each advert's imgurl has a
        // route that answers with its own picture.
        for (auto [name, shade] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}})
            server->Route(std::string("/uploads/adverts/") + name + ".png", {200, Png(uint8_t(shade)), "image/png"});
    }
    OVO_Manager* AddManager() {
        AddAnalytics();
        GameObject* go = GameObject::Create("OVOController");
        DontDestroyOnLoad(go);
        return go->AddComponent<OVO_Manager>();
    }
    // Runs until every routine ended and the delayed save was written.
    bool Settle(OVO_Manager* m) {
        // FramesUntil() tests its condition before it runs a frame, so without this frame a
        // manager that has not started its routines yet would count as settled at once.
        Frames(1);
        // A negative framesUntilOVOSave means that no save is pending. If the state is not reached
        // within the frame limit the result is false, so the caller's assertion fails instead of
        // the test hanging.
        return FramesUntil([m] { return m->runningRoutines() == 0 && m->framesUntilOVOSave < 0; });
    }
    int ReadyCount(OVO_Manager* m) {
        int n = 0;
        for (auto& f : m->advertData)
            for (auto& s : f.slotInts)
                for (auto& a : s.advert) n += a.isTextureReady;
        return n;
    }

    std::unique_ptr<LocalServer> server;
};

TEST_F(OVOManagerTest, FirstRunDownloadsCachesAndSavesThenASecondRunStartsFromTheCacheOffline) {
    ServeStandardDocument();
    // Preferences go to a file here, so that closing and reopening them later proves the tree was
    // really written out.
    ASSERT_TRUE(PlayerPrefs::Open(dir / "prefs.db"));
    OVO_Manager* m = AddManager();
    ASSERT_TRUE(Settle(m));
    ASSERT_EQ(m->advertData.size(), 1u);
    ASSERT_EQ(m->advertData[0].slotInts.size(), 2u);
    EXPECT_EQ(ReadyCount(m), 4);  // slot 1 preloads offsets 0..2, slot 2 offset 0
    for (const char* f : {"OVO_1a.png", "OVO_1b.png", "OVO_1c.png", "OVO_2a.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
    // The position after the first run may be any index from 0 to 2, so it is remembered for the
    // comparison with the second run instead of being expected as a fixed number.
    const int lastSlotId = m->advertData[0].slotInts[0].lastSlotId;
    EXPECT_GE(lastSlotId, 0);
    EXPECT_LE(lastSlotId, 2);
    EXPECT_TRUE(OVO_Manager::IsAdReady(0, 1, 0));
    EXPECT_EQ(OVO_Manager::GetAdPackageName(0, 1, 0).rfind("com.orvatune.", 0), 0u);
    const std::string saved = PlayerPrefs::GetString("OVOAdvertData");
    ASSERT_FALSE(saved.empty());
    PlayerPrefs::Close();

    // Second run, the server gone.
    const std::size_t imagesFetched = server->count("/uploads/adverts/a.png");
    server->Stop();
    Restart();
    // Messages of the first run are dropped, so the download error found below must come from the
    // second one.
    logs.clear();
    ASSERT_TRUE(PlayerPrefs::Open(dir / "prefs.db"));
    m = AddManager();
    ASSERT_TRUE(Settle(m));
    EXPECT_TRUE(Logged("JSON download error! "));
    EXPECT_EQ(ReadyCount(m), 4);
    EXPECT_TRUE(OVO_Manager::IsAdReady(0, 1, 0));
    // The saved rotation moved one step: a usable advert after the saved position.
    EXPECT_NE(m->advertData[0].slotInts[0].lastSlotId, lastSlotId);
    EXPECT_EQ(server->count("/uploads/adverts/a.png"), imagesFetched);
}

TEST_F(OVOManagerTest, AnUnchangedDocumentKeepsImagesAndFetchesNothingAgain) {
    ServeStandardDocument();
    OVO_Manager* m = AddManager();
    ASSERT_TRUE(Settle(m));
    // A picture that was loaded again would be appended to advertTextures, so an unchanged size
    // shows that the old ones were kept.
    const auto textures = m->advertTextures.size();
    const std::size_t gets = server->seen().size();
    // A second document download within the same run, as the next run would do after loading.
    m->StartCoroutine(m->DownloadOVOData(true));
    ASSERT_TRUE(Settle(m));
    EXPECT_EQ(m->advertTextures.size(), textures);
    EXPECT_EQ(ReadyCount(m), 4);
    std::size_t imageGets = 0;
    auto seen = server->seen();
    // Starts at the number of requests seen before the second download, so earlier image fetches
    // are left out. The document itself may be requested again; only paths that begin with
    // /uploads/ count.
    for (std::size_t i = gets; i < seen.size(); ++i) imageGets += seen[i].path.find("/uploads/") == 0;
    EXPECT_EQ(imageGets, 0u);
}

TEST_F(OVOManagerTest, EveryServerFailureIsReportedAndChangesNothing) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* report;
    } cases[] = {
        {"http error", 500, "oops", "JSON download error! HTTP 500"},
        {"server says error", 200, "<b>There was an error</b>", "JSON download error! Serverside system error!"},
        {"empty", 200, "", "JSON download error! Empty JSON!"},
        {"invalid json", 200, "{\"slots\": [", "JSON data invalid!"},
        {"null document", 200, "null", "Temp advert data was null!"},
        {"no slots", 200, R"({"containers": []})", "Temp advert data has no slots!"},
        {"bad slot id", 200, R"({"slots": [{"slotid": "1ab", "adurl": "x", "imgurl": "y"}]})",
         "Failed to parse slot char from '1ab'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restart() leaves settings and preferences alone, so the host stays valid for each case.
        // It also means that a save made by an earlier case would still be found by the HasKey()
        // check below.
        Restart();
        logs.clear();
        server->Route("/ad/1.json", {c.status, c.body, "application/json"});
        OVO_Manager* m = AddManager();
        ASSERT_TRUE(Settle(m));
        EXPECT_TRUE(Logged(c.report));
        EXPECT_TRUE(m->advertData.empty());
        // A failed download must not write an entry, or the next run would load it as its cached
        // tree.
        EXPECT_FALSE(PlayerPrefs::HasKey("OVOAdvertData"));
    }
}

TEST_F(OVOManagerTest, TransportErrorKeepsTheCachedTree) {
    // Replaces the host set in SetUp() before the manager exists. No answer arrives at all here,
    // unlike the HTTP 500 case, and as nothing was cached before, the tree stays empty.
    ServeSettings("http://127.0.0.1:" + std::to_string(rc::testing::ClosedPort()));
    OVO_Manager* m = AddManager();
    ASSERT_TRUE(Settle(m));
    EXPECT_TRUE(Logged("JSON download error! "));
    EXPECT_TRUE(m->advertData.empty());
}

TEST_F(OVOManagerTest, ADeletedCacheFileShowsNothingThisRunAndIsFetchedNextRun) {
    ServeStandardDocument();
    OVO_Manager* m = AddManager();
    ASSERT_TRUE(Settle(m));
    // Only the pictures of slot 1 go; OVO_2a.png stays, so slot 2 serves as the control in the
    // offline run.
    for (const char* f : {"OVO_1a.png", "OVO_1b.png", "OVO_1c.png"}) std::filesystem::remove(dir / f);
    const std::size_t before = server->count("/uploads/adverts/a.png");

    Restart();
    // With the advert host unreachable the missing pictures cannot be fetched again, so this run
    // shows what the saved tree does on its own.
    ServeSettings("http://127.0.0.1:" + std::to_string(rc::testing::ClosedPort()));
    logs.clear();
    m = AddManager();
    ASSERT_TRUE(Settle(m));
    EXPECT_TRUE(Logged("Saved cached image was missing!"));
    EXPECT_FALSE(OVO_Manager::IsAdReady(0, 1, 0));
    EXPECT_TRUE(OVO_Manager::IsAdReady(0, 2, 0));

    Restart();
    ServeSettings(server->url(""));
    m = AddManager();
    ASSERT_TRUE(Settle(m));
    EXPECT_TRUE(OVO_Manager::IsAdReady(0, 1, 0));
    // The stamps in the document are still 10, so the one extra request is due to the missing file
    // and not to a newer advert.
    EXPECT_EQ(server->count("/uploads/adverts/a.png"), before + 1);
}

TEST_F(OVOManagerTest, AHostileSlotIdCannotWriteOutsideTheCache) {
    server->Route(
        "/ad/1.json",
        {200, json{{"slots", {Entry("../../1a", 1, "com.orvatune.a", "../../../x.png")}}}.dump(), "text/json"});
    // The dots in the address may be sent as written or collapsed to /x.png on the way, so the
    // picture is offered under both paths.
    server->Route("/uploads/adverts/../../../x.png", {200, Png(1), "image/png"});
    server->Route("/x.png", {200, Png(1), "image/png"});
    OVO_Manager* m = AddManager();
    ASSERT_TRUE(Settle(m));
    ASSERT_EQ(m->advertData.size(), 1u);
    const AdData& ad = m->advertData[0].slotInts[0].advert[0];
    EXPECT_EQ(ad.slotChar, u'a');
    int cacheFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        cacheFiles += e.path().filename().string().rfind("OVO_", 0) == 0;
    // The parent is the system's temporary directory. The test's own directory there begins with
    // "rc-services-", so it does not match the OVO_ prefix.
    for (const auto& e : std::filesystem::directory_iterator(dir.parent_path()))
        EXPECT_NE(e.path().filename().string().rfind("OVO_", 0), 0u) << e.path();
    // Zero files is accepted too: the test is about where a picture may be written, not about
    // whether this one arrives.
    EXPECT_LE(cacheFiles, 1);
    EXPECT_EQ(ovo::CacheFilePath(dir, ad.fileName).parent_path(), dir);
}

TEST_F(OVOManagerTest, InstalledGamesAreFilteredAndCountedOnce) {
    Settings::LoadJson(
        {{"packages", {{"installed", {"com.orvatune.A", "com.orvatune.b", "com.quillbeegames.c", "org.other.d"}}}},
         {"services", {{"analytics", {{"collector", server->url("/collect")}}}}}});
    OVO_Manager* m = AddManager();
    m->UpdateInstalledPackages();
    // Names are turned to lower case and org.other.d is dropped, as it belongs to neither of the
    // two package families.
    EXPECT_EQ(m->installedApps, (std::vector<std::string>{"com.orvatune.a", "com.orvatune.b", "com.quillbeegames.c"}));
    // The match ignores case and still holds with ".full" after the installed name.
    EXPECT_TRUE(m->IsPackageInstalled("COM.orvatune.b.full"));
    EXPECT_FALSE(m->IsPackageInstalled("com.orvatune.z"));
    m->UpdateInstalledPackages();
    EXPECT_TRUE(GameObject::Find("JarLoaderObj"));
    // The hits travel one HTTP request each, in any order and at the network's pace: wait for
    // both counts rather than for a number of requests.
    std::map<std::string, std::string> counts;
    // Rebuilds the map from the full request list on each call, with the category as key and the
    // action as value. A later hit of the same category replaces the earlier one, so a differing
    // repeat would show up in the final comparison.
    auto collect = [&] {
        counts.clear();
        for (const auto& s : server->seen())
            if (auto ec = s.params.find("ec");
                s.path == "/collect" && ec != s.params.end() && ec->second.find("games installed") != std::string::npos)
                counts[ec->second] = s.params.find("ea")->second;
        return counts.size() >= 2;
    };
    ASSERT_TRUE(FramesUntil(collect));
    // Ten more frames give a late hit from the second UpdateInstalledPackages() call time to
    // arrive before the last look.
    Frames(10);
    collect();
    EXPECT_EQ(counts, (std::map<std::string, std::string>{{"Total Orvatune games installed", "2"},
                                                          {"Total Quillbee games installed", "1"}}));
}

// Rotation over hand-made slots; no downloads.
class OVORotationTest : public rc::testing::ServicesFixture {};

// The defaults describe an ordinary advert: of another game, active and not installed. A case such
// as {"pa"} therefore needs only the package name.
struct Ad {
    const char* pkg;
    bool self = false, active = true, installed = false;
};

TEST_F(OVORotationTest, GetSlotCharWalksToTheNextUsableAdvert) {
    struct Case {
        const char* name;
        std::vector<Ad> ads;
        int lastSlotId;
        // Its length also sets how many offsets are asked for. In the first case the slot stands
        // on B, so offset 0 gives c, offset 1 wraps to a and offset 2 comes back to b.
        std::string expected;  // letters at offsets 0, 1, 2, ...; '-' for none
    } cases[] = {
        {"on B, none installed", {{"pa"}, {"pb"}, {"pc"}}, 1, "cab"},
        {"every game installed",
         {{"pa", false, true, true}, {"pb", false, true, true}, {"pc", false, true, true}},
         0,
         "c"},
        // Plain order, as far as the offset check lets it: no usable advert means none beyond offset 1.
        {"all self or inactive", {{"pa", true}, {"pb", false, false}, {"pc", true}}, 0, "bc-"},
        {"installed one skipped", {{"pa"}, {"pb", false, true, true}, {"pc"}}, 0, "ca"},
        {"same game twice", {{"p1"}, {"p1"}, {"p2"}}, 0, "bca-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        GameObject* go = GameObject::Create("OVOController");
        auto* m = go->AddComponent<OVO_Manager>();
        AdSlotData slot{1, {}, c.lastSlotId};
        char16_t letter = u'a';
        for (const auto& a : c.ads) {
            AdData d;
            d.slotChar = letter++;
            d.packageName = a.pkg;
            d.isSelf = a.self;
            d.isActive = a.active;
            d.isInstalled = a.installed;
            slot.advert.push_back(d);
        }
        // No frame is run after the component is added, so the hand-made tree is what
        // GetSlotChar() works on.
        m->advertData = {AdJsonFileData{{slot}}};
        std::string got;
        for (std::size_t off = 0; off < c.expected.size(); ++off) {
            // A result of 0 means that there is no advert at this offset and is written as '-'.
            // Other results are the advert's letter.
            const int code = m->GetSlotChar(0, 1, static_cast<int>(off));
            got += code ? char(code) : '-';
        }
        EXPECT_EQ(got, c.expected);
        go->SetActive(false);
    }
}

TEST_F(OVORotationTest, RefreshMovesTheSlotOnAndForcedRefreshTellsDisplays) {
    GameObject* go = GameObject::Create("OVOController");
    auto* m = go->AddComponent<OVO_Manager>();
    AdSlotData slot{1, {}, 0};
    for (char16_t l : {u'a', u'b', u'c'}) {
        AdData d;
        d.slotChar = l;
        d.packageName = std::string("p") + char(l);
        d.isActive = true;
        slot.advert.push_back(d);
    }
    m->advertData = {AdJsonFileData{{slot}}};
    int forced = 0;
    OVO_Manager::OnForceChangeWanted.Add([&] { ++forced; });
    OVO_Manager::RefreshBanners(0, 1, false);
    EXPECT_EQ(m->advertData[0].slotInts[0].lastSlotId, 1);  // A -> B
    // Offsets count from the advert after lastSlotId. With lastSlotId at 1 they give index 2, then
    // 0 after the wrap, then 1, which is the current advert itself.
    EXPECT_EQ(OVO_Manager::GetAdPackageName(0, 1, 0), "pc");
    EXPECT_EQ(OVO_Manager::GetAdPackageName(0, 1, 1), "pa");
    EXPECT_EQ(OVO_Manager::GetAdPackageName(0, 1, 2), "pb");
    EXPECT_EQ(forced, 0);
    OVO_Manager::RefreshBanners(0, 1, true);
    EXPECT_EQ(m->advertData[0].slotInts[0].lastSlotId, 2);
    EXPECT_EQ(forced, 1);
    // A blacklisted slot is not moved by a refresh, so lastSlotId stays at 2.
    m->blacklistedSlots = {1};
    OVO_Manager::RefreshBanners(0, 1, false);
    EXPECT_EQ(m->advertData[0].slotInts[0].lastSlotId, 2);
    // A slot that does not exist is left alone.
    OVO_Manager::RefreshBanners(0, 7, true);
    EXPECT_EQ(forced, 1);
    // The handler holds a reference to the local variable forced, and the event is static, so it
    // must be cleared before this function returns.
    OVO_Manager::OnForceChangeWanted.Clear();
}

}  // namespace
