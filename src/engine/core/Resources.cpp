/*
 * Keeps two process-wide registries, one of object builders by path and one of shared assets by
 * path and type, and turns templates into live objects. Registering only stores a callable: an
 * asset is made at its first load and then kept, while a template's builder runs on each
 * Instantiate.
 */
#include "engine/core/Resources.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace rc {

namespace {
struct AssetEntry {
    std::function<std::shared_ptr<void>()> make;
    std::shared_ptr<void> loaded;
};
// A function-local static is built on first use, so registering from another unit's static
// initialiser works whatever the initialisation order.
std::map<std::string, ObjectTemplate, std::less<>>& templates() {
    static std::map<std::string, ObjectTemplate, std::less<>> t;
    return t;
}
std::map<std::pair<std::string, std::type_index>, AssetEntry>& assets() {
    static std::map<std::pair<std::string, std::type_index>, AssetEntry> a;
    return a;
}
}  // namespace

void Resources::RegisterTemplate(std::string path, std::function<GameObject*()> build) {
    ObjectTemplate t{path, std::move(build)};
    // Registering a path again overwrites the entry in place. Map nodes do not move, so a pointer
    // from Load stays valid until Clear.
    templates()[std::move(path)] = std::move(t);
}

const ObjectTemplate* Resources::Load(std::string_view path) {
    auto it = templates().find(path);
    return it == templates().end() ? nullptr : &it->second;
}

void Resources::RegisterAssetErased(std::string path, std::type_index type, std::function<std::shared_ptr<void>()> make) {
    assets()[{std::move(path), type}] = AssetEntry{std::move(make), nullptr};
}

std::shared_ptr<void> Resources::LoadAssetErased(std::string_view path, std::type_index type) {
    auto it = assets().find({std::string(path), type});
    if (it == assets().end()) return nullptr;
    // A maker that returns null leaves the entry empty, so the next load calls it again.
    if (!it->second.loaded) it->second.loaded = it->second.make();
    return it->second.loaded;
}

void Resources::Clear() {
    templates().clear();
    assets().clear();
}

GameObject* Instantiate(const ObjectTemplate& tmpl, const Vector3& position, const Quaternion& rotation) {
    Runtime* rt = Runtime::Current();
    if (!rt || !tmpl.build) return nullptr;
    // The batch holds back Awake until the root has its pose, so Awake already sees the final
    // position. If a batch is already open, Awake waits for the outermost one to end.
    rt->BeginBatch();
    GameObject* root = tmpl.build();
    if (root) root->transform().SetPositionAndRotation(position, rotation);
    rt->EndBatch();
    return root;
}

}  // namespace rc
