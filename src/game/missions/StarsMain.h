// The twenty bonus stars hidden in the world: picked up once for good, each paying 5 stars.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;
class StarsMain;
class Write;

// One bonus star: a trigger that only the player's car (layer 8) collects.
class StarsOne : public Component {
public:
    int ID = 0;
    bool Available = true;
    Ref<StarsMain> myStars;

    std::string Key() const { return "star-" + std::to_string(ID); }

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

// On "MainStars": shows the available stars near the car in free roam and pays for each pick-up.
class StarsMain : public Component {
public:
    static constexpr int kStarMoney = 5;

    std::vector<Ref<StarsOne>> allStars;
    Ref<Write> myWrite;
    // Template of the pick-up burst; empty for none.
    std::string balloonExplode;
    int findStars = 0;
    Ref<GameObject> player;

    void ActiveAllStars(bool yes);
    // Counts and pays one pick-up; the caller saves, together with the star it took.
    void GetOneMore(const Vector3& position);
    void WriteClearLimit();

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace rc
