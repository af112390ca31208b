/*
 * Keeps scene builders in a registry keyed by lower-cased name and swaps scenes by unloading the
 * active one and running a builder. Requests made during a frame go to the current Runtime's
 * deferred work, which ends in LoadSceneNow. Background loads wait in gAsync until Tick, called
 * once a frame, has brought the front one to 0.9 and may defer its activation. gLoadQueued is set
 * while a deferred load is pending, and Tick holds back activation until it clears.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace rc {

namespace {
// The unsigned char parameter matters: std::tolower is undefined for negative char values other
// than EOF.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
struct Entry {
    std::string name;
    SceneManager::Builder builder;
};
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}
std::string gActive;
std::vector<std::shared_ptr<AsyncOperation>> gAsync;
bool gLoadQueued = false;

const Entry* FindEntry(std::string_view name) {
    auto it = registry().find(Lower(name));
    return it == registry().end() ? nullptr : &it->second;
}
}  // namespace

void SceneManager::Register(std::string name, Builder builder) {
    std::string key = Lower(name);
    registry()[key] = Entry{std::move(name), std::move(builder)};
}

bool SceneManager::Exists(std::string_view name) { return FindEntry(name) != nullptr; }
void SceneManager::ClearRegistry() { registry().clear(); }

bool SceneManager::LoadSceneNow(std::string_view name) {
    const Entry* e = FindEntry(name);
    Runtime* rt = Runtime::Current();
    if (!e || !rt) {
        Log::Error("scene '" + std::string(name) + "' is not registered");
        return false;
    }
    Builder builder = e->builder;  // a builder may register scenes
    std::string display = e->name;
    // Unloading comes first so that the objects the builder creates belong to the newly opened
    // scene.
    rt->UnloadActiveScene();
    gActive = display;
    rt->BeginBatch();
    builder();
    rt->EndBatch();
    return true;
}

void SceneManager::LoadScene(std::string_view name) {
    Runtime* rt = Runtime::Current();
    if (!FindEntry(name)) {
        Log::Error("scene '" + std::string(name) + "' is not registered");
        return;
    }
    if (!rt) return;
    std::string n(name);
    gLoadQueued = true;
    // Captures an owned string, because the caller's view may be gone when the deferred call runs.
    rt->Defer([n] {
        gLoadQueued = false;
        LoadSceneNow(n);
    });
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = std::string(name);
    if (!FindEntry(name)) {
        Log::Error("scene '" + std::string(name) + "' is not registered");
        op->isDone = true;
        return op;
    }
    gAsync.push_back(op);
    return op;
}

void SceneManager::Tick() {
    // Loads run one at a time in request order, as a streaming loader would.
    if (gAsync.empty()) return;
    auto op = gAsync.front();
    if (op->progress < 0.9f) {
        ++op->framesLoading;
        // With asyncLoadFrames at 10, the fifth tick gives 0.45 and the tenth 0.9. The max keeps a
        // setting of 0 from dividing by zero.
        op->progress = std::min(0.9f, 0.9f * static_cast<float>(op->framesLoading) / static_cast<float>(std::max(1, asyncLoadFrames)));
        return;
    }
    // A held operation stays at the front, so later requests wait behind it.
    if (!op->allowSceneActivation || gLoadQueued) return;
    gAsync.erase(gAsync.begin());
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    gLoadQueued = true;
    rt->Defer([op] {
        gLoadQueued = false;
        LoadSceneNow(op->sceneName);
        op->progress = 1.0f;
        op->isDone = true;
    });
}

const std::string& SceneManager::GetActiveSceneName() { return gActive; }

void SceneManager::Reset() {
    gActive.clear();
    gAsync.clear();
    gLoadQueued = false;
    asyncLoadFrames = 10;
}

}  // namespace rc
