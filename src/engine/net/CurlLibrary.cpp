#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace rc {

bool LoadCurlFrom(const char* file, CurlApi& api, std::string& why) {
    // Bound lazily, as the loader binds libraries at start-up: the library's own calls are resolved as
    // they are first made. Never closed once it has served: curl_global_init is never undone (see
    // Http.cpp), and a detached resolver thread may still run libcurl's code after the last handle.
    void* lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
        return false;
    }
    CurlApi loaded;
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
#define RC_CURL_RESOLVE(name) resolve(loaded.name, "curl_" #name);
    RC_CURL_FUNCTIONS(RC_CURL_RESOLVE)
#undef RC_CURL_RESOLVE
    if (missing) {
        why = std::string(file) + " has no " + missing;
        dlclose(lib);
        return false;
    }
    api = loaded;
    return true;
}

const CurlApi* LoadCurl(std::string* why) {
    struct Loaded {
        CurlApi api;
        std::string error;
        bool ok = false;
    };
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = LoadCurlFrom(kCurlLibrary, l.api, l.error);
        return l;
    }();
    if (!loaded.ok && why) *why = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace rc
