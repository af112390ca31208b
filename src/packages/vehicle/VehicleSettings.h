// Global settings of the vehicle controller: the driving behaviour preset every new car takes.
#pragma once

namespace rc {

struct VehicleSettings {
    enum class BehaviorType { Custom, Drift };

    // Tyre and assist numbers a preset stands for; cars read them when they are created.
    struct Behavior {
        float rearSidewaysStiffness;  // grip of the rear tyres sideways (drift lowers it)
        float frontSidewaysStiffness;
        float steeringHelper;  // 0..1: how much the body's velocity is pulled to its heading
        float tractionHelper;  // 0..1: cuts wheel spin under throttle
        float angularDragWhileSliding;
    };

    static inline BehaviorType behaviorType = BehaviorType::Custom;
    static const Behavior& Current() { return behaviorType == BehaviorType::Drift ? kDrift : kCustom; }
    static void Reset() { behaviorType = BehaviorType::Custom; }

    static constexpr Behavior kCustom{1.0f, 1.0f, 0.35f, 0.5f, 0.2f};
    static constexpr Behavior kDrift{0.55f, 0.9f, 0.1f, 0.1f, 0.05f};
};

}  // namespace rc
