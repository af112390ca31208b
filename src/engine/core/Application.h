// What the game may ask of the platform: application and screen facts, quality settings,
// the audio listener's pause flag.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rc {

enum class RuntimePlatform { Desktop, Android };

struct Application {
    static inline RuntimePlatform platform = RuntimePlatform::Desktop;
    static inline bool isEditor = false;
    static inline bool isMobilePlatform() { return platform == RuntimePlatform::Android; }
    static inline std::string identifier = "com.orvatune.RidgecrawlRally";
    static inline std::string version = "1.0";
    static inline std::string productName = "Ridgecrawl Rally";
    // Where the preference store and caches live; set by the app before anything reads it.
    static inline std::filesystem::path persistentDataPath;
    static inline int targetFrameRate = -1;
    static inline bool runInBackground = false;
    static inline bool isFocused = true;
    static inline bool isPaused = false;

    // Opening a URL goes through the front end (a browser on desktop); every request is kept so
    // that headless runs and tests can see what would have opened.
    static inline std::function<void(const std::string&)> urlOpener;
    static inline std::vector<std::string> openedURLs;
    static void OpenURL(const std::string& url) {
        openedURLs.push_back(url);
        if (urlOpener) urlOpener(url);
    }

    static inline bool quitRequested = false;
    static void Quit() { quitRequested = true; }

    // The run keeps the random seed it started with (headless runs, recordings, replays): nothing
    // may reseed the generator from the clock, or runs would not repeat.
    static inline bool fixedRandomSeed = false;

    // No window and nothing ever shown (the headless game): the renderer skips culling and
    // building the 3D views, which nobody would see. Game logic never depends on what is drawn.
    static inline bool isBatchMode = false;

    static void Reset() {
        platform = RuntimePlatform::Desktop;
        isEditor = false;
        targetFrameRate = -1;
        isFocused = true;
        isPaused = false;
        openedURLs.clear();
        urlOpener = nullptr;
        quitRequested = false;
        fixedRandomSeed = false;
        isBatchMode = false;
    }
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96.0f;
    static inline int sleepTimeout = SleepTimeout::SystemSetting;
    static inline bool fullScreen = false;
    static void Reset() {
        width = 1280;
        height = 720;
        dpi = 96.0f;
        sleepTimeout = SleepTimeout::SystemSetting;
        fullScreen = false;
    }
};

// Quality levels 0 (fastest) .. 5 (best); the renderer reads the values of the current level.
struct QualitySettings {
    static inline int level = 3;
    static inline float shadowDistance = 60.0f;
    static inline float lodBias = 1.0f;
    static inline int pixelLightCount = 2;
    static inline int antiAliasing = 0;
    static inline int vSyncCount = 0;
    static int GetQualityLevel() { return level; }
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static void Reset() { SetQualityLevel(3); }
};

struct AudioListener {
    static inline bool pause = false;
    static inline float volume = 1.0f;
    static void Reset() {
        pause = false;
        volume = 1.0f;
    }
};

}  // namespace rc
