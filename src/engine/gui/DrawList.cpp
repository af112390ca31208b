#include "engine/gui/DrawList.h"

#include <algorithm>
#include <cstring>

namespace rc {

namespace {
constexpr size_t kChunkSize = 8192;
}

void DrawList::Clear() {
    commands_.clear();  // keeps the capacity for the next pass
    chunk_ = 0;
    used_ = 0;
    recent_ = {};
    sortDue_ = false;
}

GUICommand& DrawList::Add(GUICommandKind kind) {
    GUICommand& c = commands_.emplace_back();
    c.kind = kind;
    c.sequence = static_cast<uint32_t>(commands_.size() - 1);
    return c;
}

std::string_view DrawList::Store(std::string_view text) {
    if (text.empty()) return {};
    for (std::string_view r : recent_)
        if (r == text) return r;
    // Move on to the first chunk (existing or new) with room; passes that store the same texts walk the
    // same chunks and allocate nothing.
    while (chunk_ < chunks_.size() && chunks_[chunk_].capacity - used_ < text.size()) {
        ++chunk_;
        used_ = 0;
    }
    if (chunk_ == chunks_.size()) {
        Chunk c;
        c.capacity = std::max(kChunkSize, text.size());
        c.data = std::make_unique<char[]>(c.capacity);
        chunks_.push_back(std::move(c));
        used_ = 0;
    }
    char* dst = chunks_[chunk_].data.get() + used_;
    std::memcpy(dst, text.data(), text.size());
    used_ += text.size();
    recent_[1] = recent_[0];
    recent_[0] = std::string_view(dst, text.size());
    return recent_[0];
}

void DrawList::SortCommands() const {
    sortDue_ = false;
    // std::sort works in place (std::stable_sort would take a temporary buffer); the sequence number makes
    // the order total, so equal depths keep their call order.
    std::sort(commands_.begin(), commands_.end(), [](const GUICommand& a, const GUICommand& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.sequence < b.sequence;
    });
}

void DrawList::Swap(DrawList& other) noexcept {
    commands_.swap(other.commands_);
    chunks_.swap(other.chunks_);
    std::swap(chunk_, other.chunk_);
    std::swap(used_, other.used_);
    std::swap(recent_, other.recent_);
    std::swap(sortDue_, other.sortDue_);
}

}  // namespace rc
