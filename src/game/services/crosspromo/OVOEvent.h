// A static list of handlers without arguments that displays join and leave while they are enabled.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace rc {

class OVOEvent {
public:
    using Handle = int;
    Handle Add(std::function<void()> fn) {
        handlers_.emplace_back(++last_, std::move(fn));
        return last_;
    }
    void Remove(Handle h) {
        std::erase_if(handlers_, [h](const auto& e) { return e.first == h; });
    }
    void Invoke() const {
        // A handler may join or leave while the event runs.
        auto copy = handlers_;
        for (auto& [h, fn] : copy) fn();
    }
    void Clear() { handlers_.clear(); }
    std::size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<Handle, std::function<void()>>> handlers_;
    Handle last_ = 0;
};

}  // namespace rc
