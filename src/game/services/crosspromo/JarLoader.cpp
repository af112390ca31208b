/*
 * Asks PackageLister for the installed packages with a given prefix and hands its answer back
 * unchanged, with optional logging around the call.
 */
#include "game/services/crosspromo/JarLoader.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "packages/packagelister/PackageLister.h"

namespace rc {

std::string JarLoader::GetPackageList(const std::string& prefix) {
    // Looking the object up first keeps repeated calls from creating more of them.
    if (Runtime::Current() && !GameObject::Find("JarLoaderObj")) DontDestroyOnLoad(GameObject::Create("JarLoaderObj"));
    if (logging) {
        Log::Info("Getting package list..");
        Log::Info("About to get package list, here we go!");
    }
    std::string out = PackageLister::GetPackageList(prefix);
    if (logging) Log::Info(out.empty() ? std::string("Output was null or empty!") : "Output: " + out);
    return out;
}

}  // namespace rc
