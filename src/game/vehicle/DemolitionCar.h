// The controller of the car-demolition mission: every traffic car crashed before the time runs out scores.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace rc {

class ManageMission;
class Write;

class DemolitionCar : public Component {
public:
    static inline DemolitionCar* Instance = nullptr;

    float mytime = 0;
    bool isFinnished = false;
    Ref<GameObject> ForcePosHeli;  // where the car is put after the win
    Ref<Write> myWrite;
    Ref<ManageMission> manageMission;

    // One traffic car destroyed.
    void CarDestroyed();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Finish();
};

}  // namespace rc
