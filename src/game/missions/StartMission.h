// A mission marker in the world: a trigger that starts its mission when the car stays in it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;
class ManageMission;
class Renderer;

class StartMission : public Component {
public:
    // Scene data.
    int ID = 1;
    std::string Desc;
    std::vector<Ref<GameObject>> HideObject_M;
    float Speed_M = 0;
    bool DisableTrafficCar = false;
    float CamAngleY = 0;
    Ref<GameObject> emit1;  // the marker's effect: shown while it emits
    Ref<Renderer> Star1, Star2, Star3;
    Ref<GameObject> ReSpawn;     // where the car is put back at this marker (the marker itself when unset)
    Ref<GameObject> SpawnStart;  // where the car starts the mission (the marker itself when unset)

    // The floating caption.
    std::string Text;
    Ref<ManageMission> manageMission;
    int nbStar = 0;
    int nbEnter = 0;
    bool isGoingOn = false;
    int nbMission = 0;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnTriggerStay(Collider& other) override;

    // Star models lit for a star count.
    void ShowStars(int stars);
    bool Emitting() const;
    void SetEmitting(bool on);

private:
    void Number();
};

}  // namespace rc
