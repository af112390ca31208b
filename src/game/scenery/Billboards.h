// Props that face the camera, and a prop that swaps between its mesh and a flat stand-in.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/Param2Point.h"

namespace rc {

class GameObject;

// Takes the main camera's rotation every frame.
class BillBoard : public Component {
public:
    void Update() override;
};

// Turns about its vertical axis only, towards the camera (trees, signs seen from the road).
class BillBoardY : public Component {
public:
    float OffsetY = 0;
    Param2Point my2Point;
    void Update() override;
};

// Faces the way the camera faces, with the camera's up.
class BillboardLook : public Component {
public:
    void Update() override;
};

// Shows the full mesh, the flat billboard, or neither; each call acts only on a change.
class BillboardOne : public Component {
public:
    Ref<GameObject> theMesh;
    Ref<GameObject> theBB;
    int currentState = -1;
    void SetMESH();
    void SetBB();
    void SetNO();

private:
    void Apply(int state, bool mesh, bool bb);
};

}  // namespace rc
