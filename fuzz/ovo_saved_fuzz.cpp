// The saved advert state "OVOAdvertData" is read back from the preferences at every start, and a
// damaged store can hand it any bytes: decoding must never fail hard, and a tree that decodes
// must encode and decode again to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/services/crosspromo/OVOData.h"

namespace {

using rc::AdvertTree;

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("ovo_saved: %s\n", what);
    std::abort();
}

// What the saved form leaves out: image state lives only in memory.
AdvertTree AsSaved(AdvertTree tree) {
    rc::ovo::ClearRuntimeState(tree);
    return tree;
}

void RoundTrip(std::string_view text) {
    std::string error;
    const auto tree = rc::ovo::DecodeOVOData(text, error);
    if (!tree) {
        if (error.rfind("Corrupt OVO Data! ", 0) != 0 && error.rfind("Decode Fail! ", 0) != 0)
            Fail("refused without one of the two failure texts");
        return;
    }
    if (!error.empty()) Fail("decoded but an error was set");
    for (bool secure : {false, true}) {
        std::string encodeError;
        const std::string again = rc::ovo::EncodeOVOData(*tree, encodeError, secure);
        if (again.empty() || !encodeError.empty()) Fail("a decoded tree did not encode");
        std::string decodeError;
        const auto back = rc::ovo::DecodeOVOData(again, decodeError);
        if (!back) Fail("an encoded tree did not decode");
        const AdvertTree expected = AsSaved(secure ? rc::ovo::DeepCopyAsJsonFileData(*tree) : *tree);
        if (*back != expected) Fail("encode and decode changed the tree");
        std::string thirdError;
        if (rc::ovo::EncodeOVOData(*back, thirdError, secure) != again) Fail("the saved text is not stable");
    }
}

}  // namespace

// The input is tried as the saved text itself and, Base64-encoded, as CBOR bytes, so that the
// fuzzer reaches the tree reader without having to find Base64 first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RoundTrip(bytes);
    const std::string encoded = rc::ovo::Base64Encode(bytes);
    std::string decoded, error;
    if (!rc::ovo::Base64Decode(encoded, decoded, error) || decoded != bytes) Fail("Base64 does not round-trip");
    RoundTrip(encoded);
    return 0;
}
