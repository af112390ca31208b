// The garage: one car at a time on a stage with an orbiting camera, paging, unlocking with stars,
// time or missions, selecting the car to drive and painting it with a colour wheel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"

namespace rc {

class AudioSource;
class CarInfo;
class TextMesh;
namespace ui {
class Image;
class Text;
}  // namespace ui

class CamGarage : public Component {
public:
    // Seconds from 2010-01-01 00:00 UTC to now; tests set their own clock.
    static inline std::function<double()> clock;
    static double SecondsSince2010();
    // "{0}h {1:D2}m {2:D2}s" of whole hours (not wrapped at 24), minutes and seconds; negative
    // times count on below zero.
    static std::string FormatCountdown(double seconds);

    std::vector<Ref<GameObject>> allCars;  // each carries a CarInfo
    int currentCar = 0;
    float Speed = 10;
    Ref<GameObject> gameobjectLock, gameobjectLockTime, gameobjectLockDate, gameobjectmissionLock;
    // The colour wheel's place in screen pixels (GUI space, top-left origin) and whether it shows.
    Rect guiColorPick;
    bool guiColorPickShown = false;
    TexturePtr txtColorPick;  // sampled; at least 281 x 281
    Ref<ui::Image> progressAcc, progressSpeed, progressHand;
    Ref<ui::Text> carName, txtStarU, txtTimeUnlock;
    std::vector<Ref<TextMesh>> txtStars;
    std::vector<Ref<ui::Image>> allPoints;
    TexturePtr pointOn, pointOff;
    int carStep = 0;
    float carCountScale = 0;
    float DistanceDefault = 5.6f;
    int AngleDefault = 15;
    Vector2 minAngle{-10, 15};
    Vector3 Target{0, 0.5f, 0};
    Vector3 rotateView{0, 45, 0};
    float previousX = 0, previousY = 0;
    bool leftClick = false;
    float TOUCH_SCALE_FACTOR = 0.1f;
    float distance = 0;
    Vector3 backwardUp;
    bool isRetourAngleNormal = true;
    int lastSens = 1;
    float sizeColorPick = 0, sizeColorPickBig = 0, sizeColorPickBigDIV2 = 0, paddingColorPick = 0;
    double TimeFirstLaunch = 0;
    double TimeNow = 0;
    double TimeLeft = 0;
    bool CalculUnlockTime = false;
    float tmpCountSec = 0;
    Ref<AudioSource> audioClic;
    bool colorPickActive = false;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnGUI() override;
    void OnApplicationPause(bool paused) override;

    void PreviousCar();
    void NextCar();
    void clickStarCar();
    void clickUpdateGame();
    void clickPlay();
    void clickBack();
    void delayLockTrue();
    void delayLockTimeTrue();
    void delayLockDateTrue();
    void delayMissionTrue();

    void updateCarInfo();
    void SetColor(float r, float g, float b, float a);
    void RotateView(float x, float y);
    // The wheel pixel a pointer at `guiPoint` (GUI space) picks while the wheel is enlarged.
    Vector2 ColorPickPixel(Vector2 guiPoint) const;

    CarInfo* Info(int index) const;

private:
    void BeginSwitch(int old, int step);
    void SelectShownCar();
    void HideLocks();
    void SetStarTexts(const std::string& text);
    void Leave(const char* scene);
    void UpdateColorPick();
    void UpdateDrag();
    void UpdateTransition();
    Rect SmallWheel() const;
    Rect BigWheel() const;
};

}  // namespace rc
