// Graphics levels (view and cull distances, water, reflections, materials, traffic) and the once-a-second refresh tick.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

namespace rc {

class Camera;
class GameObject;
class TrafficSpawner;

// A renderer whose material has a cheap and a rich look; the levels pick one.
struct MaterialLook {
    Ref<MeshRenderer> renderer;
    Material cheap;
    Material rich;
    // The renderer's current material as the rich look; the cheap one draws it without its texture.
    static MaterialLook Of(MeshRenderer* r);
};

// On "Fps". Applies Config::Quality on its first frame and whenever the pause dialog's slider moves.
class ManageQuality : public Component {
public:
    // (low, normal, high) triples, picked by Config::Quality.
    Vector3 PixelError_C{200, 100, 50};
    Vector3 BaseMapDistance_C{150, 600, 800};
    Vector3 GrassDistance_C{0, 0, 150};
    Vector3 ObjectDistance_C{300, 500, 550};
    Vector3 CameraDistance_C{400, 1000, 1500};
    Vector3 CameraCullingSmall_C{100, 150, 200};
    Vector3 CameraCullingMedium_C{200, 300, 400};
    Vector3 CameraCullingLarge_C{400, 500, 600};
    Vector3 FTSdistImposter_C{20, 40, 50};
    // (low, high) pairs, interpolated by the level value.
    Vector2 TreeDistance_C{100, 2000};
    Vector2 TreeBillboard_C{20, 40};
    Vector2 TreeFadeBillboard_C{10, 20};

    float InitQuality = 1;
    Ref<MeshRenderer> waterMesh;  // the lake
    Ref<GameObject> smallPlanes;  // a cheap stand-alone water surface for the weakest hardware
    Material lowWater, normalWater;
    Ref<Camera> mainCamera;       // the main camera when left empty
    Ref<TrafficSpawner> spawner;  // ambient traffic; "TrafficSpawner" when left empty
    float refreshObjectQualityHZ = 1;
    Ref<GameObject> WatterReflection;
    Ref<TrafficSpawner> myFTS;  // whose near range the levels set; the ambient spawner when empty
    std::vector<MaterialLook> MatReflective, MatSpecular;

    // The values of the level applied last.
    float PixelError = 0, BaseMapDistance = 0, TreeDistance = 0, TreeBillboard = 0, TreeFadeBillboard = 0;
    float CameraDistance = 0, ObjectDistance = 0, GrassDistance = 0;
    float CameraCullingSmall = 0, CameraCullingMedium = 0, CameraCullingLarge = 0;
    float FTSdistImposter = 0;
    bool Anisotropic = false;

    // v: 0 low, 0.5 normal, 1 high.
    void SetQuality(float v);

    void Awake() override;
    void Start() override;
    void Update() override;

    // The once-a-second tick; Update runs it every frame.
    void Tick(float dt);

private:
    void FindCollaborators();
    void ConnectPauseDialog();
    bool pauseConnected_ = false;
};

}  // namespace rc
