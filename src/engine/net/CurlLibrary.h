// libcurl, opened on first use: only a process that downloads something maps it and its dependencies.
#pragma once

#include <curl/curl.h>

#include <string>

namespace rc {

// Every libcurl function Http calls, without its curl_ prefix.
// clang-format off
#define RC_CURL_FUNCTIONS(X)                                                                                  \
    X(global_init) X(version_info) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo)              \
    X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)               \
    X(multi_perform) X(multi_info_read) X(multi_strerror)
// clang-format on

// The table of those functions, typed by libcurl's own declarations: `curl.easy_init()` is curl_easy_init.
struct CurlApi {
#define RC_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    RC_CURL_FUNCTIONS(RC_CURL_MEMBER)
#undef RC_CURL_MEMBER
};

inline constexpr const char* kCurlLibrary = "libcurl.so.4";

// The table from kCurlLibrary, loaded by the first call; later calls return the same table, or the same
// failure. Null, with the reason in `why`, when the library cannot be loaded or lacks one of the functions.
const CurlApi* LoadCurl(std::string* why = nullptr);

// Fills `api` from the shared library `file`. False, with the reason in `why` and `api` untouched, when the
// file cannot be opened or lacks one of the functions. A library opened here stays loaded for the process.
bool LoadCurlFrom(const char* file, CurlApi& api, std::string& why);

}  // namespace rc
