#include "engine/platform/SdlLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace rc {

bool LoadSdlFrom(const char* file, SdlApi& api, std::string& why) {
    // Bound lazily, as the loader binds libraries at start-up: the library's own calls are resolved as
    // they are first made. Never closed once it has served: SDL keeps threads and a dbus connection
    // alive behind its functions.
    void* lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
        return false;
    }
    SdlApi loaded;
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
#define RC_SDL_RESOLVE(name) resolve(loaded.name, "SDL_" #name);
    RC_SDL_FUNCTIONS(RC_SDL_RESOLVE)
#undef RC_SDL_RESOLVE
    if (missing) {
        why = std::string(file) + " has no " + missing;
        dlclose(lib);
        return false;
    }
    api = loaded;
    return true;
}

const SdlApi* LoadSdl(std::string* why) {
    struct Loaded {
        SdlApi api;
        std::string error;
        bool ok = false;
    };
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = LoadSdlFrom(kSdlLibrary, l.api, l.error);
        return l;
    }();
    if (!loaded.ok && why) *why = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace rc
