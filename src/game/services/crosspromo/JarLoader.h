// The bridge to the publisher's package lister: which of the publisher's games are installed.
#pragma once

#include <string>

namespace rc {

class JarLoader {
public:
    static inline bool logging = false;
    // The installed package names that begin with `prefix`, each followed by a comma; empty when
    // the lister is not at hand. Creates the persistent "JarLoaderObj" when a scene runs.
    static std::string GetPackageList(const std::string& prefix);
};

}  // namespace rc
