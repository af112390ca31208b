// Shared libraries opened at run time: the entry points a module calls, looked up by name.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace rc {

// Opens the shared library `file` and looks up each of the `count` names into `addresses`. False,
// with the reason in `why` (and the library closed again), when the file cannot be opened or lacks
// one of the names. Bound lazily, as the loader binds the libraries it maps at start-up. A library
// that has served is never closed: its threads may still be running its code.
bool OpenSharedLibrary(const char* file, const char* const* names, void** addresses, std::size_t count, std::string& why);

// An entry point looked up as an address, stored as the function pointer it is.
template <class Fn>
void SetEntryPoint(Fn& fn, void* address) {
    static_assert(sizeof(Fn) == sizeof(void*));
    std::memcpy(&fn, &address, sizeof fn);
}

// A library's table of entry points, loaded once: the first call runs `load(table, why)`; later
// calls give the same table, or the same failure (null, with the reason in `why` when asked for).
template <class Api, class Load>
const Api* LoadOnce(std::string* why, Load load) {
    struct Loaded {
        Api api;
        std::string error;
        bool ok = false;
    };
    static const Loaded loaded = [&] {
        Loaded l;
        l.ok = load(l.api, l.error);
        return l;
    }();
    if (!loaded.ok && why) *why = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace rc
