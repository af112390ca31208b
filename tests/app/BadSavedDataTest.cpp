// Whole headless runs over a damaged preferences file, settings file, saved advert state or advert
// image cache: the game starts, says so in one log line, and keeps whatever can be kept.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Settings.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/services/crosspromo/OVOData.h"
#include "packages/LocalServer.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Binary mode keeps each byte as it is on disk, which the exact comparison with the moved-aside
// store relies on. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, so a shorter text leaves nothing of a longer earlier one behind it.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test puts files on disk, runs the whole game over them, then compares the dump and the
// number of warnings with those of a healthy start. The log sink, the settings and the preferences
// are process-wide, so runs are kept apart by FreshProcess() before each and by TearDown() at the
// end.
class BadSavedData : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests do not work in the same directory.
        dir_ = fs::temp_directory_path() /
               ("rc-bad-data-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(data());
    }
    void TearDown() override {
        Log::SetSink({});
        Settings::Reset();
        // Closed before the directory goes, so no open database is left pointing at deleted files.
        PlayerPrefs::Close();
        fs::remove_all(dir_);
    }
    fs::path data() const { return dir_ / "data"; }
    fs::path store() const { return data() / "prefs.sqlite"; }

    // A store as the game leaves it, with a little progress in it.
    std::string RealStore() {
        // Writes through PlayerPrefs, so the layout is the game's own, then takes the file's bytes
        // and deletes it: the caller decides what goes back on disk. The M keys get i % 3 + 1, so
        // M1 is 2, M2 is 3, M3 is 1 and M20 is 3.
        EXPECT_TRUE(PlayerPrefs::Open(store()));
        PlayerPrefs::SetInt("stars", 7);
        PlayerPrefs::SetInt("car", 3);
        for (int i = 1; i <= 20; ++i) PlayerPrefs::SetInt("M" + std::to_string(i), i % 3 + 1);
        EXPECT_TRUE(PlayerPrefs::Save());
        // Closed before the read, so the bytes come from a store with no connection open on it.
        PlayerPrefs::Close();
        std::string bytes = ReadBytes(store());
        fs::remove(store());
        return bytes;
    }

    // Runs the game headless for a few frames; returns the dump and the warning lines logged.
    json Run(std::vector<std::string>& warnings, std::vector<std::string> extra = {}) {
        // Runs within a test share one process, so what the last one left is cleared before a new
        // Game is made.
        test::FreshProcess();
        const fs::path dump = dir_ / "state.json";
        // A dump left by the run before would hide a run that wrote none.
        fs::remove(dump);
        std::vector<std::string> args = {"--headless", "--frames", "3", "--data-dir", data().string(),
                                         "--dump-state", dump.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ParseResult parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.error, "");
        warnings.clear();
        // Levels are compared by their order in the enum: Warning and the values before it are
        // kept, later ones dropped. The sink holds a reference to the caller's vector, so it must
        // be taken off before that vector goes away.
        Log::SetSink([&warnings](LogLevel level, std::string_view line) {
            if (level <= LogLevel::Warning) warnings.emplace_back(line);
        });
        {
            // The block ends the Game while the sink is still in place, so warnings logged as it
            // shuts down count too.
            Game game(parsed.options);
            std::string error;
            EXPECT_TRUE(game.Init(error)) << error;
            EXPECT_EQ(game.Run(), 0);
        }
        Log::SetSink({});
        std::ifstream in(dump);
        // A missing dump gives null and an unparsable one a discarded value; neither is an object,
        // so an is_object() check catches both.
        return in ? json::parse(in, nullptr, false) : json();
    }

    // The warnings a healthy start logs, so a test can tell its own line from the usual ones.
    std::size_t BaselineWarnings() {
        std::vector<std::string> w;
        // Counted at run time, so the tests need no fixed number and just expect baseline + 1. The
        // data directory is emptied afterwards to keep what this run saved out of the next.
        Run(w);
        fs::remove_all(data());
        fs::create_directories(data());
        return w.size();
    }

    // The moved-aside store files, without the -wal/-shm companions SQLite may have left beside them.
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(data())) {
            const std::string name = e.path().filename().string();
            // Without this, a moved-aside store with a -wal file beside it would count as two, and
            // the tests expect exactly one.
            const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.rfind("prefs.sqlite.corrupt-", 0) == 0 && !companion) out.push_back(e.path());
        }
        return out;
    }

    fs::path dir_;
};

// One way to spoil a store: make gets the healthy bytes and returns a damaged copy, so a single
// real store serves all the cases.
struct Damage {
    const char* name;
    std::string (*make)(const std::string& real);
};

// The cases reach from files with no valid header (zeroed, random) to one where the first 100
// bytes, the length of SQLite's header, are intact and everything after them is noise.
const Damage kDamages[] = {
    {"truncated", [](const std::string& real) { return real.substr(0, real.size() / 2); }},
    {"header only", [](const std::string& real) { return real.substr(0, 100); }},
    {"zeroed", [](const std::string& real) { return std::string(real.size(), '\0'); }},
    {"random",
     [](const std::string& real) {
         // The fixed seed gives the same bytes on each run, so a failure can be repeated.
         std::mt19937 gen(11);
         std::string s(real.size(), '\0');
         for (char& c : s) c = static_cast<char>(gen() & 0xff);
         return s;
     }},
    {"pages scrambled after the header",
     [](const std::string& real) {
         std::string s = real;
         std::mt19937 gen(3);
         for (std::size_t i = 100; i < s.size(); ++i) s[i] = static_cast<char>(gen() & 0xff);
         return s;
     }},
};

TEST_F(BadSavedData, DamagedStoreIsMovedAsideWithOneLineAndTheGameStartsFresh) {
    const std::size_t baseline = BaselineWarnings();
    const std::string real = RealStore();
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // Each case needs an empty directory: the store moved aside by the case before would
        // otherwise make MovedAside() return two.
        fs::remove_all(data());
        fs::create_directories(data());
        const std::string bad = d.make(real);
        WriteBytes(store(), bad);

        std::vector<std::string> warnings;
        json s = Run(warnings);
        ASSERT_TRUE(s.is_object());
        // The real store held 7 stars, so 0 shows that its progress was not read in.
        EXPECT_EQ(s["config"]["STARS"], 0);
        EXPECT_FALSE(s["prefs"].contains("stars"));
        ASSERT_EQ(warnings.size(), baseline + 1);
        int mentions = 0;
        // Adds 1 for each warning with these words, so the one extra line must be the one about
        // the move.
        for (const std::string& w : warnings) mentions += w.find("moved aside") != std::string::npos;
        EXPECT_EQ(mentions, 1);

        // The player's bytes are kept exactly, beside a fresh store the game can save into.
        const std::vector<fs::path> aside = MovedAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), bad);
        // Opening the store once more tests the fresh file itself: had it been refused too, a
        // second file would have been moved aside.
        ASSERT_TRUE(PlayerPrefs::Open(store()));
        EXPECT_EQ(MovedAside().size(), 1u) << "the fresh store must open cleanly";
        PlayerPrefs::Close();
    }
}

TEST_F(BadSavedData, UnreadableRowsAreSkippedAndTheRestOfTheProgressKept) {
    const std::size_t baseline = BaselineWarnings();
    // RealStore() has removed its file by the time it returns, so the healthy bytes are written
    // back under the same name.
    WriteBytes(store(), RealStore());
    // A row of a kind this game does not know, as a later version might write.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().string().c_str(), &db), SQLITE_OK);
    // Raw SQL is used because the row has to be one that PlayerPrefs would not write itself.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES(CAST('future' AS BLOB), 9, 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the game opens the same file, so this connection cannot hold a lock on it.
    sqlite3_close(db);

    std::vector<std::string> warnings;
    json s = Run(warnings);
    EXPECT_EQ(s["config"]["STARS"], 7);
    EXPECT_EQ(s["config"]["CAR"], 3);
    // 20 % 3 + 1 = 3, as RealStore() saved it. With the stars and the car it shows that a bad row
    // costs only itself.
    EXPECT_EQ(s["prefs"]["M20"], 3);
    ASSERT_EQ(warnings.size(), baseline + 1);
    // A row that is skipped does not condemn the file: the store stays in use where it is.
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(BadSavedData, SettingsFileThatIsNotAJsonObjectLeavesTheDefaults) {
    const std::size_t baseline = BaselineWarnings();
    // The first two do not parse, while [1, 2] is valid JSON and is refused only for not being an
    // object.
    const char* files[] = {"services: {statsHost: x}", "{\"services\": ", "[1, 2]", "\xff\xfe\x00{}"};
    for (const char* text : files) {
        SCOPED_TRACE(text);
        const fs::path settings = dir_ / "settings.json";
        WriteBytes(settings, text);
        std::vector<std::string> warnings;
        json s = Run(warnings, {"--settings", settings.string()});
        ASSERT_TRUE(s.is_object());
        // Settings are process-wide, so they can still be read after the run's Game is gone.
        EXPECT_TRUE(Settings::All().empty());
        ASSERT_EQ(warnings.size(), baseline + 1);
        EXPECT_NE(warnings.back().find("settings.json"), std::string::npos) << warnings.back();
        fs::remove_all(data());
        fs::create_directories(data());
    }
}

// The saved advert state and the image cache, with the advert server down so that nothing is
// downloaded over what the run reads back.
class BadAdvertData : public BadSavedData {
protected:
    void SetUp() override {
        // The base class makes the directory that the settings file goes into, so it has to run
        // first.
        BadSavedData::SetUp();
        std::ofstream(settings())
            << json{{"services",
                     {{"crosspromo",
                       {{"host", "http://127.0.0.1:" + std::to_string(testing::ClosedPort())}, {"upgradeToHttps", false}}}}}}
                   .dump();
    }
    // Kept beside data() and not in it, so that emptying data() between runs leaves the file in
    // place.
    fs::path settings() const { return dir_ / "settings.json"; }
    std::vector<std::string> Args() const { return {"--settings", settings().string()}; }

    // A healthy start with this progress and, when given, this saved advert state.
    std::size_t Baseline(const std::string& advertData) {
        // Uses the same settings and progress as the test, so warnings caused by the unreachable
        // advert server are part of the count. Emptying the directory takes the store and any
        // cached images with it, and the caller has to write them again.
        StoreProgress(advertData);
        std::vector<std::string> w;
        Run(w, Args());
        fs::remove_all(data());
        fs::create_directories(data());
        return w.size();
    }
    // Returns void because gtest's ASSERT macros need it. An empty string stores no advert key at
    // all, which differs from a key holding bad text.
    void StoreProgress(const std::string& advertData) {
        ASSERT_TRUE(PlayerPrefs::Open(store()));
        PlayerPrefs::SetInt("stars", 7);
        if (!advertData.empty()) PlayerPrefs::SetString("OVOAdvertData", advertData);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }

    // Slot 1 of the first document with three cached adverts.
    static AdvertTree CachedTree() {
        AdvertTree tree(1);
        AdSlotData slot{1, {}, 0};
        for (char c : {'a', 'b', 'c'}) {
            AdData ad;
            ad.slotChar = static_cast<char16_t>(c);
            // Only the letter differs between the adverts: 'a' gives 1a.png, which the image test
            // puts on disk as OVO_1a.png.
            ad.fileName = std::string("1") + c + ".png";
            // Claims that the image is already on disk; the image test checks that the claim is
            // withdrawn for just the advert that failed to load.
            ad.isTextureFileCached = true;
            ad.isActive = true;
            ad.newUpdateTime = 10;
            ad.imgUrl = "http://127.0.0.1:1/uploads/adverts/" + ad.fileName;
            ad.adUrl = std::string("https://play.example/details?id=com.orvatune.") + c;
            ad.packageName = std::string("com.orvatune.") + c;
            slot.advert.push_back(std::move(ad));
        }
        tree[0].slotInts.push_back(std::move(slot));
        return tree;
    }
    static std::string Encode(const AdvertTree& tree) {
        std::string error;
        // The game's own encoder is used, so the text has the form its loader reads.
        std::string text = ovo::EncodeOVOData(tree, error, false);
        EXPECT_EQ(error, "");
        return text;
    }
    static std::string Png() {
        Texture2D t(4, 4);
        t.Fill(Color(0.5f, 0.5f, 0.5f, 1));
        const auto bytes = t.EncodeToPNG();
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(BadAdvertData, SavedAdvertStateThatIsNotOneOfOursIsDroppedWithOneLineAndProgressKept) {
    const std::size_t baseline = Baseline("");
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string cbor = "\x83\x01\x02\x03";  // a list of numbers, not of files
    // The texts fail at different depths: QUJD= has five characters where padded Base64 comes in
    // fours, while the next two are sound Base64 around the wrong contents.
    const Case cases[] = {
        {"not Base64", "this is not base64 at all!"},
        {"bad length", "QUJD="},
        {"Base64 of random bytes", ovo::Base64Encode("\x01\xff\x13\x37garbage")},
        {"Base64 of a CBOR list that is not a tree", ovo::Base64Encode(cbor)},
        {"Base64 of a tree cut short", Encode(CachedTree()).substr(0, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::create_directories(data());
        StoreProgress(c.text);
        std::vector<std::string> warnings;
        json s = Run(warnings, Args());
        ASSERT_TRUE(s.is_object());
        // The progress shares a store with the advert text, so 7 shows that the bad text did not
        // cost the rest.
        EXPECT_EQ(s["config"]["STARS"], 7);
        ASSERT_EQ(warnings.size(), baseline + 1);
        int mentions = 0;
        for (const std::string& w : warnings) mentions += w.find("OVOAdvertData") != std::string::npos;
        EXPECT_EQ(mentions, 1);
        // Nothing better came from the server: what was saved stays for a later version to judge.
        EXPECT_EQ(s["prefs"]["OVOAdvertData"], c.text);
    }
}

TEST_F(BadAdvertData, CachedImageThatIsNotAnImageIsMarkedForDownloadAndTheRestKept) {
    const AdvertTree tree = CachedTree();
    for (const char* f : {"OVO_1a.png", "OVO_1b.png", "OVO_1c.png"}) WriteBytes(data() / f, Png());
    // The good images must be on disk before this call for the baseline to be a healthy one. It
    // then deletes them with the rest of data(), so the store and the damaged files are written
    // after it.
    const std::size_t baseline = Baseline(Encode(tree));

    StoreProgress(Encode(tree));
    // Every file damaged: whichever advert the rotation loads first fails, and the loading of
    // that slot stops there until the next refresh.
    for (const char* f : {"OVO_1a.png", "OVO_1b.png", "OVO_1c.png"})
        WriteBytes(data() / f, "GIF89a but really just text");
    std::vector<std::string> warnings;
    json s = Run(warnings, Args());
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["config"]["STARS"], 7);
    // Three files are damaged but one line is added, because loading stops at the first failure.
    ASSERT_EQ(warnings.size(), baseline + 1);
    EXPECT_NE(warnings.back().find("OVO_1"), std::string::npos) << warnings.back();

    // The tree is kept; the damaged advert is no longer taken for cached, the others still are.
    std::string error;
    const auto saved = ovo::DecodeOVOData(s["prefs"]["OVOAdvertData"].get<std::string>(), error);
    ASSERT_TRUE(saved) << error;
    ASSERT_EQ(saved->size(), 1u);
    ASSERT_EQ((*saved)[0].slotInts.size(), 1u);
    const auto& ads = (*saved)[0].slotInts[0].advert;
    ASSERT_EQ(ads.size(), 3u);
    int cached = 0;
    // Adding the flags counts them: three were cached and one failed, which leaves 2. The rotation
    // picks which one fails, so the test does not name it.
    for (const AdData& ad : ads) cached += ad.isTextureFileCached;
    EXPECT_EQ(cached, 2);
}

}  // namespace
}  // namespace rc
