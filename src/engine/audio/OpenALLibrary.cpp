#include "engine/audio/OpenALLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace rc {

bool LoadOpenALFrom(const char* file, OpenALApi& api, std::string& why) {
    // Bound lazily, as the loader binds libraries at start-up: the library's own calls are resolved as
    // they are first made. Never closed once it has served: a device's mixing thread runs its code, and
    // it cleans up after itself at exit.
    void* lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
        return false;
    }
    OpenALApi loaded;
    const char* missing = nullptr;
    auto resolve = [&](auto& fn, const char* symbol) {
        if (missing) return;
        void* address = dlsym(lib, symbol);
        if (!address) {
            missing = symbol;
            return;
        }
        static_assert(sizeof(fn) == sizeof(address));
        std::memcpy(&fn, &address, sizeof(fn));
    };
#define RC_OPENAL_RESOLVE(prefix, name) resolve(loaded.name, #prefix #name);
    RC_OPENAL_FUNCTIONS(RC_OPENAL_RESOLVE)
#undef RC_OPENAL_RESOLVE
    if (missing) {
        why = std::string(file) + " has no " + missing;
        dlclose(lib);
        return false;
    }
    api = loaded;
    return true;
}

const OpenALApi* LoadOpenAL(std::string* why) {
    struct Loaded {
        OpenALApi api;
        std::string error;
        bool ok = false;
    };
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = LoadOpenALFrom(kOpenALLibrary, l.api, l.error);
        return l;
    }();
    if (!loaded.ok && why) *why = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace rc
