// The cross-promotion record tree, its wire format, its merge and its saved form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// One advert of a slot.
struct AdData {
    char16_t slotChar = 0;
    std::string fileName;
    bool isTextureFileCached = false;
    bool isTextureReady = false;
    bool isInstalled = false;
    bool isSelf = false;
    bool isActive = false;
    bool isDownloading = false;
    int64_t lastUpdated = 0;
    int64_t newUpdateTime = 0;
    std::string imgUrl;
    std::string adUrl;
    std::string packageName;
    int adTextureId = -1;

    bool operator==(const AdData&) const = default;
};

// One slot of a document: its adverts in order of first appearance and its rotation position.
struct AdSlotData {
    int slotInt = 0;
    std::vector<AdData> advert;
    int lastSlotId = 0;

    bool operator==(const AdSlotData&) const = default;
};

// Everything one document gave.
struct AdJsonFileData {
    std::vector<AdSlotData> slotInts;

    bool operator==(const AdJsonFileData&) const = default;
};

// How many rotation offsets beyond the first get their images preloaded, per slot.
struct AdOffsets {
    int slotid = 0;
    int maxPreloadedAdOffset = 0;
};

using AdvertTree = std::vector<AdJsonFileData>;

namespace ovo {

inline constexpr int kSlotIdDecimalOffset = 97;
// Documents and images above these sizes are refused before they are read.
inline constexpr std::size_t kMaxDocumentBytes = 2u * 1024u * 1024u;
inline constexpr std::size_t kMaxImageBytes = 4u * 1024u * 1024u;
// A document with more entries than this is cut short (a hostile one would take a frame each).
inline constexpr std::size_t kMaxEntries = 512;

// Slot number and advert letter of a "slotid": digits give the number, lowercase letters the
// one letter. Empty when either part does not parse; `error` then holds the report text.
struct SlotId {
    int slotInt = 0;
    char16_t slotChar = 0;
};
std::optional<SlotId> ParseSlotId(std::string_view slotid, std::string& error);

// The promoted game's package name: the text after the first "id=" up to "&" or "?".
std::string PackageNameFromAdUrl(std::string_view adurl);
// The image's extension with its dot, taken after "/uploads/adverts/"; empty when there is none.
std::string ImageExtension(std::string_view imgurl);
// A name that can only ever be one plain file inside the cache directory: anything but letters,
// digits, '-', '_' and single dots becomes '_', and it never starts with a dot.
std::string SafeCacheName(std::string_view fileName);
// Where an advert's image is cached: the data directory, a slash, "OVO_" + the safe file name.
std::filesystem::path CacheFilePath(const std::filesystem::path& dataDir, std::string_view fileName);

std::string ConvertToSecureProtocol(std::string inputURL);
AdvertTree DeepCopyAsJsonFileData(const AdvertTree& input);

std::string Base64Encode(std::string_view bytes);
// False on anything but the standard alphabet with correct padding; `error` says where.
bool Base64Decode(std::string_view text, std::string& out, std::string& error);

// Saved-state text of a tree: copied with no image in memory, CBOR, Base64. Empty and `error`
// set ("Encode OVO Fail! ..." or "Corrupt mStream! ...") when it cannot be made. Addresses are
// saved in their https form unless `secureUrls` is off (a local server without TLS).
// Clears what lives only in memory (download and texture state), as the saved form leaves it out.
void ClearRuntimeState(AdvertTree& tree);
std::string EncodeOVOData(const AdvertTree& tree, std::string& error, bool secureUrls = true);
// The tree back from a saved-state text; empty and `error` set ("Corrupt OVO Data! ..." or
// "Decode Fail! ...") when the text is not one of ours.
std::optional<AdvertTree> DecodeOVOData(std::string_view rawBase64Data, std::string& error);

// What a merge needs to know of the device.
struct MergeEnv {
    std::string bundleId;
    std::function<bool(const std::string&)> isInstalled;  // package name -> installed
    std::function<int(int maxInclusive)> randomSlot;      // 0..maxInclusive
    std::function<void(const std::string&)> reportError;  // the failures that end a download
    std::function<void(const std::string&)> advancedLog;  // entries skipped, when asked for
};

// Merges one document into the tree being built, one entry per Step, matching old and new slots
// and adverts by position so that an unchanged document keeps rotation and images in memory.
class DocumentMerge {
public:
    enum class Result { More, Done, Failed };

    DocumentMerge(AdvertTree& newData, const AdvertTree& oldData, int fileIndex, MergeEnv env);

    // Parses and checks the document; Failed (already reported) when it is not one.
    Result Begin(std::string_view body);
    // Merges the next entry. Failed ends the whole download; the trees in use stay as they were.
    Result Step();
    // Runs Begin and every Step at once (for callers that need no frame spreading).
    Result RunAll(std::string_view body);

    // Some advert's image is new or newer than the one in memory.
    bool markForFetch() const { return markForFetch_; }
    // Positions (slot, advert) whose image state was taken from the old tree. An image that
    // arrives while the merge runs lands in the old tree; copy these again just before taking over.
    const std::vector<std::pair<std::size_t, std::size_t>>& carried() const { return carried_; }
    static void CarryImageState(AdvertTree& newData, const AdvertTree& oldData, int fileIndex,
                                const std::vector<std::pair<std::size_t, std::size_t>>& positions);

private:
    Result Fail(const std::string& text);

    AdvertTree& newData_;
    const AdvertTree& oldData_;
    int f_;
    MergeEnv env_;
    nlohmann::json doc_;
    std::size_t next_ = 0;
    bool needToRandomizeSlot_ = false;
    bool markForFetch_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> carried_;
};

}  // namespace ovo
}  // namespace rc
