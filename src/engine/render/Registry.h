// Lists of the enabled drawing components of one kind, so the renderer never searches the scene.
#pragma once

#include <vector>

namespace rc {

// Mixed into a component: call Register from OnEnable and Unregister from OnDisable. Removal swaps
// the last entry into the gap, so the order of all() is not the enabling order.
template <class T>
class Registered {
public:
    static const std::vector<T*>& all() { return list(); }

protected:
    void Register() {
        if (index_ >= 0) return;
        index_ = static_cast<int>(list().size());
        list().push_back(static_cast<T*>(this));
    }
    void Unregister() {
        if (index_ < 0) return;
        auto& v = list();
        T* last = v.back();
        v[static_cast<size_t>(index_)] = last;
        static_cast<Registered*>(last)->index_ = index_;
        v.pop_back();
        index_ = -1;
    }

private:
    static std::vector<T*>& list() {
        static std::vector<T*> v;
        return v;
    }
    int index_ = -1;
};

}  // namespace rc
