#include "app/StateDump.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"

namespace rc {

namespace {

nlohmann::json Objects() {
    nlohmann::json out = nlohmann::json::object();
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (const GameObject* obj : rt->objects()) {
        if (obj->destroyPending() || out.contains(obj->name())) continue;
        const Vector3 p = obj->transform().position();
        const Transform* parent = obj->transform().parent();
        out[obj->name()] = {
            {"active", obj->activeSelf()},
            {"activeInHierarchy", obj->activeInHierarchy()},
            {"position", {p.x, p.y, p.z}},
            {"parent", parent ? nlohmann::json(parent->gameObject()->name()) : nlohmann::json(nullptr)},
        };
    }
    return out;
}

}  // namespace

nlohmann::json StateDump() {
    return {
        {"scene", SceneManager::GetActiveSceneName()},
        {"frame", Time::frameCount},
        {"time", Time::timeD},
        {"unscaledTime", Time::unscaledTimeD},
        {"config", Config::ToJson()},
        {"prefs", PlayerPrefs::ToJson()},
        {"objects", Objects()},
        {"gui", GUI::ToJson()},
        {"ui", ui::UISystem::VisibleTexts()},
    };
}

bool WriteStateDump(const std::filesystem::path& file, std::string& error) {
    if (file == "-") {
        std::fputs((StateDump().dump(2) + "\n").c_str(), stdout);
        return true;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
        out << StateDump().dump(2) << '\n';
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot replace " + file.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace rc
