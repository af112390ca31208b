// The advert document comes from a server: any bytes, merged over a tree an earlier document
// made, must end in a tree of valid slot ids whose sizes the entries bound, and merging the same
// document again must change nothing but image state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/services/crosspromo/OVOData.h"

namespace {

using rc::AdvertTree;
using rc::ovo::DocumentMerge;

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("ovo_merge: %s\n", what);
    std::abort();
}

rc::ovo::MergeEnv Env() {
    rc::ovo::MergeEnv env;
    env.bundleId = "com.orvatune.ridgecrawl";
    env.isInstalled = [](const std::string& name) { return name.find("installed") != std::string::npos; };
    // The top of the range, so that an out-of-range rotation would show.
    env.randomSlot = [](int maxInclusive) { return maxInclusive; };
    return env;
}

std::size_t Entries(std::string_view doc) {
    // An upper bound: every entry of "slots" is one array element, and no element is shorter than a byte.
    return std::min(doc.size(), rc::ovo::kMaxEntries);
}

bool PlainName(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// Slot ids as the grammar allows them, unique per file and per slot; cache names plain.
void CheckTree(const AdvertTree& tree, std::size_t fileIndex, std::size_t entries) {
    if (tree.size() != fileIndex + 1) Fail("tree does not end at the merged file");
    const auto& slots = tree[fileIndex].slotInts;
    std::set<int> slotInts;
    std::size_t adverts = 0;
    for (const auto& slot : slots) {
        if (slot.slotInt < 0) Fail("negative slot number");
        if (!slotInts.insert(slot.slotInt).second) Fail("slot number twice in one file");
        if (slot.advert.empty()) Fail("slot without an advert");
        std::set<char16_t> chars;
        for (const auto& ad : slot.advert) {
            if (ad.slotChar < u'a' || ad.slotChar > u'z') Fail("advert letter outside a..z");
            if (!chars.insert(ad.slotChar).second) Fail("advert letter twice in one slot");
            if (ad.fileName.empty() || ad.fileName.front() == '.' || ad.fileName.find('/') != std::string::npos ||
                ad.fileName.find("..") != std::string::npos || !PlainName(ad.fileName))
                Fail("cache name is not one plain file name");
            const auto path = rc::ovo::CacheFilePath("/data", ad.fileName);
            if (path.parent_path() != "/data") Fail("cache file outside the data directory");
            ++adverts;
        }
    }
    if (adverts > entries) Fail("more adverts than entries");
    if (slots.size() > adverts) Fail("more slots than adverts");
}

// Everything but the image state, which a merge carries from the old tree.
bool SameRecords(const AdvertTree& a, const AdvertTree& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t f = 0; f < a.size(); ++f) {
        const auto& sa = a[f].slotInts;
        const auto& sb = b[f].slotInts;
        if (sa.size() != sb.size()) return false;
        for (std::size_t s = 0; s < sa.size(); ++s) {
            if (sa[s].slotInt != sb[s].slotInt || sa[s].lastSlotId != sb[s].lastSlotId ||
                sa[s].advert.size() != sb[s].advert.size())
                return false;
            for (std::size_t k = 0; k < sa[s].advert.size(); ++k) {
                const auto& x = sa[s].advert[k];
                const auto& y = sb[s].advert[k];
                if (x.slotChar != y.slotChar || x.fileName != y.fileName || x.imgUrl != y.imgUrl ||
                    x.adUrl != y.adUrl || x.packageName != y.packageName || x.isActive != y.isActive ||
                    x.isSelf != y.isSelf || x.isInstalled != y.isInstalled || x.newUpdateTime != y.newUpdateTime)
                    return false;
            }
        }
    }
    return true;
}

// Image state that looks loaded, so that carrying it over can be checked.
void MarkImagesLoaded(AdvertTree& tree) {
    int id = 0;
    for (auto& file : tree)
        for (auto& slot : file.slotInts)
            for (auto& ad : slot.advert) {
                ad.adTextureId = id++;
                ad.isTextureReady = true;
                ad.isTextureFileCached = true;
            }
}

}  // namespace

// The input is an earlier document and the new one, split at the first NUL byte (none: the
// same document twice, the common case of an unchanged server).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string_view older = bytes.substr(0, nul);
    const std::string_view newer = nul == std::string_view::npos ? bytes : bytes.substr(nul + 1);
    const int fileIndex = size > 0 ? data[size - 1] % 3 : 0;

    AdvertTree old;
    {
        // The merge keeps a reference to the tree it reads: a named one, never a temporary.
        const AdvertTree none;
        DocumentMerge first(old, none, fileIndex, Env());
        if (first.RunAll(older) == DocumentMerge::Result::Done) {
            CheckTree(old, static_cast<std::size_t>(fileIndex), Entries(older));
            if (!old[static_cast<std::size_t>(fileIndex)].slotInts.empty() && !first.markForFetch())
                Fail("a first document's adverts were not marked for fetching");
        } else {
            old.clear();
        }
    }
    MarkImagesLoaded(old);

    AdvertTree merged;
    DocumentMerge second(merged, old, fileIndex, Env());
    if (second.RunAll(newer) != DocumentMerge::Result::Done) return 0;
    CheckTree(merged, static_cast<std::size_t>(fileIndex), Entries(newer));
    for (auto [s, a] : second.carried()) {
        const auto& slots = merged[static_cast<std::size_t>(fileIndex)].slotInts;
        if (s >= slots.size() || a >= slots[s].advert.size()) Fail("carried position outside the new tree");
        const auto& oldSlots = old[static_cast<std::size_t>(fileIndex)].slotInts;
        if (s >= oldSlots.size() || a >= oldSlots[s].advert.size()) Fail("carried position outside the old tree");
        if (slots[s].advert[a].adTextureId != oldSlots[s].advert[a].adTextureId) Fail("image not carried over");
    }
    // Rotation: kept by position when every slot was known, else drawn within the slot.
    for (std::size_t s = 0; s < merged[static_cast<std::size_t>(fileIndex)].slotInts.size(); ++s) {
        const auto& slot = merged[static_cast<std::size_t>(fileIndex)].slotInts[s];
        const int top = std::max(0, static_cast<int>(slot.advert.size()) - 2);
        const auto& oldSlots = old.size() > static_cast<std::size_t>(fileIndex)
                                   ? old[static_cast<std::size_t>(fileIndex)].slotInts
                                   : std::vector<rc::AdSlotData>{};
        const bool kept = s < oldSlots.size() && slot.lastSlotId == oldSlots[s].lastSlotId;
        if (!kept && slot.lastSlotId != top) Fail("rotation neither kept nor drawn within the slot");
    }

    // The same document over its own result: the same records, the rotation kept.
    AdvertTree again;
    DocumentMerge third(again, merged, fileIndex, Env());
    if (third.RunAll(newer) != DocumentMerge::Result::Done) Fail("a document merged once failed the second time");
    if (!SameRecords(again, merged)) Fail("merging the same document again changed the records");
    return 0;
}
