// Scenes by name: registered builder functions, loaded at the end of the frame or in the
// background with activation held back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rc {

// A background scene load. `progress` climbs to 0.9 and stops there until allowSceneActivation
// is set; the scene then replaces the current one at the end of that frame and isDone turns true.
class AsyncOperation {
public:
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
    std::string sceneName;
    int framesLoading = 0;
};

class SceneManager {
public:
    using Builder = std::function<void()>;

    // Names are matched without regard to case ("Menu" is also "menu").
    static void Register(std::string name, Builder builder);
    static bool Exists(std::string_view name);
    static void ClearRegistry();

    // Replaces the active scene at the end of the current frame. Unknown names are logged and ignored.
    static void LoadScene(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Replaces the active scene now (start-up and tests).
    static bool LoadSceneNow(std::string_view name);

    static const std::string& GetActiveSceneName();
    // Frames a background load takes to reach 0.9 (a stand-in for streaming the scene's data).
    static inline int asyncLoadFrames = 10;

    // Called once a frame by the runtime's scene system.
    static void Tick();
    static void Reset();
};

}  // namespace rc
