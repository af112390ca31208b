#include "packages/packagelister/PackageLister.h"

#include "engine/core/Settings.h"

namespace rc {

std::string PackageLister::GetPackageList(std::string_view prefix) {
    std::string out;
    const nlohmann::json& list = Settings::Get("packages.installed");
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        if (!entry.is_string()) continue;
        const std::string& name = entry.get_ref<const std::string&>();
        // Names with a comma would split into two packages on the other side.
        if (name.rfind(prefix, 0) == 0 && name.find(',') == std::string::npos) out += name + ",";
    }
    return out;
}

}  // namespace rc
