/*
 * Turns props to the main camera in three ways and switches one kind of prop between mesh and
 * billboard. The turning components read the camera afresh each frame and leave the prop as it is
 * when there is none.
 */
#include "game/scenery/Billboards.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace rc {

namespace {

Transform* CameraTransform() {
    Camera* cam = Camera::main();
    return cam ? cam->transform() : nullptr;
}

}  // namespace

void BillBoard::Update() {
    if (Transform* cam = CameraTransform()) transform()->setRotation(cam->rotation());
}

void BillBoardY::Update() {
    Transform* cam = CameraTransform();
    if (!cam) return;
    my2Point.calculParam(cam->position(), transform()->position(), cam->eulerAngles().y);
    Vector3 e = transform()->eulerAngles();
    e.y = -my2Point.angleXZ - OffsetY;
    transform()->setEulerAngles(e);
}

void BillboardLook::Update() {
    Transform* cam = CameraTransform();
    if (!cam) return;
    const Quaternion r = cam->rotation();
    // Aims at a point ahead along the camera's view, so the prop stays parallel to the screen
    // instead of turning towards the camera's position.
    transform()->LookAt(transform()->position() + r * Vector3::forward(), r * Vector3::up());
}

void BillboardOne::Apply(int state, bool mesh, bool bb) {
    // currentState starts at -1, which matches no state, so the first call takes effect.
    if (currentState == state) return;
    currentState = state;
    if (GameObject* m = theMesh.get()) m->SetActive(mesh);
    if (GameObject* b = theBB.get()) b->SetActive(bb);
}

void BillboardOne::SetMESH() { Apply(0, true, false); }
void BillboardOne::SetBB() { Apply(1, false, true); }
void BillboardOne::SetNO() { Apply(2, false, false); }

}  // namespace rc
