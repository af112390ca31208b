// A checkpoint gate of the race and the slalom: coloured active or inactive, it reports the
// player's pass to its controller and remembers which AI cars went through it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class AICarController;
class CheckMain;
class RaceCheckpoint;
class Renderer;

class CheckWarn : public Component {
public:
    Ref<CheckWarn> nextCheck;      // empty on the last gate
    Ref<CheckWarn> previousCheck;  // empty on the first gate
    Color color1 = Color::green();
    Color color2 = Color::white();
    bool isActive = false;
    std::vector<Ref<AICarController>> AIPassCheckByTour;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    void startClignote();
    void stopClignote(bool desactive);
    bool PassedBy(const AICarController* car) const;

private:
    void Paint(const Color& c);

    Ref<Renderer> thisRenderer;
    Ref<Renderer> childRenderer;
    Ref<CheckMain> myCheckmain;
    Ref<RaceCheckpoint> myRace;
};

}  // namespace rc
