// Frame and physics-step time, like the usual engine's static Time.
#pragma once

namespace rc {

struct Time {
    // Inside FixedUpdate and physics callbacks deltaTime reads fixedDeltaTime.
    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline float fixedDeltaTime = 0.02f;
    static inline float timeScale = 1.0f;
    // A frame never advances game time by more than this, so a stall cannot explode physics.
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline float time = 0.0f;           // scaled seconds since start
    static inline float fixedTime = 0.0f;
    static inline float unscaledTime = 0.0f;
    static inline float realtimeSinceStartup = 0.0f;
    static inline float timeSinceLevelLoad = 0.0f;
    static inline int frameCount = 0;
    static inline bool inFixedTimeStep = false;

    // Precise clocks behind the float views (a float loses milliseconds after a few hours).
    static inline double timeD = 0.0;
    static inline double unscaledTimeD = 0.0;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        fixedDeltaTime = 0.02f;
        timeScale = 1.0f;
        maximumDeltaTime = 1.0f / 3.0f;
        time = fixedTime = unscaledTime = realtimeSinceStartup = timeSinceLevelLoad = 0.0f;
        frameCount = 0;
        inFixedTimeStep = false;
        timeD = unscaledTimeD = 0.0;
    }
};

}  // namespace rc
