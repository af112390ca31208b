/*
 * Tests the cross-promotion advert data from downloaded JSON to saved text, without network or
 * images. DocumentMerge parses a document, groups its entries into slots and carries rotation and
 * loaded images over from the old tree; the helpers for slot ids, package names, image extensions
 * and cache paths are also tested alone. The Merge struct supplies the callbacks and records their
 * use, and Loaded builds the old tree for later merges. The last tests encode and decode a tree
 * and check Base64 and the change to https.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/crosspromo/OVOData.h"

using namespace rc;
using namespace rc::ovo;
using nlohmann::json;

namespace {

// Builds one valid entry whose addresses suit the derived fields: the package lies between "id="
// and "&", and the image path contains "/uploads/adverts/", which ImageExtension needs. Both
// addresses are plain http so that the change to https can be observed.
json Entry(std::string slotid, int64_t updatetime, std::string pkg, bool active = true) {
    return {{"slotid", slotid},
            {"updatetime", updatetime},
            {"active", active},
            {"adurl", "http://play.example/store/apps/details?id=" + pkg + "&ref=ovo"},
            {"imgurl", "http://cdn.example/uploads/adverts/" + slotid + "-img.png?v=" + std::to_string(updatetime)}};
}

std::string Doc(const std::vector<json>& entries) {
    return json{{"slots", entries}, {"containers", json::array()}}.dump();
}

// Runs one merge the way a download does and keeps what it reported.
struct Merge {
    // The merge writes into this tree by reference, and Run does not clear it, so the tests use a
    // new Merge for each document.
    AdvertTree fresh;
    std::vector<std::string> errors;
    std::vector<int> randomCalls;
    std::vector<std::string> installed;
    bool marked = false;

    DocumentMerge::Result Run(const AdvertTree& old, const std::string& body, int file = 0) {
        MergeEnv env;
        env.bundleId = "com.orvatune.ridgecrawl";
        // Matches by substring: a package counts as installed if any listed name occurs within it.
        env.isInstalled = [this](const std::string& pkg) {
            for (auto& i : installed)
                if (pkg.find(i) != std::string::npos) return true;
            return false;
        };
        // Returns the upper bound instead of a random number, which makes the rotation predictable
        // and lets a test read the allowed range from lastSlotId.
        env.randomSlot = [this](int maxInclusive) {
            randomCalls.push_back(maxInclusive);
            return maxInclusive;
        };
        env.reportError = [this](const std::string& e) { errors.push_back(e); };
        DocumentMerge m(fresh, old, file, env);
        auto r = m.RunAll(body);
        // The flag is copied out because the DocumentMerge ends with this call.
        marked = m.markForFetch();
        return r;
    }
};

TEST(OVOSlotId, GrammarTakesDigitsAndOneLowercaseLetter) {
    // Characters other than digits and lowercase letters are passed over, so "../../1a" reads as
    // slot 1, letter a. An uppercase letter is passed over too, which leaves "1A" without a
    // letter. The number is judged first: "x" reports the missing int although its letter is fine,
    // and "99999999999a" fails because the number does not fit an int.
    struct Case {
        const char* id;
        int slot;
        char letter;
        const char* error;
    } cases[] = {
        {"1a", 1, 'a', ""},
        {"a1", 1, 'a', ""},
        {"1 a", 1, 'a', ""},
        {"12c", 12, 'c', ""},
        {"../../1a", 1, 'a', ""},
        {"1A", 0, 0, "Failed to parse slot char from '1A'"},
        {"1ab", 0, 0, "Failed to parse slot char from '1ab'"},
        {"1", 0, 0, "Failed to parse slot char from '1'"},
        {"x", 0, 0, "Failed to parse slot int from 'x'"},
        {"99999999999a", 0, 0, "Failed to parse slot int from '99999999999a'"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto id = ParseSlotId(c.id, error);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(error, c.error);
        // A result and an error text exclude each other.
        ASSERT_EQ(id.has_value(), std::string(c.error).empty());
        if (id) {
            EXPECT_EQ(id->slotInt, c.slot);
            EXPECT_EQ(id->slotChar, char16_t(c.letter));
        }
    }
}

TEST(OVODerivedFields, PackageNameAndCacheNameFromAddresses) {
    struct Case {
        // The name starts after "id=" and ends at the next "&" or "?"; if nothing is found the
        // result is an empty string, not an error.
        const char* url;
        const char* package;
    } packages[] = {
        {"https://play.example/store/apps/details?id=com.orvatune.game&hl=en", "com.orvatune.game"},
        {"market://details?id=com.quillbeegames.x?ref=1", "com.quillbeegames.x"},
        {"https://example/none", ""},
        {"https://example/?id=", ""},
    };
    for (const auto& c : packages) EXPECT_EQ(PackageNameFromAdUrl(c.url), c.package) << c.url;

    // Only addresses with "/uploads/adverts/" in them yield an extension, so "img/banner.png"
    // gives none despite its ending. A query or a stray quote after the extension is cut off.
    struct Ext {
        const char* url;
        const char* ext;
    } exts[] = {
        {"https://cdn/uploads/adverts/banner.png", ".png"},
        {"https://cdn/uploads/adverts/banner.jpeg?v=3", ".jpeg"},
        {"https://cdn.example.com/uploads/adverts/a/b.jpg\"", ".jpg"},
        {"https://cdn.example.com/img/banner.png", ""},
        {"https://cdn/uploads/adverts/noext", ""},
    };
    for (const auto& c : exts) EXPECT_EQ(ImageExtension(c.url), c.ext) << c.url;
}

TEST(OVOCache, FileNamesStayInsideTheCacheDirectory) {
    const std::filesystem::path dir = "/data/game";
    const char* hostile[] = {"../../1a.png", "..", "/etc/passwd", "1a/../../x", "a\\..\\b", "", ".hidden", "1a.png\n"};
    for (const char* name : hostile) {
        const auto path = CacheFilePath(dir, name);
        SCOPED_TRACE(name);
        // The parent can equal dir only if no separator from the name survived.
        EXPECT_EQ(path.parent_path(), dir);
        const std::string file = path.filename().string();
        // Because of the prefix even an empty name gives a usable file name. Searching backwards
        // from position 0 can only match at the start.
        EXPECT_EQ(file.rfind("OVO_", 0), 0u);
        EXPECT_EQ(file.find(".."), std::string::npos);
        EXPECT_EQ(file.find('/'), std::string::npos);
        // Checked separately, since a backslash is an ordinary character in a path on some
        // platforms and a separator on others.
        EXPECT_EQ(file.find('\\'), std::string::npos);
    }
    EXPECT_EQ(CacheFilePath(dir, "1a.png"), dir / "OVO_1a.png");
}

TEST(OVOMerge, FirstDocumentBuildsTheTreeAndRandomisesRotation) {
    Merge m;
    // The entries of slot 1 are not adjacent: 1a, 2a, 1c, 1b must become slot 1 with a, c, b and
    // slot 2 with a.
    ASSERT_EQ(m.Run({}, Doc({Entry("1a", 5, "com.orvatune.a"), Entry("2a", 5, "com.orvatune.d"),
                             Entry("1c", 5, "com.orvatune.c"), Entry("1b", 5, "com.orvatune.b")})),
              DocumentMerge::Result::Done);
    ASSERT_EQ(m.fresh.size(), 1u);
    const auto& slots = m.fresh[0].slotInts;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].slotInt, 1);
    ASSERT_EQ(slots[0].advert.size(), 3u);
    // Letters keep the order of first appearance, not alphabetical order.
    EXPECT_EQ(slots[0].advert[1].slotChar, u'c');
    const AdData& a = slots[0].advert[0];
    EXPECT_EQ(a.packageName, "com.orvatune.a");
    // The cache name is the slot id plus the extension taken from the image address, not the
    // image's own name "1a-img.png".
    EXPECT_EQ(a.fileName, "1a.png");
    EXPECT_EQ(a.newUpdateTime, 5);
    // -1 means that no image is in memory.
    EXPECT_EQ(a.adTextureId, -1);
    EXPECT_TRUE(a.isActive);
    EXPECT_TRUE(m.marked);
    // Slot 1 holds three adverts: 0..1; slot 2 one: 0..0.
    EXPECT_EQ(m.randomCalls, (std::vector<int>{1, 0}));
    // The stub answered with its bounds, 1 and 0, and those are stored as the rotation.
    EXPECT_EQ(slots[0].lastSlotId, 1);
    EXPECT_EQ(slots[1].lastSlotId, 0);
}

TEST(OVOMerge, SelfInactiveAndInstalledFlags) {
    Merge m;
    m.installed = {"com.orvatune.owned"};
    ASSERT_EQ(m.Run({}, Doc({Entry("1a", 1, "com.orvatune.ridgecrawl"), Entry("1b", 1, "com.orvatune.x", false),
                             Entry("1c", 1, "com.orvatune.owned")})),
              DocumentMerge::Result::Done);
    // Adverts that are the game itself, inactive or installed stay in the tree with a flag, so the
    // indices 0 to 2 still follow the document.
    const auto& ads = m.fresh[0].slotInts[0].advert;
    EXPECT_TRUE(ads[0].isSelf);
    EXPECT_FALSE(ads[1].isSelf);
    EXPECT_FALSE(ads[1].isActive);
    EXPECT_TRUE(ads[2].isInstalled);
    EXPECT_FALSE(ads[0].isInstalled);
}

// A tree as it stands after images were loaded: every advert has an image in memory.
AdvertTree Loaded(const std::string& body, int64_t stamp) {
    Merge first;
    first.Run({}, body);
    AdvertTree tree = first.fresh;
    // Ids run on across slots: for 1a, 1b, 2a they are 0, 1, 2, so a test can tell from the id
    // which old advert an image came from.
    int id = 0;
    for (auto& slot : tree[0].slotInts) {
        // The random stub would give 1 for a slot of three adverts, so a 2 after a merge proves
        // that the old rotation was kept.
        slot.lastSlotId = 2;
        for (auto& ad : slot.advert) {
            ad.isTextureReady = ad.isTextureFileCached = true;
            ad.adTextureId = id++;
            ad.lastUpdated = ad.newUpdateTime = stamp;
        }
    }
    return tree;
}

TEST(OVOMerge, UpdateTimeDecidesWhetherTheImageInMemoryStays) {
    const std::string body = Doc({Entry("1a", 5, "p.a"), Entry("1b", 5, "p.b"), Entry("1c", 5, "p.c")});
    // An image stays if its stored stamp is not 0 and not older than the new one: 9 against 6
    // keeps, 5 against 6 fetches. Stamp 0 is also what a decoded tree carries, so its images are
    // fetched again even when the document is unchanged.
    struct Case {
        const char* name;
        int64_t oldStamp;
        int64_t newStamp;
        bool kept;
    } cases[] = {
        {"equal stamp keeps", 5, 5, true},
        {"older stored stamp fetches", 5, 6, false},
        {"newer stored stamp keeps", 9, 6, true},
        {"stored stamp 0 always fetches", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdvertTree old = Loaded(body, c.oldStamp);
        Merge m;
        ASSERT_EQ(m.Run(old, Doc({Entry("1a", c.newStamp, "p.a"), Entry("1b", c.newStamp, "p.b"),
                                  Entry("1c", c.newStamp, "p.c")})),
                  DocumentMerge::Result::Done);
        // Advert b has image id 1 in the old tree, so a kept image shows as 1 and a dropped one as
        // -1.
        const AdData& ad = m.fresh[0].slotInts[0].advert[1];
        EXPECT_EQ(m.marked, !c.kept);
        EXPECT_EQ(ad.isTextureReady, c.kept);
        EXPECT_EQ(ad.adTextureId, c.kept ? 1 : -1);
        // The document's stamp is taken over even when it is lower than the stored one, as with 9
        // and 6.
        EXPECT_EQ(ad.newUpdateTime, c.newStamp);
        // Rotation is kept by position whatever the images do, and nothing is randomised.
        EXPECT_EQ(m.fresh[0].slotInts[0].lastSlotId, 2);
        EXPECT_TRUE(m.randomCalls.empty());
    }
}

TEST(OVOMerge, OldAndNewAreMatchedByPositionNotByName) {
    // Slot 2 first this time: its slot takes slot 1's old rotation and images by position.
    AdvertTree old = Loaded(Doc({Entry("1a", 5, "p.a"), Entry("1b", 5, "p.b"), Entry("2a", 5, "p.z")}), 5);
    // Differs from the 2 that Loaded sets, so the two old slots can be told apart below.
    old[0].slotInts[1].lastSlotId = 0;
    Merge m;
    // The new tree becomes slot 2 with a, then slot 1 with b and a. The old one was slot 1 with a
    // and b (ids 0 and 1), then slot 2 with a (id 2).
    ASSERT_EQ(m.Run(old, Doc({Entry("2a", 5, "p.z"), Entry("1b", 5, "p.b"), Entry("1a", 5, "p.a")})),
              DocumentMerge::Result::Done);
    const auto& slots = m.fresh[0].slotInts;
    EXPECT_EQ(slots[0].slotInt, 2);
    EXPECT_EQ(slots[0].lastSlotId, 2);  // slot 1's old position
    EXPECT_EQ(slots[1].lastSlotId, 0);  // slot 2's old position
    // The new slot 2 takes the image of old slot 1's first advert; new slot 1's "b" that of old slot 2.
    EXPECT_EQ(slots[0].advert[0].adTextureId, 0);
    EXPECT_EQ(slots[1].advert[0].slotChar, u'b');
    EXPECT_EQ(slots[1].advert[0].adTextureId, 2);
    // The old slot 2 had one advert; position 1 of it does not exist, so "a" is fetched.
    EXPECT_EQ(slots[1].advert[1].adTextureId, -1);
    // One advert without an old counterpart is enough to ask for a fetch.
    EXPECT_TRUE(m.marked);
}

TEST(OVOMerge, FailuresEndTheDownloadWithTheirReport) {
    // Text that does not parse, or is neither null nor an object, is invalid JSON data; an absent,
    // empty or wrongly typed "slots" counts as no slots. One bad slot id fails the whole document,
    // even after a good entry such as 1a.
    struct Case {
        std::string body;
        std::string error;  // prefix
    } cases[] = {
        {"{not json", "JSON data invalid!"},
        {"null", "Temp advert data was null!"},
        {"[1,2]", "JSON data invalid!"},
        {R"({"containers": []})", "Temp advert data has no slots!"},
        {R"({"slots": []})", "Temp advert data has no slots!"},
        {R"({"slots": {"a": 1}})", "Temp advert data has no slots!"},
        {Doc({Entry("1a", 1, "p.a"), Entry("1ab", 1, "p.b")}), "Failed to parse slot char from '1ab'"},
        {Doc({Entry("x", 1, "p.a")}), "Failed to parse slot int from 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Merge m;
        EXPECT_EQ(m.Run({}, c.body), DocumentMerge::Result::Failed);
        // Exactly one report: the merge stops at the first failure.
        ASSERT_EQ(m.errors.size(), 1u);
        EXPECT_EQ(m.errors[0].rfind(c.error, 0), 0u) << m.errors[0];
    }
}

TEST(OVOMerge, EntriesWithMissingFieldsAreSkipped) {
    json noImage = Entry("1b", 1, "p.b");
    noImage.erase("imgurl");
    json numericId = Entry("1c", 1, "p.c");
    // The key is present but holds a number instead of text, which is treated like a missing
    // field.
    numericId["slotid"] = 13;
    Merge m;
    ASSERT_EQ(m.Run({}, Doc({Entry("1a", 1, "p.a"), noImage, numericId, json("junk")})), DocumentMerge::Result::Done);
    ASSERT_EQ(m.fresh[0].slotInts.size(), 1u);
    EXPECT_EQ(m.fresh[0].slotInts[0].advert.size(), 1u);
    // Unlike a slot id that cannot be parsed, an incomplete entry is dropped silently and the rest
    // of the document is used.
    EXPECT_TRUE(m.errors.empty());
}

TEST(OVOSavedState, RoundTripDropsImagesInMemoryButKeepsTheCache) {
    AdvertTree tree = Loaded(Doc({Entry("1a", 5, "p.a"), Entry("1b", 7, "p.b"), Entry("2a", 5, "p.c")}), 5);
    // Set so that the check after decoding proves the flag is cleared and not merely false from
    // the start; a download does not outlive the run.
    tree[0].slotInts[0].advert[1].isDownloading = true;
    std::string error;
    const std::string text = EncodeOVOData(tree, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(text.empty());
    auto back = DecodeOVOData(text, error);
    ASSERT_TRUE(back.has_value()) << error;
    ASSERT_EQ(back->size(), 1u);
    ASSERT_EQ((*back)[0].slotInts.size(), 2u);
    EXPECT_EQ((*back)[0].slotInts[0].lastSlotId, 2);
    for (const auto& slot : (*back)[0].slotInts)
        for (const auto& ad : slot.advert) {
            EXPECT_FALSE(ad.isTextureReady);
            EXPECT_FALSE(ad.isDownloading);
            EXPECT_EQ(ad.adTextureId, -1);
            // Zero makes the next merge fetch the image whatever its update time, since the one in
            // memory is gone.
            EXPECT_EQ(ad.lastUpdated, 0);
            EXPECT_TRUE(ad.isTextureFileCached);
            EXPECT_EQ(ad.imgUrl.rfind("https://", 0), 0u);
            EXPECT_EQ(ad.adUrl.rfind("https://", 0), 0u);
        }
    // Loaded overwrote the 7 from the document with the common stamp 5.
    EXPECT_EQ((*back)[0].slotInts[0].advert[1].newUpdateTime, 5);
    EXPECT_EQ((*back)[0].slotInts[0].advert[1].packageName, "p.b");
}

TEST(OVOSavedState, ForeignTextIsRefusedWithItsReport) {
    // Wraps well-formed CBOR in valid Base64, so that only the shape of the data can be the reason
    // for refusal.
    const auto cbor = [](const json& j) {
        auto bytes = json::to_cbor(j);
        return Base64Encode(std::string(bytes.begin(), bytes.end()));
    };
    // The two reports mark two stages: "Corrupt OVO Data! " when the Base64 is wrong, as with
    // surplus or misplaced padding, and "Decode Fail! " when the bytes inside are not a tree, such
    // as an object at the top or a slot number given as text.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"not base64!", "Corrupt OVO Data! "},
        {"QUJD=", "Corrupt OVO Data! "},
        {"QU=D", "Corrupt OVO Data! "},
        {Base64Encode("plain text"), "Decode Fail! "},
        {cbor(json{{"slotInts", json::array()}}), "Decode Fail! "},
        {cbor(json::array({json{{"slotInts", json::array({json{{"slotInt", "one"}}})}}})), "Decode Fail! "},
    };
    for (const auto& c : cases) {
        std::string error;
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(DecodeOVOData(c.text, error).has_value());
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(OVOSavedState, Base64MatchesTheStandardAlphabetWithPadding) {
    // Lengths 0 to 4 cover each padding case. The bytes ff fe split into the values 63, 63 and 56,
    // giving "//4" and one "=", which also covers a character outside letters and digits.
    struct Case {
        const char* raw;
        const char* b64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.raw), c.b64);
        std::string out, error;
        ASSERT_TRUE(Base64Decode(c.b64, out, error)) << error;
        EXPECT_EQ(out, c.raw);
    }
}

TEST(OVOUrls, EveryPlainAddressBecomesSecure) {
    EXPECT_EQ(ConvertToSecureProtocol("http://a/x?u=http://b"), "https://a/x?u=https://b");
    EXPECT_EQ(ConvertToSecureProtocol("https://a"), "https://a");
    EXPECT_EQ(ConvertToSecureProtocol("market://details?id=x"), "market://details?id=x");
}

}  // namespace
