// Object templates and shared assets by resource path, and Instantiate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Math.h"

namespace rc {

class GameObject;

// A registered builder that makes a fresh copy of a template's object tree.
struct ObjectTemplate {
    std::string path;
    std::function<GameObject*()> build;
};

class Resources {
public:
    static void RegisterTemplate(std::string path, std::function<GameObject*()> build);
    // Null when nothing is registered under that path.
    static const ObjectTemplate* Load(std::string_view path);

    // Shared assets (skins, textures, sounds): made once on first load, then shared.
    template <class T>
    static void RegisterAsset(std::string path, std::function<std::shared_ptr<T>()> make) {
        RegisterAssetErased(std::move(path), typeid(T), [m = std::move(make)]() -> std::shared_ptr<void> { return m(); });
    }
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view path) {
        return std::static_pointer_cast<T>(LoadAssetErased(path, typeid(T)));
    }

    static void Clear();

private:
    static void RegisterAssetErased(std::string path, std::type_index type, std::function<std::shared_ptr<void>()> make);
    static std::shared_ptr<void> LoadAssetErased(std::string_view path, std::type_index type);
};

// Builds a template's tree in the active scene at a pose; Awake runs once the whole tree exists.
GameObject* Instantiate(const ObjectTemplate& tmpl, const Vector3& position = {},
                        const Quaternion& rotation = Quaternion::identity());

}  // namespace rc
