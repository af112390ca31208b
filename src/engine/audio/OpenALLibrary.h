// OpenAL Soft, opened on first use: only a process that opens a sound device maps it and its dependencies.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace rc {

// Every OpenAL function the device backend calls, as (prefix, name): al or alc.
// clang-format off
#define RC_OPENAL_FUNCTIONS(X)                                                                                \
    X(al, DistanceModel) X(al, Listener3f) X(al, Listenerfv) X(al, Listenerf) X(al, GetError)                \
    X(al, GenSources) X(al, DeleteSources) X(al, Sourcei) X(al, Sourcef) X(al, Source3f) X(al, GetSourcei)   \
    X(al, SourcePlay) X(al, SourcePause) X(al, SourceStop) X(al, GenBuffers) X(al, DeleteBuffers)             \
    X(al, BufferData) X(alc, OpenDevice) X(alc, CloseDevice) X(alc, CreateContext) X(alc, DestroyContext)    \
    X(alc, MakeContextCurrent)
// clang-format on

// The table of those functions, typed by OpenAL's own declarations and named without their prefix:
// `al.SourcePlay(...)` is alSourcePlay, `al.OpenDevice(...)` is alcOpenDevice.
struct OpenALApi {
#define RC_OPENAL_MEMBER(prefix, name) decltype(&::prefix##name) name = nullptr;
    RC_OPENAL_FUNCTIONS(RC_OPENAL_MEMBER)
#undef RC_OPENAL_MEMBER
};

inline constexpr const char* kOpenALLibrary = "libopenal.so.1";

// The table from kOpenALLibrary, loaded by the first call; later calls return the same table, or the same
// failure. Null, with the reason in `why`, when the library cannot be loaded or lacks one of the functions.
const OpenALApi* LoadOpenAL(std::string* why = nullptr);

// Fills `api` from the shared library `file`. False, with the reason in `why` and `api` untouched, when the
// file cannot be opened or lacks one of the functions. A library opened here stays loaded for the process.
bool LoadOpenALFrom(const char* file, OpenALApi& api, std::string& why);

}  // namespace rc
