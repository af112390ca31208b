/*
 * Fills the OpenAL function table by expanding one macro list twice, into the names to look up and
 * into the assignments, so that both share one order and each address reaches its own member;
 * LoadOpenAL runs this through LoadOnce.
 */
#include "engine/audio/OpenALLibrary.h"

#include <iterator>

#include "engine/core/SharedLibrary.h"

namespace rc {

bool LoadOpenALFrom(const char* file, OpenALApi& api, std::string& why) {
    // Never closed once it has served: a device's mixing thread runs its code.
    static constexpr const char* kNames[] = {
#define RC_NAME(prefix, name) #prefix #name,
        RC_OPENAL_FUNCTIONS(RC_NAME)
#undef RC_NAME
    };
    void* found[std::size(kNames)];
    if (!OpenSharedLibrary(file, kNames, found, std::size(kNames), why)) return false;
    void* const* next = found;
#define RC_SET(prefix, name) SetEntryPoint(api.name, *next++);
    RC_OPENAL_FUNCTIONS(RC_SET)
#undef RC_SET
    return true;
}

const OpenALApi* LoadOpenAL(std::string* why) {
    return LoadOnce<OpenALApi>(why, [](auto& api, std::string& error) { return LoadOpenALFrom(kOpenALLibrary, api, error); });
}

}  // namespace rc
