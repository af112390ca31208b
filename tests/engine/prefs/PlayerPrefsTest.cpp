/*
 * Checks the PlayerPrefs key-value store from the outside: typed values written with the setters
 * must come back bit for bit after a save, a close and a new open of the file. PlayerPrefs is one
 * process-wide table, so the tests lean on PrefsFixture to close it and give a fresh path before
 * they start. Most follow the same path: Open, change, Save, Reopen, then compare with what the
 * getters return. Others skip Open and work on the in-memory table alone, or skip Save to show
 * what is lost.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "AllocationCounter.h"
#include "PrefsFixture.h"

namespace rc::test {
namespace {

using Value = PlayerPrefs::Value;

// Same type and same bits (NaN and -0.0 included).
bool SameValue(const Value& a, const Value& b) {
    // Must come first: std::get<float>(b) below throws unless b holds the same alternative as a.
    if (a.index() != b.index()) return false;
    // Floats are compared as bits because == calls NaN unequal to itself and -0.0 equal to 0.0,
    // which would fail a correct NaN and let a lost sign through.
    if (const float* fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// The same n and seed give the same bytes, since the standard fixes the output of mt19937. A test
// can therefore build the expected value again instead of keeping it. Bytes range over 0 to 255,
// so NULs and invalid UTF-8 are to be expected in a long string.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

using PlayerPrefsStore = PrefsFixture;

// Covers the limits of int and float, a NaN with payload bits, and strings and keys with NULs,
// invalid UTF-8, quotes or no characters at all.
TEST_F(PlayerPrefsStore, EveryTypeRoundTripsExactlyAcrossCloseAndOpen) {
    using namespace std::string_literals;
    // The s suffix matters for entries with an embedded NUL: "a\0b\0"s is four bytes long, while
    // the plain literal converted to std::string would stop after the "a". Keys must stay
    // distinct, or the size check after reloading fails.
    const std::vector<std::pair<std::string, Value>> entries = {
        {"int.zero", 0},
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"int.neg", -1},
        {"float.tenth", 0.1f},
        {"float.negzero", -0.0f},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::bit_cast<float>(0x7FC01234u)},
        {"float.denorm", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"str.empty", ""s},
        {"str.plain", "Ridgecrawl"s},
        {"str.nul", "a\0b\0"s},
        {"str.binary", "\xFF\xFE\x80\xC0\x00z"s},
        {"str.base64blob", RandomBytes(600 * 1024, 7)},
        {""s, 42},
        {"key\0with nul"s, 1},
        {"\xFF\xFEkey"s, 2},
        {"'); DROP TABLE prefs; --"s, "still here"s},
        {"caf\xC3\xA9 ?1 %s"s, 3.5f},
    };
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    for (const auto& [key, value] : entries) {
        // A variant holds one alternative at a time, so one of these three ifs runs for an entry
        // and picks the setter of its type.
        if (const int* i = std::get_if<int>(&value)) PlayerPrefs::SetInt(key, *i);
        if (const float* f = std::get_if<float>(&value)) PlayerPrefs::SetFloat(key, *f);
        if (const std::string* s = std::get_if<std::string>(&value)) PlayerPrefs::SetString(key, *s);
    }
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();

    const auto all = PlayerPrefs::All();
    // Equal sizes, together with finding each key below, show that nothing was lost, merged or
    // added.
    ASSERT_EQ(all.size(), entries.size());
    // The strict comparison also rules out two equal neighbours, so a key cannot be listed twice.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].first, all[i].first) << "All() is sorted by key";
    for (const auto& [key, value] : entries) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == key; });
        // Prints the length rather than the key, which may be empty or hold unprintable bytes.
        ASSERT_NE(it, all.end()) << "missing key of " << key.size() << " bytes";
        EXPECT_TRUE(SameValue(it->second, value)) << "key " << key;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("int.min"), std::numeric_limits<int>::min());
    // Needs signbit because -0.0 == 0.0. The default is positive, so a missing key would fail here
    // too.
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("float.negzero", 1.0f)));
    EXPECT_EQ(PlayerPrefs::GetString("str.nul"), "a\0b\0"s);
    EXPECT_EQ(PlayerPrefs::GetString("str.base64blob"), RandomBytes(600 * 1024, 7));
    // SQL text in a key has to be handled as plain data, both when it is saved and when it is
    // looked up.
    EXPECT_EQ(PlayerPrefs::GetString("'); DROP TABLE prefs; --"), "still here");
    EXPECT_TRUE(warnings_.empty());
}

// Getters do not convert between types: a key that holds another type reads like a missing one and
// yields the caller's default.
TEST_F(PlayerPrefsStore, ReadingAnotherTypeGivesTheDefault) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("i", 5);
    PlayerPrefs::SetFloat("f", 2.5f);
    // A string that would parse as a number, so that GetInt returning -1 below shows that no
    // parsing takes place.
    PlayerPrefs::SetString("s", "7");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Both in the session that wrote them and after loading them back from the file.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 reads the values as they were set; the Reopen at the end of the loop body makes
        // pass 1 read what came from the file.
        SCOPED_TRACE(pass == 0 ? "in memory" : "reloaded");
        EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(PlayerPrefs::GetInt("missing", 9), 9);
        // The defaults differ from the stored values, so a getter that falls back to its default
        // cannot pass as a hit.
        EXPECT_EQ(PlayerPrefs::GetInt("i", -1), 5);
        EXPECT_EQ(PlayerPrefs::GetFloat("f", -1.0f), 2.5f);
        EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "7");
        EXPECT_TRUE(PlayerPrefs::HasKey("i") && PlayerPrefs::HasKey("f") && PlayerPrefs::HasKey("s"));
        Reopen();
    }
    // Setting another type replaces the entry.
    PlayerPrefs::SetString("i", "now text");
    // A key has one value of one type; the int 5 must not survive beside the new string, neither
    // here nor after reloading.
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
}

// Runs as one long sequence: each block starts from what the previous one left in the file.
TEST_F(PlayerPrefsStore, DeletionsPersistOnlyOnceSaved) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetInt("c", 3);
    ASSERT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::DeleteKey("b");
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetInt("c"), 3);

    // Unsaved DeleteAll is forgotten with the process.
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(PlayerPrefs::All().empty());
    Reopen();
    // The keys a and c are back, because the file still holds the state of the last Save.
    EXPECT_EQ(PlayerPrefs::All().size(), 2u);

    // DeleteAll followed by new writes leaves only the new writes.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("d", 4);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    // Both halves of the batch must reach the file: the removal of a and c, and the new d.
    ASSERT_EQ(PlayerPrefs::All().size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("d"), 4);

    // A key deleted and set again in one batch ends up set; one set then deleted ends up gone.
    PlayerPrefs::DeleteKey("d");
    PlayerPrefs::SetInt("d", 5);
    PlayerPrefs::SetInt("e", 6);
    PlayerPrefs::DeleteKey("e");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    // The last change to a key within a batch decides: d goes from deleted to 5, and e from 6 to
    // deleted.
    EXPECT_EQ(PlayerPrefs::GetInt("d"), 5);
    EXPECT_FALSE(PlayerPrefs::HasKey("e"));

    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_TRUE(PlayerPrefs::All().empty());
}

// One change of each kind is left unsaved: an overwrite, a deletion and a new key. Close must drop
// all three.
TEST_F(PlayerPrefsStore, UnsavedChangesAreNotPersisted) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("stars", 3);
    PlayerPrefs::SetString("car", "Car2");
    ASSERT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::SetInt("stars", 99);
    PlayerPrefs::DeleteKey("car");
    PlayerPrefs::SetFloat("fuel", 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 99) << "reads see writes before any save";
    PlayerPrefs::Close();  // no implicit save
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // Close also empties the table in memory, so values of one file cannot leak into the next one
    // opened.
    EXPECT_TRUE(PlayerPrefs::All().empty());

    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("car"), "Car2");
    EXPECT_FALSE(PlayerPrefs::HasKey("fuel"));
}

TEST_F(PlayerPrefsStore, MissingFileStartsEmptyAndCreatesFolders) {
    // SetUp creates the scratch folder but not the "data" folder inside it, so Open has to make
    // that folder itself.
    ASSERT_FALSE(fs::exists(file_.parent_path()));
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_TRUE(PlayerPrefs::All().empty());
    // The file exists right after Open, before any Save.
    EXPECT_TRUE(fs::exists(file_));
    // A first start without a file is a normal case and must not log a warning.
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlayerPrefsStore, WithoutOpenTheStoreLivesInMemory) {
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    PlayerPrefs::SetInt("a", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    // A failed Save reports false but leaves the values in memory, as the next read shows.
    EXPECT_FALSE(PlayerPrefs::Save()) << "nothing reached a file";
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    // Opening a file replaces the in-memory table with the file's content.
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

// JSON strings must be valid UTF-8, while prefs may hold arbitrary bytes, so the dump replaces
// what is invalid in both keys and values. No file is opened, since ToJson works on the table in
// memory.
TEST_F(PlayerPrefsStore, JsonDumpHoldsNumbersAndValidUtf8Strings) {
    using namespace std::string_literals;
    PlayerPrefs::SetInt("stars", 12);
    PlayerPrefs::SetFloat("fuel", 0.25f);
    PlayerPrefs::SetString("name", "caf\xC3\xA9");
    PlayerPrefs::SetString("blob", "a\xFF"s + "\0b"s);
    PlayerPrefs::SetInt("bad\xC0key", 1);
    const nlohmann::json j = PlayerPrefs::ToJson();
    EXPECT_EQ(j.at("stars"), 12);
    EXPECT_TRUE(j.at("stars").is_number_integer());
    // 0.25 is exact in float and double, so the comparison needs no tolerance.
    EXPECT_EQ(j.at("fuel").get<double>(), 0.25);
    EXPECT_EQ(j.at("name"), "caf\xC3\xA9");
    // The stray byte FF turns into EF BF BD, the UTF-8 form of the replacement character U+FFFD,
    // while the NUL and the "b" after it are kept.
    EXPECT_EQ(j.at("blob"), "a\xEF\xBF\xBD"s + "\0b"s);
    EXPECT_TRUE(j.contains("bad\xEF\xBF\xBDkey"));
    // nlohmann::json throws from dump() on invalid UTF-8 by default, so this fails if a bad byte
    // slips through.
    EXPECT_NO_THROW((void)j.dump());
}

// Guards lookups against building a temporary std::string from the key.
TEST_F(PlayerPrefsStore, ReadsDoNotAllocate) {
    const std::string key = "a key far longer than any small-string buffer";
    PlayerPrefs::SetInt(key, 1);
    PlayerPrefs::SetFloat(key + "f", 1.0f);
    PlayerPrefs::SetString(key + "s", "short");
    long sum = 0;
    // Taken after the setters, which may allocate; the difference below covers just the loop.
    const long before = AllocationCounter::Count();
    for (int i = 0; i < 100; ++i) {
        // Passes literals, not the std::string above: a getter that copied its key into a
        // std::string would have to allocate at this length, as would one that returned a long
        // string by value.
        sum += PlayerPrefs::GetInt("a key far longer than any small-string buffer");
        sum += static_cast<long>(PlayerPrefs::GetFloat("a key far longer than any small-string buffer" "f"));
        sum += static_cast<long>(PlayerPrefs::GetString("a key far longer than any small-string buffer" "s").size());
        sum += PlayerPrefs::HasKey("a key far longer than any small-string buffer, absent") ? 1 : 0;
    }
    EXPECT_EQ(AllocationCounter::Count() - before, 0);
    // Shows that the reads found their entries: 1 + 1 + 5 (the length of "short") + 0 for the
    // absent key is 7 a round, times 100.
    EXPECT_EQ(sum, 700);
}

}  // namespace
}  // namespace rc::test
