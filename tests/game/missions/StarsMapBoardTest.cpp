#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "CommitCutoff.h"
#include "MissionScene.h"
#include "game/missions/MapGui.h"
#include "game/missions/MissionText.h"
#include "game/missions/ToolBoard.h"

namespace rc::test {
namespace {

using BonusStars = MissionScene;

TEST_F(BonusStars, PickUpPaysOnceAndStaysTakenAfterARestart) {
    Config::STARS = 10;
    star->OnTriggerEnter(*carCollider);
    EXPECT_EQ(Config::STARS, 15);
    EXPECT_EQ(PlayerPrefs::GetInt("stars", 0), 15);
    EXPECT_EQ(PlayerPrefs::GetInt("star-7", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("findstars", 0), 1);
    EXPECT_FALSE(star->gameObject()->activeSelf());
    Frame();
    EXPECT_TRUE(HudShows("You found $5 000 ! (Bonus : 1 / 20)"));
    star->OnTriggerEnter(*carCollider);
    EXPECT_EQ(Config::STARS, 15) << "a star pays once";
    Run(4.1f);
    EXPECT_FALSE(HudShows("You found $5 000 ! (Bonus : 1 / 20)")) << "the banner goes after 4 s";

    // Only the player's car collects.
    GameObject* other = GameObject::Create("Traffic");
    auto* otherCollider = other->AddComponent<BoxCollider>();
    StarsOne* second = AddBonusStar(flow.mainStars, 8, Vector3{0, 0, 60});
    second->OnTriggerEnter(*otherCollider);
    EXPECT_TRUE(second->Available);

    // The next run reads the store again: the collected star stays hidden even when all are shown.
    rt.reset();
    rt = std::make_unique<Runtime>();
    rt->AddSystem(&gui);
    Build();
    EXPECT_FALSE(star->Available);
    flow.mainStars->GetComponent<StarsMain>()->ActiveAllStars(true);
    EXPECT_FALSE(star->gameObject()->activeSelf());
    EXPECT_EQ(flow.mainStars->GetComponent<StarsMain>()->findStars, 1);
}

// A crash after any number of the pick-up's commits: the star, the count and the money come
// back together or not at all, so the star can never pay twice or count unpaid.
TEST_F(BonusStars, PickUpSurvivesACrashWholeOrNotAtAll) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("rc_star_cut_" + std::to_string(::getpid()) + ".sqlite");
    for (int allowed = 0; allowed <= 3; ++allowed) {
        SCOPED_TRACE("commits let through: " + std::to_string(allowed));
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::SetInt("stars", 10);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
        {
            CommitCutoff cut(allowed);
            ASSERT_TRUE(PlayerPrefs::Open(file));
            Config::STARS = 10;
            star->Available = true;
            flow.mainStars->GetComponent<StarsMain>()->findStars = 0;
            star->OnTriggerEnter(*carCollider);
            EXPECT_EQ(Config::STARS, 15);
            PlayerPrefs::Close();
        }
        ASSERT_TRUE(PlayerPrefs::Open(file));
        const bool taken = PlayerPrefs::GetInt("star-7", 0) == 1;
        EXPECT_EQ(PlayerPrefs::GetInt("findstars", 0), taken ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::GetInt("stars", 0), taken ? 15 : 10);
        EXPECT_EQ(taken, allowed > 0);
        PlayerPrefs::Close();
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

TEST_F(BonusStars, ShownNearTheCarOnlyInFreeRoamRefreshes) {
    Config::ObjectDistance = 100;
    PlaceCar(Vector3{0, 0, 200});
    Config::refreshObjectQuality = true;
    Config::MissionStep = Config::mstepInGame;
    Frame();
    EXPECT_TRUE(star->gameObject()->activeSelf()) << "the distance pass waits while a mission runs";
    Config::MissionStep = Config::mstepNone;
    Frame();
    EXPECT_FALSE(star->gameObject()->activeSelf());
    PlaceCar(Vector3{0, 0, 100});
    Config::refreshObjectQuality = false;
    Frame();
    EXPECT_FALSE(star->gameObject()->activeSelf()) << "only refresh frames move stars";
    Config::refreshObjectQuality = true;
    Frame();
    EXPECT_TRUE(star->gameObject()->activeSelf());
}

using Minimap = MissionScene;

// The last pass's drawing of `texture`.
const GUICommand* Drawn(const TexturePtr& texture) {
    for (const GUICommand& c : GUI::LastFrame().commands())
        if (c.texture == texture) return &c;
    return nullptr;
}

// The picture covers the 3400-unit square turned half a turn; both views read a world point off it
// at the same place, wherever in the world the car is.
TEST_F(Minimap, BothViewsPlaceAWorldPointWhereThePictureShowsIt) {
    auto* map = flow.mapButton->GetComponent<MapGui>();
    struct Case {
        float x, z, u, v;
    };
    const Case cases[] = {{0, 0, 0.5f, 0.5f},
                          {-1113, -1456, 0.5f + 1113.0f / 3400, 0.5f + 1456.0f / 3400},  // the default pose
                          {850, -900, 0.25f, 0.5f + 900.0f / 3400},
                          {-1700, 1700, 1, 0}};
    for (const Case& c : cases) {
        const Vector2 uv = MapGui::MapUV(c.x, c.z);
        EXPECT_NEAR(uv.x, c.u, 1e-5f) << c.x << "," << c.z;
        EXPECT_NEAR(uv.y, c.v, 1e-5f) << c.x << "," << c.z;
    }
    for (const Case& c : cases) {
        PlaceCar(Vector3{c.x, 0, c.z});
        Frame();
        // The corner view: its window into the picture is centred on the car.
        const GUICommand* mini = Drawn(map->txtMap);
        ASSERT_NE(mini, nullptr);
        ASSERT_EQ(mini->kind, GUICommandKind::TextureUV);
        const float x = car->transform().position().x, z = car->transform().position().z;
        EXPECT_NEAR(mini->uv.x + mini->uv.width / 2, 0.5f - x / 3400, 1e-4f) << c.x << "," << c.z;
        EXPECT_NEAR(mini->uv.y + mini->uv.height / 2, 0.5f - z / 3400, 1e-4f) << c.x << "," << c.z;
        EXPECT_NEAR(mini->uv.width, map->ZoomMiniMap, 1e-6f);
    }
    map->wholemapShow();
    Run(0.2f);
    ASSERT_EQ(map->Step, MapGui::stepWhole);
    for (const Case& c : cases) {
        PlaceCar(Vector3{c.x, 0, c.z});
        Frame();
        // The whole map: the picture fills the map's square, the arrow's centre at the point's pixel.
        const GUICommand* picture = Drawn(map->txtMap);
        const GUICommand* arrow = Drawn(map->txtPlayer);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(arrow, nullptr);
        const Rect& r = picture->rect;
        const float x = car->transform().position().x, z = car->transform().position().z;
        EXPECT_NEAR(arrow->rect.x + arrow->rect.width / 2, r.x + (0.5f - x / 3400) * r.width, 1e-2f)
            << c.x << "," << c.z;
        EXPECT_NEAR(arrow->rect.y + arrow->rect.height / 2, r.y + (0.5f + z / 3400) * r.height, 1e-2f)
            << c.x << "," << c.z;
    }
    // Marker 1 at x = 100 (no crowding offset): its icon is centred on its own pixel too.
    const Vector2 icon = map->MarkerIcon(1, 100, 0);
    EXPECT_NEAR(icon.x + map->wWholeLevel / 2, map->rectMap.x + (0.5f - 100.0f / 3400) * map->wWholeMap, 1e-2f);
    EXPECT_NEAR(icon.y + map->wWholeLevel / 2, map->rectMap.y + 0.5f * map->wWholeMap, 1e-2f);
}

TEST_F(Minimap, GrowsToTheWholeMapWithMarkersAndShrinksBack) {
    auto* map = flow.mapButton->GetComponent<MapGui>();
    EXPECT_FLOAT_EQ(map->wMiniMap, 110);
    EXPECT_FLOAT_EQ(map->wWholeMap, 363);
    EXPECT_EQ(map->rectMap, (Rect{690, 0, 110, 110}));
    map->wholemapShow();
    Run(0.05f);
    EXPECT_EQ(map->Step, MapGui::stepGrowing);
    Run(0.1f);
    EXPECT_EQ(map->Step, MapGui::stepWhole);
    EXPECT_EQ(map->rectMap, (Rect{800 - 363, 0, 363, 363}));
    Frame();
    // Three markers, each with its number.
    int numbers = 0;
    for (const auto& c : GUI::ToJson())
        if (c["style"] == "GameLabelMission") ++numbers;
    EXPECT_EQ(numbers, 3);

    // Marker offsets keep crowded icons apart.
    const Vector2 plain = map->MarkerIcon(1, 0, 0), five = map->MarkerIcon(5, 0, 0), eight = map->MarkerIcon(8, 0, 0);
    EXPECT_NEAR(five.x - plain.x, 0.3f * map->wWholeLevel, 1e-3);
    EXPECT_NEAR(five.y - plain.y, 0.2f * map->wWholeLevel, 1e-3);
    EXPECT_NEAR(eight.x - plain.x, 0.3f * map->wWholeLevel, 1e-3);
    EXPECT_FLOAT_EQ(eight.y, plain.y);

    map->wholemapHide();
    Run(0.2f);
    EXPECT_EQ(map->Step, MapGui::stepMini);
    EXPECT_FLOAT_EQ(map->currentW, 110);
}

TEST_F(Minimap, NothingDrawnDuringAMission) {
    auto* map = flow.mapButton->GetComponent<MapGui>();
    StartMission1();
    EXPECT_FALSE(map->isActive);
    map->wholemapShow();
    EXPECT_EQ(map->Step, MapGui::stepMini);
    manager->onClickAbortMission();
    manager->ClearMission();
    EXPECT_TRUE(map->isActive);
}

// A map that wakes after a mission has switched the minimap off (the autopilot can start one in the
// world's first frames) stays off until the mission is cleared; one that wakes in free roam shows.
TEST_F(Minimap, WakingDuringAMissionKeepsItOff) {
    for (const int step : {Config::mstepInGame, Config::mstepEnd, Config::mstepNone}) {
        Config::MissionStep = step;
        GameObject* late = GameObject::Create("LateMap");
        auto* map = late->AddComponent<MapGui>();
        map->txtMap = flow.mapButton->GetComponent<MapGui>()->txtMap;
        Frame();
        EXPECT_EQ(map->isActive, step == Config::mstepNone) << "mission step " << step;
        Destroy(late);
        Frame();
    }
}

// The HUD's numbers: fixed decimals, and no minus sign on a value that shows as zero.
TEST(HudNumbers, FixedDecimalsWithoutANegativeZero) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    } cases[] = {{-0.3f, 0, "0"}, {-0.04f, 1, "0.0"}, {-0.6f, 0, "-1"}, {2.34f, 1, "2.3"}, {0, 0, "0"}, {-12.5f, 1, "-12.5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
        std::string appended = "v=";
        AppendFixed(appended, c.value, c.decimals);
        EXPECT_EQ(appended, std::string("v=") + c.text);
    }
}

// The HUD's speed label is printed again only when its text changes; it still shows exactly what
// printing the value afresh would, through the halves where rounding flips (to even, as printf),
// across zero, and when the decimals change under it.
TEST(HudNumbers, CachedLabelFollowsTheValue) {
    FixedTextCache label(" km/h");
    auto expect = [&](float value, int decimals) {
        EXPECT_EQ(label.Text(value, decimals), FixedText(value, decimals) + " km/h") << value << " at " << decimals;
    };
    for (const int decimals : {0, 1, 2}) {
        for (int i = -40; i <= 40; ++i) {
            // Eighths and their neighbours either side: 0.5 goes to 0, 1.5 to 2, 0.25 to 0.2 ...
            const float v = static_cast<float>(i) / 8;
            for (const float w : {std::nextafter(v, -INFINITY), v, std::nextafter(v, INFINITY)}) expect(w, decimals);
        }
        for (int i = 40; i >= -40; --i) expect(static_cast<float>(i) / 8, decimals);
    }
    for (const float v : {0.4f, 0.6f, 0.6f, -0.4f, 0.0f, -0.0f, 99.5f, 100.5f, 1e30f}) expect(v, 0);
    expect(1.25f, 0);
    expect(1.25f, 1);
    expect(1.25f, 0);
    expect(INFINITY, 0);
    expect(-INFINITY, 0);
    expect(NAN, 0);
    expect(2, 0);
}

using Dashboard = MissionScene;

TEST_F(Dashboard, TwentyUnitsASecondEmptyTheTankInAbout250Seconds) {
    auto* board = flow.toolBoard->GetComponent<ToolBoard>();
    EXPECT_EQ(board->FillFuelCL, 1);
    Config::Step = Config::stepInGame;
    car->transform().setRotation(Quaternion::identity());
    body->setVelocity(Vector3{0, 0, -20});  // reversing burns fuel too
    Run(245);
    EXPECT_EQ(Config::Step, Config::stepInGame);
    EXPECT_NEAR(Config::DistanceKM, 14.7, 0.05);
    Run(10);
    EXPECT_EQ(Config::Step, Config::stepRefuel) << "the empty tank opens the refuel screen";
    EXPECT_EQ(board->FillFuelCL, 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("fuel", 0), 1);
    EXPECT_NEAR(Config::DistanceKM, 15, 0.05);
}

TEST_F(Dashboard, SpeedShownAlwaysFuelAndOdometerOnlyInFreeRoam) {
    auto* board = flow.toolBoard->GetComponent<ToolBoard>();
    car->transform().setRotation(Quaternion::identity());
    body->setVelocity(Vector3{0, 0, 25});
    Config::DistanceKM = 3.25f;
    Frame();
    EXPECT_TRUE(HudShows("100 km/h"));
    EXPECT_TRUE(HudShows("3.2 km") || HudShows("3.3 km"));
    Config::MissionStep = Config::mstepInGame;
    Config::Step = Config::stepInGame;
    const float fuel = board->FillFuelCL;
    Run(1);
    EXPECT_TRUE(HudShows("100 km/h"));
    EXPECT_FALSE(HudShows("3.2 km") || HudShows("3.3 km"));
    EXPECT_EQ(board->FillFuelCL, fuel) << "missions freeze the fuel";
    EXPECT_EQ(Config::DistanceKM, 3.25f);
}

TEST(DashboardStart, AnEmptyStoredTankStartsFull) {
    ResetGame();
    PlayerPrefs::SetFloat("fuel", 0);
    Runtime rt;
    auto* board = GameObject::Create("ToolBoard")->AddComponent<ToolBoard>();
    EXPECT_EQ(board->FillFuelCL, 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("fuel", 0), 1);
    ResetGame();
}

}  // namespace
}  // namespace rc::test

#include "game/missions/Gyrophare.h"
#include "game/missions/RotationWheel.h"

namespace rc::test {
namespace {

TEST(PoliceBeacons, ColoursPulseInTurnWhileOn) {
    ResetGame();
    Runtime rt;
    GameObject* car = GameObject::Create("Police");
    auto* gyro = car->AddComponent<Gyrophare>();
    gyro->red = GameObject::Create("Red", car)->AddComponent<Flare>();
    gyro->white = GameObject::Create("White", car)->AddComponent<Flare>();
    gyro->blue = GameObject::Create("Blue", car)->AddComponent<Flare>();
    auto* manage = car->AddComponent<GyroManage>();
    manage->gyro1 = gyro;
    rt.Frame(kFrame);
    EXPECT_FALSE(gyro->red->enabled());
    EXPECT_TRUE(manage->SetGyro());
    EXPECT_TRUE(gyro->red->enabled());
    // A quarter turn of the phase: red at its peak, white half way, blue dark.
    gyro->time_ = 1.5707964f - kFrame * 15;
    rt.Frame(kFrame);
    EXPECT_NEAR(gyro->red->brightness, 6, 1e-3);
    EXPECT_NEAR(gyro->white->brightness, 3, 1e-3);
    EXPECT_NEAR(gyro->blue->brightness, 0, 1e-3);
    EXPECT_FALSE(manage->SetGyro());
    EXPECT_FALSE(gyro->blue->enabled());
    const float frozen = gyro->time_;
    rt.Frame(kFrame);
    EXPECT_EQ(gyro->time_, frozen) << "beacons off do not pulse";
}

TEST(SpinningParts, TurnAtTheirSpeedAboutTheirAxis) {
    ResetGame();
    Runtime rt;
    auto* wheel = GameObject::Create("Wheel")->AddComponent<RotationWheel>();
    wheel->direction = Vector3{0, 1, 0};
    wheel->speed = 90;
    for (int i = 0; i < 30; ++i) rt.Frame(kFrame);
    EXPECT_NEAR(wheel->transform()->eulerAngles().y, 90, 0.5);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

TEST_F(Minimap, ReferencePictureMarksEveryMarkerWithARedCross) {
    const auto dir = std::filesystem::temp_directory_path() / ("rc_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    Application::persistentDataPath = dir / "data";
    rt->BeginBatch();
    auto* gen = GameObject::Create("Generator")->AddComponent<GenerateMap>();
    rt->EndBatch();
    const std::filesystem::path file = gen->Generate();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "Minimap.png"));
    // Marker 1 at x = 100: pixel 256 + round(100 * 512 / 3400) = 271 on the centre row.
    const Color red{1, 0, 0, 1};
    EXPECT_EQ(gen->myMiniMap->GetPixel(271, 256), red);
    EXPECT_EQ(gen->myMiniMap->GetPixel(272, 256), red);
    EXPECT_EQ(gen->myMiniMap->GetPixel(271, 257), red);
    EXPECT_EQ(gen->myMiniMap->GetPixel(273, 256).a, 0) << "a cross is five pixels";
    Texture2D back;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(back.LoadImage(bytes));
    EXPECT_EQ(back.width(), 512);
    std::filesystem::remove_all(dir);
    Application::persistentDataPath.clear();
}

}  // namespace
}  // namespace rc::test
