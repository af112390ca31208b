#include "engine/platform/SdlLibrary.h"

#include <iterator>

#include "engine/core/SharedLibrary.h"

namespace rc {

bool LoadSdlFrom(const char* file, SdlApi& api, std::string& why) {
    // Never closed once it has served: SDL keeps threads and a dbus connection alive behind its functions.
    static constexpr const char* kNames[] = {
#define RC_NAME(name) "SDL_" #name,
        RC_SDL_FUNCTIONS(RC_NAME)
#undef RC_NAME
    };
    void* found[std::size(kNames)];
    if (!OpenSharedLibrary(file, kNames, found, std::size(kNames), why)) return false;
    void* const* next = found;
#define RC_SET(name) SetEntryPoint(api.name, *next++);
    RC_SDL_FUNCTIONS(RC_SET)
#undef RC_SET
    return true;
}

const SdlApi* LoadSdl(std::string* why) {
    return LoadOnce<SdlApi>(why, [](auto& api, std::string& error) { return LoadSdlFrom(kSdlLibrary, api, error); });
}

}  // namespace rc
