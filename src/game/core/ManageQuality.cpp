/*
 * Turns one graphics level into clip and cull distances, water and object materials, traffic
 * volume and a camera layer mask. Start applies the stored level through SetQuality, and the pause
 * dialog later calls the same method through a callback. The argument of SetQuality drives the
 * interpolated pairs and the on/off choices, while Config::Quality picks from the triples, so both
 * must describe the same level. Separately, Update raises a shared Config flag for single frames
 * at a fixed interval, which also paces the search for the dialog.
 */
#include "game/core/ManageQuality.h"

#include <cstdio>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/core/Config.h"
#include "game/core/Layers.h"
#include "game/core/TextureAnimatorLac.h"
#include "game/core/Utils.h"
#include "game/missions/PauseGui.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc {

namespace {

std::string LevelText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void SetLooks(std::vector<MaterialLook>& looks, bool rich) {
    for (MaterialLook& l : looks)
        if (MeshRenderer* r = l.renderer.get()) r->material = rich ? l.rich : l.cheap;
}

}  // namespace

// Has to run while the renderer still wears its full material: after a cheap look was applied, the
// textureless version would be stored as the rich one too.
MaterialLook MaterialLook::Of(MeshRenderer* r) {
    MaterialLook l;
    l.renderer = r;
    if (r) {
        l.rich = r->material;
        l.cheap = r->material;
        l.cheap.mainTexture.reset();
    }
    return l;
}

void ManageQuality::Awake() {
    // So that the very first frame is a refresh frame.
    Config::refreshObjectQualityTime = refreshObjectQualityHZ;
    FindCollaborators();
    Anisotropic = false;
}

// Fills only empty references, so values set beforehand win and the second call in Start can pick
// up what Awake did not find. myFTS comes last because it falls back on the spawner.
void ManageQuality::FindCollaborators() {
    if (!mainCamera) mainCamera = Camera::main();
    if (!spawner)
        if (GameObject* go = GameObject::Find("TrafficSpawner")) spawner = go->GetComponent<TrafficSpawner>();
    if (!myFTS) myFTS = spawner;
}

void ManageQuality::ConnectPauseDialog() {
    if (pauseConnected_) return;
    GameObject* box = GameObject::Find("PauseBox");
    PauseGui* pause = box ? box->GetComponent<PauseGui>() : nullptr;
    if (!pause) return;
    Ref<ManageQuality> self(this);
    pause->setQuality = [self](float v) {
        if (ManageQuality* q = self.get()) q->SetQuality(v);
    };
    pauseConnected_ = true;
}

void ManageQuality::Start() {
    FindCollaborators();
    ConnectPauseDialog();
    switch (Config::Quality) {
        case -1:
            SetQuality(0);
            break;
        case 0:
            SetQuality(0.5f);
            break;
        case 1:
            SetQuality(1);
            break;
        default:
            break;  // an unknown stored level keeps the scene as it was built
    }
}

void ManageQuality::SetQuality(float v) {
    if (Config::DEBUG) Utils::Log("QUALITY : " + LevelText(v));

    // QualityToV3 reads Config::Quality, not v. With v = 1 while Config::Quality is still 0, trees
    // would reach 2000 but the far plane only 1000.
    PixelError = Utils::QualityToV3(PixelError_C);
    BaseMapDistance = Utils::QualityToV3(BaseMapDistance_C);
    GrassDistance = Utils::QualityToV3(GrassDistance_C);
    ObjectDistance = Utils::QualityToV3(ObjectDistance_C);
    CameraDistance = Utils::QualityToV3(CameraDistance_C);
    CameraCullingSmall = Utils::QualityToV3(CameraCullingSmall_C);
    CameraCullingMedium = Utils::QualityToV3(CameraCullingMedium_C);
    CameraCullingLarge = Utils::QualityToV3(CameraCullingLarge_C);
    FTSdistImposter = Utils::QualityToV3(FTSdistImposter_C);
    TreeDistance = Mathf::Lerp(TreeDistance_C.x, TreeDistance_C.y, v);
    TreeBillboard = Mathf::Lerp(TreeBillboard_C.x, TreeBillboard_C.y, v);
    TreeFadeBillboard = Mathf::Lerp(TreeFadeBillboard_C.x, TreeFadeBillboard_C.y, v);
    Anisotropic = true;

    if (MeshRenderer* lake = waterMesh.get()) {
        TextureAnimatorLac* ripple = lake->GetComponent<TextureAnimatorLac>();
        // The material goes on before ResetMaterial, which zeroes the texture offset of whatever
        // material the renderer then holds.
        lake->material = v != 0 ? normalWater : lowWater;
        if (ripple) {
            ripple->setEnabled(v != 0);
            if (v != 0) ripple->ResetMaterial();
        }
        // The fastest engine level stands for the weakest hardware: a flat plane instead of the lake.
        if (QualitySettings::GetQualityLevel() == 0) {
            lake->setEnabled(false);
            if (GameObject* p = smallPlanes.get()) p->SetActive(true);
            if (ripple) ripple->setEnabled(false);
        }
    }

    const bool rich = v > 0.5f;
    if (TrafficSpawner* s = spawner.get()) s->SetCarCount(rich ? 8 : 5);
    if (GameObject* r = WatterReflection.get()) r->SetActive(rich);
    SetLooks(MatSpecular, rich);
    SetLooks(MatReflective, rich);

    Config::ObjectDistance = ObjectDistance;
    if (Camera* cam = mainCamera.get()) {
        cam->farClipPlane = CameraDistance;
        // Our terrain has no draw settings of its own: its trees and grass are scenery on their own
        // layers, and the tree and grass distances become those layers' cull distances.
        cam->layerCullDistances.fill(0);
        cam->layerCullDistances[Layers::SmallScenery] = CameraCullingSmall;
        cam->layerCullDistances[Layers::MediumScenery] = CameraCullingMedium;
        cam->layerCullDistances[Layers::LargeScenery] = CameraCullingLarge;
        cam->layerCullDistances[Layers::Trees] = TreeDistance;
        cam->layerCullDistances[Layers::Detail] = GrassDistance;
        const uint32_t detailBit = 1u << Layers::Detail;
        // At distance 0 the layer leaves the mask, which the default triple gives for low and
        // normal. At 150 the bit is set again.
        cam->cullingMask = GrassDistance > 0 ? cam->cullingMask | detailBit : cam->cullingMask & ~detailBit;
    }
    if (TrafficSpawner* fts = myFTS.get()) fts->minSpawnDistance = FTSdistImposter;
}

void ManageQuality::Tick(float dt) {
    Config::refreshObjectQualityTime += dt;
    // refreshObjectQualityHZ serves as a period in seconds. With 1 and steps of 0.3 the sum passes
    // it on the fourth tick (1.2), the flag goes up and the surplus 0.2 is dropped; the next tick
    // lowers the flag unless that step alone exceeds the period.
    if (Config::refreshObjectQualityTime > refreshObjectQualityHZ) {
        Config::refreshObjectQuality = true;
        Config::refreshObjectQualityTime = 0;
    } else if (Config::refreshObjectQuality) {
        Config::refreshObjectQuality = false;
    }
}

void ManageQuality::Update() {
    Tick(Time::deltaTime);
    // The pause dialog may be built after this object's first frame.
    if (!pauseConnected_ && Config::refreshObjectQuality) ConnectPauseDialog();
}

}  // namespace rc
