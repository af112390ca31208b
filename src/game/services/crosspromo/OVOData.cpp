/*
 * Parses, merges, stores and restores the tree of cross-promotion adverts, which nests files,
 * numbered slots and lettered adverts. DocumentMerge takes a server document through Begin and
 * then one entry per Step, writing into the new tree and comparing with the old one by position to
 * decide whether an image must be fetched or its state carried over. Small helpers derive package
 * names, image extensions and cache file names from the entries. For saving, EncodeOVOData turns a
 * tree into JSON, CBOR and then Base64, and DecodeOVOData reverses that. Failures come back as an
 * error text with an empty result, or as Result::Failed.
 */
#include "game/services/crosspromo/OVOData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace rc::ovo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
// The letter class of the server's extension pattern: 'A' to 'z', brackets and carets included.
bool InUpperToLowerRange(char c) { return c >= 'A' && c <= 'z'; }

// Bounds-checked lookup that gives null for a file or slot outside the tree. The negative test
// comes first because the cast would turn -1 into a huge index.
const AdSlotData* SlotAt(const AdvertTree& tree, int f, std::size_t s) {
    if (f < 0 || static_cast<std::size_t>(f) >= tree.size()) return nullptr;
    const auto& slots = tree[static_cast<std::size_t>(f)].slotInts;
    return s < slots.size() ? &slots[s] : nullptr;
}

}  // namespace

// Gathers digits and lowercase letters wherever they stand and ignores other characters, so "12a"
// and "a-12" both give slot 12, letter 'a'. Exactly one lowercase letter is required: "12" and
// "12ab" fail. A number too large for int fails too, through the error code of from_chars.
std::optional<SlotId> ParseSlotId(std::string_view slotid, std::string& error) {
    std::string digits, letters;
    for (char c : slotid) {
        if (IsDigit(c)) digits += c;
        if (IsLower(c)) letters += c;
    }
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        error = "Failed to parse slot int from '" + std::string(slotid) + "'";
        return std::nullopt;
    }
    if (letters.size() != 1) {
        error = "Failed to parse slot char from '" + std::string(slotid) + "'";
        return std::nullopt;
    }
    return SlotId{n, static_cast<char16_t>(letters[0])};
}

// Returns the text after the first "id=" up to the next '&', '?' or newline, or to the end:
// "details?id=com.a.b&hl=en" gives "com.a.b". Without "id=" the result is empty.
std::string PackageNameFromAdUrl(std::string_view adurl) {
    const std::size_t at = adurl.find("id=");
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + 3;
    const std::size_t to = adurl.find_first_of("&?\n", from);
    return std::string(adurl.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

// Finds the extension, dot included, after the uploads marker, by hand-written matching of a
// pattern. Dots before the marker are ignored, and a dot that yields no match passes the search on
// to the next one. No marker or no match gives an empty string.
std::string ImageExtension(std::string_view imgurl) {
    static constexpr std::string_view kMarker = "/uploads/adverts/";
    const std::size_t marker = imgurl.find(kMarker);
    if (marker == std::string_view::npos) return {};
    const auto excluded = [](char c) { return c == '(' || c == '?' || c == '|' || c == '"'; };
    for (std::size_t p = imgurl.find('.', marker + kMarker.size()); p != std::string_view::npos;
         p = imgurl.find('.', p + 1)) {
        // A newline between the marker and the dot breaks the look-behind.
        if (imgurl.substr(marker, p - marker).find('\n') != std::string_view::npos) return {};
        std::size_t letters = 0;
        while (p + 1 + letters < imgurl.size() && InUpperToLowerRange(imgurl[p + 1 + letters])) ++letters;
        // Greedy letters, then one more character outside the excluded set, backtracking as needed.
        for (std::size_t k = letters + 1; k-- > 0;) {
            // k counts the letters kept before the final character. For ".png?v=1" there are 3
            // letters: k = 3 lands on the excluded '?', then k = 2 lands on 'g', and k + 2 = 4
            // characters give ".png".
            const std::size_t last = p + 1 + k;
            if (last < imgurl.size() && !excluded(imgurl[last])) return std::string(imgurl.substr(p, k + 2));
        }
    }
    return {};
}

// Reduces any text to a plain file name: at most 96 input characters are used, and those outside
// ASCII letters, digits, '-', '_' and '.' become '_'. For example "a/b..c" gives "a_b._c".
std::string SafeCacheName(std::string_view fileName) {
    static constexpr std::size_t kMaxLength = 96;
    std::string out;
    out.reserve(fileName.size());
    for (char c : fileName.substr(0, kMaxLength)) {
        const bool plain = IsDigit(c) || IsLower(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
        // Two dots in a row would spell a parent directory.
        if (c == '.' && !out.empty() && out.back() == '.') c = '_';
        out += plain ? c : '_';
    }
    // Avoids an empty name and a leading dot. The added '_' can bring the length to 97.
    if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
    return out;
}

// SafeCacheName leaves no path separators, so the file lands directly in dataDir whatever name the
// caller passes.
std::filesystem::path CacheFilePath(const std::filesystem::path& dataDir, std::string_view fileName) {
    return dataDir / ("OVO_" + SafeCacheName(fileName));
}

// Rewrites every occurrence, including an address nested in a query. The search resumes 8
// characters on, the length of the replacement, so the new text is not scanned again.
std::string ConvertToSecureProtocol(std::string inputURL) {
    static constexpr std::string_view kPlain = "http://";
    for (std::size_t at = inputURL.find(kPlain); at != std::string::npos; at = inputURL.find(kPlain, at + 8))
        inputURL.replace(at, kPlain.size(), "https://");
    return inputURL;
}

// Leaves the input untouched; in the copy, just the image and advert addresses change.
AdvertTree DeepCopyAsJsonFileData(const AdvertTree& input) {
    AdvertTree copy = input;
    for (auto& file : copy)
        for (auto& slot : file.slotInts)
            for (auto& ad : slot.advert) {
                ad.imgUrl = ConvertToSecureProtocol(std::move(ad.imgUrl));
                ad.adUrl = ConvertToSecureProtocol(std::move(ad.adUrl));
            }
    return copy;
}

// ---- Base64 ---------------------------------------------------------------------------------

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Packs three bytes into 24 bits and emits four 6-bit indexes, so "Man" gives "TWFu". The casts
// through uint8_t keep bytes of 0x80 and above from sign-extending into the neighbouring bits.
std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    // One or two bytes left over are padded to a full group: "M" gives "TQ==" and "Ma" gives
    // "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict decoder: whitespace, a length off a multiple of 4 and misplaced padding all fail. Empty
// text succeeds with empty output. When a bad character is met, out may already hold the bytes of
// earlier groups, so callers must check the result before using it.
bool Base64Decode(std::string_view text, std::string& out, std::string& error) {
    out.clear();
    if (text.size() % 4 != 0) {
        error = "The input is not a valid Base-64 string: its length is not a multiple of 4.";
        return false;
    }
    std::array<int, 256> value{};
    value.fill(-1);
    for (std::size_t k = 0; k < kAlphabet.size(); ++k) value[uint8_t(kAlphabet[k])] = int(k);
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts just in the last two places of the last group. Elsewhere '=' falls
            // through to the table, where it has no value and is refused.
            if (c == '=' && lastGroup && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const int d = value[uint8_t(c)];
            // The pad test refuses a character after padding, as in "TQ=A".
            if (d < 0 || pad > 0) {
                error = "The input is not a valid Base-64 string: bad character at " + std::to_string(i + k) + ".";
                return false;
            }
            v = (v << 6) | uint32_t(d);
        }
        // Each '=' takes one byte off the output: "TQ==" has two, so it yields the single byte
        // 'M'.
        out += char((v >> 16) & 0xFF);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return true;
}

// ---- Saved state ----------------------------------------------------------------------------

namespace {

// The keys here must match those read in FromJson, which demands every one of them. slotChar is
// written as a number, not as text.
nlohmann::json ToJson(const AdvertTree& tree) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : tree) {
        nlohmann::json slots = nlohmann::json::array();
        for (const auto& slot : file.slotInts) {
            nlohmann::json ads = nlohmann::json::array();
            for (const auto& ad : slot.advert)
                ads.push_back({{"slotChar", uint16_t(ad.slotChar)},
                               {"fileName", ad.fileName},
                               {"isTextureFileCached", ad.isTextureFileCached},
                               {"isTextureReady", ad.isTextureReady},
                               {"isInstalled", ad.isInstalled},
                               {"isSelf", ad.isSelf},
                               {"isActive", ad.isActive},
                               {"isDownloading", ad.isDownloading},
                               {"lastUpdated", ad.lastUpdated},
                               {"newUpdateTime", ad.newUpdateTime},
                               {"imgUrl", ad.imgUrl},
                               {"adUrl", ad.adUrl},
                               {"packageName", ad.packageName},
                               {"adTextureId", ad.adTextureId}});
            slots.push_back({{"slotInt", slot.slotInt}, {"advert", std::move(ads)}, {"lastSlotId", slot.lastSlotId}});
        }
        files.push_back({{"slotInts", std::move(slots)}});
    }
    return files;
}

// Throws nlohmann's exceptions on any field that is missing or of another type.
AdvertTree FromJson(const nlohmann::json& doc) {
    // Iterating a JSON object would visit its values, so the top level is checked before the loop.
    // DecodeOVOData catches this exception along with the library's own.
    if (!doc.is_array()) throw std::runtime_error("the saved state is not a list of files");
    AdvertTree tree;
    for (const auto& jf : doc) {
        AdJsonFileData file;
        for (const auto& js : jf.at("slotInts")) {
            AdSlotData slot;
            slot.slotInt = js.at("slotInt").get<int>();
            slot.lastSlotId = js.at("lastSlotId").get<int>();
            for (const auto& ja : js.at("advert")) {
                AdData ad;
                ad.slotChar = static_cast<char16_t>(ja.at("slotChar").get<uint16_t>());
                ad.fileName = ja.at("fileName").get<std::string>();
                ad.isTextureFileCached = ja.at("isTextureFileCached").get<bool>();
                ad.isTextureReady = ja.at("isTextureReady").get<bool>();
                ad.isInstalled = ja.at("isInstalled").get<bool>();
                ad.isSelf = ja.at("isSelf").get<bool>();
                ad.isActive = ja.at("isActive").get<bool>();
                ad.isDownloading = ja.at("isDownloading").get<bool>();
                ad.lastUpdated = ja.at("lastUpdated").get<int64_t>();
                ad.newUpdateTime = ja.at("newUpdateTime").get<int64_t>();
                ad.imgUrl = ja.at("imgUrl").get<std::string>();
                ad.adUrl = ja.at("adUrl").get<std::string>();
                ad.packageName = ja.at("packageName").get<std::string>();
                ad.adTextureId = ja.at("adTextureId").get<int>();
                slot.advert.push_back(std::move(ad));
            }
            file.slotInts.push_back(std::move(slot));
        }
        tree.push_back(std::move(file));
    }
    return tree;
}

}  // namespace

// Resets download, texture and last-update state that should not outlive a session.
// isTextureFileCached and newUpdateTime are kept, so a restored tree still knows about its cached
// files and can be compared with the next document.
void ClearRuntimeState(AdvertTree& tree) {
    for (auto& file : tree)
        for (auto& slot : file.slotInts)
            for (auto& ad : slot.advert) {
                ad.isDownloading = false;
                ad.isTextureReady = false;
                ad.adTextureId = -1;
                ad.lastUpdated = 0;
            }
}

// Works on a copy, so the caller's live texture and download state survives saving. An empty
// return means failure, with the reason in error, which is not cleared on success.
std::string EncodeOVOData(const AdvertTree& tree, std::string& error, bool secureUrls) {
    AdvertTree copy = secureUrls ? DeepCopyAsJsonFileData(tree) : tree;
    ClearRuntimeState(copy);
    std::vector<uint8_t> bytes;
    try {
        bytes = nlohmann::json::to_cbor(ToJson(copy));
    } catch (const std::exception& e) {
        error = std::string("Encode OVO Fail! ") + e.what();
        return {};
    }
    if (bytes.empty()) {
        error = "Corrupt mStream! no bytes were written";
        return {};
    }
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Gives a whole tree or none: one missing or mistyped field discards everything. Empty text passes
// the Base64 step but fails in the CBOR parser, so it is reported as a decode failure.
std::optional<AdvertTree> DecodeOVOData(std::string_view rawBase64Data, std::string& error) {
    std::string bytes;
    std::string why;
    if (!Base64Decode(rawBase64Data, bytes, why)) {
        error = "Corrupt OVO Data! " + why;
        return std::nullopt;
    }
    try {
        return FromJson(nlohmann::json::from_cbor(bytes));
    } catch (const std::exception& e) {
        error = std::string("Decode Fail! ") + e.what();
        return std::nullopt;
    }
}

// ---- Merge ----------------------------------------------------------------------------------

DocumentMerge::DocumentMerge(AdvertTree& newData, const AdvertTree& oldData, int fileIndex, MergeEnv env)
    : newData_(newData), oldData_(oldData), f_(fileIndex), env_(std::move(env)) {}

// Returning the result lets callers report and leave in one statement. The callback is optional;
// without it the failure shows in the result alone.
DocumentMerge::Result DocumentMerge::Fail(const std::string& text) {
    if (env_.reportError) env_.reportError(text);
    return Result::Failed;
}

// Must return More before Step is called. Checks the shape first and then grows the new tree until
// the file index exists, since Step indexes it directly; a refused document leaves the tree as it
// was. The file index must not be negative, because it is cast to an unsigned size.
DocumentMerge::Result DocumentMerge::Begin(std::string_view body) {
    try {
        doc_ = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        return Fail(std::string("JSON data invalid!") + e.what());
    }
    if (doc_.is_null()) return Fail("Temp advert data was null!");
    if (!doc_.is_object()) return Fail("JSON data invalid!the document is not an object");
    const auto slots = doc_.find("slots");
    if (slots == doc_.end() || !slots->is_array() || slots->empty()) return Fail("Temp advert data has no slots!");
    while (newData_.size() <= static_cast<std::size_t>(f_)) newData_.emplace_back();
    needToRandomizeSlot_ = false;
    next_ = 0;
    return Result::More;
}

DocumentMerge::Result DocumentMerge::Step() {
    const nlohmann::json& slots = doc_["slots"];
    const std::size_t count = std::min(slots.size(), kMaxEntries);
    if (next_ >= count) return Result::Done;
    // The cursor moves before the entry is handled, so a skipped entry is not visited twice.
    const nlohmann::json& entry = slots[next_++];
    AdJsonFileData& file = newData_[static_cast<std::size_t>(f_)];

    // Gives a pointer into doc_, without copying, or null when the entry is not an object or the
    // key is missing or not a string.
    const auto text = [&](const char* key) -> const std::string* {
        if (!entry.is_object()) return nullptr;
        auto it = entry.find(key);
        return it != entry.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* slotid = text("slotid");
    const std::string* adurl = text("adurl");
    const std::string* imgurl = text("imgurl");
    if (!slotid || !adurl || !imgurl) {
        // An incomplete entry is skipped and the merge goes on, whereas an unreadable slotid below
        // fails the whole document. Skipping still reaches the end of Step, so a bad last entry
        // does not prevent the final pass over the slots.
        if (env_.advancedLog)
            env_.advancedLog(std::string("Missing slot parameter! ") +
                             (!slotid  ? "slotid"
                              : !adurl ? "adurl"
                                       : "imgurl") +
                             " is missing or not a string");
    } else {
        std::string error;
        const auto id = ParseSlotId(*slotid, error);
        if (!id) return Fail(error);
        // Missing or mistyped optional fields fall back to a time of 0 and an inactive advert
        // instead of failing.
        int64_t updatetime = 0;
        if (auto it = entry.find("updatetime"); it != entry.end() && it->is_number_integer())
            updatetime = it->get<int64_t>();
        bool active = false;
        if (auto it = entry.find("active"); it != entry.end() && it->is_boolean()) active = it->get<bool>();

        // Finds the slot by number or appends it, so entries "1a" and "1b" share one slot, and a
        // repeated "1a" overwrites the same advert.
        auto slotIt = std::find_if(file.slotInts.begin(), file.slotInts.end(),
                                   [&](const AdSlotData& s) { return s.slotInt == id->slotInt; });
        if (slotIt == file.slotInts.end()) {
            file.slotInts.push_back(AdSlotData{id->slotInt, {}, 0});
            // push_back may move the vector's storage, so the iterator has to be taken again.
            slotIt = file.slotInts.end() - 1;
        }
        if (slotIt == file.slotInts.end()) return Fail("Failed to get slotDataIndex!");
        const std::size_t s = static_cast<std::size_t>(slotIt - file.slotInts.begin());
        AdSlotData& slot = *slotIt;

        auto adIt = std::find_if(slot.advert.begin(), slot.advert.end(),
                                 [&](const AdData& a) { return a.slotChar == id->slotChar; });
        if (adIt == slot.advert.end()) {
            AdData fresh;
            fresh.slotChar = id->slotChar;
            slot.advert.push_back(std::move(fresh));
            adIt = slot.advert.end() - 1;
        }
        if (adIt == slot.advert.end())
            return Fail("Failed to get slotAdIndex! Could not find " + std::to_string(id->slotInt) + ", " +
                        std::string(1, char(id->slotChar)));
        const std::size_t a = static_cast<std::size_t>(adIt - slot.advert.begin());

        const AdSlotData* oldSlot = SlotAt(oldData_, f_, s);
        // One slot without an old counterpart marks the whole file: the final pass then overwrites
        // lastSlotId in all its slots, including values copied here.
        if (!oldSlot)
            needToRandomizeSlot_ = true;
        else
            slot.lastSlotId = oldSlot->lastSlotId;

        AdData& ad = *adIt;
        ad.packageName = PackageNameFromAdUrl(*adurl);
        // The name comes from the slot id and not from the server's file name: slotid "1a" with an
        // image ending in ".png" gives "1a.png".
        ad.fileName = SafeCacheName(*slotid + ImageExtension(*imgurl));
        // The empty check is needed because an empty string is found in every string, which would
        // mark all adverts as the game's own.
        ad.isSelf = !env_.bundleId.empty() && ad.packageName.find(env_.bundleId) != std::string::npos;
        ad.isActive = active;
        ad.isInstalled = env_.isInstalled && env_.isInstalled(ad.packageName);
        ad.imgUrl = *imgurl;
        ad.adUrl = *adurl;

        // No old advert at this position means there is no image state to reuse.
        if (!oldSlot || oldSlot->advert.size() < a + 1) {
            markForFetch_ = true;
        } else {
            const AdData& old = oldSlot->advert[a];
            // An old time of 100 against a new 101 asks for a fetch, while 100 against 100 carries
            // the image over. An old time of 0 asks for a fetch whatever the new one is.
            if (old.newUpdateTime < updatetime || old.newUpdateTime == 0) {
                markForFetch_ = true;
            } else {
                carried_.emplace_back(s, a);
                CarryImageState(newData_, oldData_, f_, {{s, a}});
            }
        }
        // Stored on both paths, since CarryImageState does not copy it. It is what a later merge
        // compares against when this tree is its old one.
        ad.newUpdateTime = updatetime;
    }

    if (next_ < count) return Result::More;
    if (needToRandomizeSlot_)
        for (auto& slot : file.slotInts) {
            // The cast to int comes before the subtraction, since an unsigned size below 2 would
            // wrap. Four adverts give an upper bound of 2; one gives -1, raised to 0.
            const int maxInclusive = std::max(0, static_cast<int>(slot.advert.size()) - 2);
            slot.lastSlotId = env_.randomSlot ? env_.randomSlot(maxInclusive) : 0;
        }
    return Result::Done;
}

// Copies the image state alone; addresses, names and flags such as isActive keep their new values.
// Positions missing from either tree are skipped, so a list gathered earlier can be applied to
// trees of another size.
void DocumentMerge::CarryImageState(AdvertTree& newData, const AdvertTree& oldData, int fileIndex,
                                    const std::vector<std::pair<std::size_t, std::size_t>>& positions) {
    for (auto [s, a] : positions) {
        const AdSlotData* oldSlot = SlotAt(oldData, fileIndex, s);
        const AdSlotData* newSlot = SlotAt(newData, fileIndex, s);
        if (!oldSlot || !newSlot || a >= oldSlot->advert.size() || a >= newSlot->advert.size()) continue;
        const AdData& old = oldSlot->advert[a];
        AdData& ad = newData[static_cast<std::size_t>(fileIndex)].slotInts[s].advert[a];
        ad.adTextureId = old.adTextureId;
        ad.isTextureReady = old.isTextureReady;
        ad.lastUpdated = old.lastUpdated;
        ad.isTextureFileCached = old.isTextureFileCached;
        ad.isDownloading = old.isDownloading;
    }
}

// Merges a document in one call, for callers that don't need to spread the steps. Ends in Done or
// Failed; after a failure, entries merged before it stay in the new tree.
DocumentMerge::Result DocumentMerge::RunAll(std::string_view body) {
    Result r = Begin(body);
    while (r == Result::More) r = Step();
    return r;
}

}  // namespace rc::ovo
