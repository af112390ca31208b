// Lists the publisher's games installed on the device; the desktop has none unless the settings name some.
#pragma once

#include <string>
#include <string_view>

namespace rc {

class PackageLister {
public:
    // The installed package names that begin with `prefix`, each followed by a comma ("a,b,"), or an
    // empty text. On the desktop the list comes from the settings array "packages.installed".
    static std::string GetPackageList(std::string_view prefix);
};

}  // namespace rc
