#include "engine/net/CurlLibrary.h"

#include <iterator>

#include "engine/core/SharedLibrary.h"

namespace rc {

bool LoadCurlFrom(const char* file, CurlApi& api, std::string& why) {
    // Never closed once it has served: curl_global_init is never undone (see Http.cpp), and a
    // detached resolver thread may still run libcurl's code after the last handle.
    static constexpr const char* kNames[] = {
#define RC_NAME(name) "curl_" #name,
        RC_CURL_FUNCTIONS(RC_NAME)
#undef RC_NAME
    };
    void* found[std::size(kNames)];
    if (!OpenSharedLibrary(file, kNames, found, std::size(kNames), why)) return false;
    void* const* next = found;
#define RC_SET(name) SetEntryPoint(api.name, *next++);
    RC_CURL_FUNCTIONS(RC_SET)
#undef RC_SET
    return true;
}

const CurlApi* LoadCurl(std::string* why) {
    return LoadOnce<CurlApi>(why, [](auto& api, std::string& error) { return LoadCurlFrom(kCurlLibrary, api, error); });
}

}  // namespace rc
