/*
 * Runs the garage screen from engine callbacks and button clicks. Awake restores the saved paint
 * and sizes the colour wheel, then Start picks the first car and calls updateCarInfo, which paging
 * calls again for the newly shown car. That method decides whether the car is locked, and an
 * unlocked car becomes the selected one at once, so no separate confirm step exists. Update
 * advances the page animation, the colour pick, the drag and the countdown, while LateUpdate
 * places the camera from rotateView. PlayerPrefs and Config carry the results to other scenes, and
 * carStep blocks paging while an animation runs.
 */
#include "game/menus/CamGarage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/core/Toast.h"
#include "game/core/Utils.h"
#include "game/menus/CarInfo.h"
#include "game/menus/ColorWheel.h"
#include "game/menus/MenuServices.h"

namespace rc {

namespace {

constexpr double kDay = 86400.0;
// Longer than a page animation at the default Speed: UpdateTransition ends once 10 per second has
// passed 1.5, after about 0.15 s, so a lock panel appears when the new car has reached full size.
constexpr float kLockPanelDelay = 0.18f;
// 2010-01-01 00:00 UTC in Unix seconds.
constexpr double kEpoch2010 = 1262304000.0;

// The primary pointer of the frame: the first finger, else the left mouse button.
struct Pointer {
    bool began = false, held = false, ended = false;
    Vector2 position;  // pixels, origin bottom-left
};

// A touch takes precedence over the mouse. On the touch path held is simply "not ended", so the
// frame of the press counts as held too, and UpdateColorPick can sample a colour on that same
// frame.
Pointer ReadPointer() {
    Pointer p;
    if (Input::touchCount() > 0) {
        const Touch& t = Input::GetTouch(0);
        p.began = t.phase == TouchPhase::Began;
        p.ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        p.held = !p.ended;
        p.position = t.position;
        return p;
    }
    p.began = Input::GetMouseButtonDown(0);
    p.held = Input::GetMouseButton(0);
    p.ended = Input::GetMouseButtonUp(0);
    p.position = Input::mousePosition();
    return p;
}

// Flips y between the two origins: on a screen 1080 high, pointer y 100 becomes GUI y 980.
Vector2 ToGui(Vector2 screen) { return {screen.x, static_cast<float>(Screen::height) - screen.y}; }

// The live material colour wins over the default, so a repaint by SetColor or a colour restored in
// Awake is what gets selected.
Color PaintOf(const CarInfo& info) {
    return info.MainTexture ? info.MainTexture->material.color : info.defaultColor;
}

// The sign is written apart from the padding, because "%02lld" counts it as a digit place: -5
// gives "-05" here instead of "-5".
std::string Two(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, v < 0 ? "-%02lld" : "%02lld", v < 0 ? -v : v);
    return buf;
}

}  // namespace

double CamGarage::SecondsSince2010() {
    if (clock) return clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - kEpoch2010;
}

// For example 90061.9 is cut to 90061 and gives "25h 01m 01s". Division and remainder both round
// toward zero, so -61.5 gives "0h -01m -01s", with the sign on each nonzero part.
std::string CamGarage::FormatCountdown(double seconds) {
    const auto total = static_cast<long long>(seconds);  // toward zero, as the countdown shows it
    return std::to_string(total / 3600) + "h " + Two((total % 3600) / 60) + "m " + Two(total % 60) + "s";
}

// An index out of range or an empty slot gives nullptr, so callers test the result instead of
// checking the index themselves.
CarInfo* CamGarage::Info(int index) const {
    if (index < 0 || index >= static_cast<int>(allCars.size()) || !allCars[static_cast<size_t>(index)]) return nullptr;
    return allCars[static_cast<size_t>(index)]->GetComponent<CarInfo>();
}

void CamGarage::Awake() {
    audioClic = FindClickSound();

    // Kept as text because a 32-bit float near 500,000,000 moves in steps of 32 seconds. Missing
    // or unreadable text parses to 0, which counts as a first launch and starts the waiting time
    // of time-locked cars from now.
    TimeFirstLaunch = std::strtod(PlayerPrefs::GetString("secfirstlaunch", "0").c_str(), nullptr);
    if (TimeFirstLaunch == 0) {
        TimeFirstLaunch = SecondsSince2010();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", TimeFirstLaunch);
        PlayerPrefs::SetString("secfirstlaunch", buf);
        PlayerPrefs::Save();
    }

    rotateView.y = static_cast<float>(135 + Utils::nbRandom(90));
    distance = DistanceDefault;
    // Unit direction from the target to the camera before rotation, so distance alone sets how far
    // away the camera stands. An AngleDefault of 15 gives about (0, 0.251, -0.968).
    backwardUp = Vector3(0, std::sin(static_cast<float>(AngleDefault) * Mathf::Deg2Rad), -1).normalized();

    // These sizes must be set before SmallWheel is called below, since it reads them. A screen
    // 1000 wide gives a small wheel of 100, a big one of 250 with half 125, and a margin of 20.
    sizeColorPick = static_cast<float>(Screen::width) * 0.1f;
    sizeColorPickBig = 2.5f * sizeColorPick;
    sizeColorPickBigDIV2 = sizeColorPickBig / 2;
    paddingColorPick = 0.2f * sizeColorPick;
    guiColorPick = SmallWheel();
    if (!txtColorPick) txtColorPick = ColorWheel::Make();

    HideLocks();

    // Puts the saved paint on the materials before Start runs, because selecting a car there
    // copies its material colour into Config. A channel without a saved value falls back to the
    // default colour, and alpha is set to 1.
    for (size_t i = 0; i < allCars.size(); ++i) {
        CarInfo* info = Info(static_cast<int>(i));
        if (!info || !info->MainTexture) continue;
        const std::string key = "color-" + info->ID;
        info->MainTexture->material.color = {PlayerPrefs::GetFloat(key + "-r", info->defaultColor.r),
                                             PlayerPrefs::GetFloat(key + "-g", info->defaultColor.g),
                                             PlayerPrefs::GetFloat(key + "-b", info->defaultColor.b), 1};
    }
    MenuServices::RefreshBanners();
}

Rect CamGarage::SmallWheel() const {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    return {w - sizeColorPick - paddingColorPick, h - sizeColorPick - paddingColorPick, sizeColorPick, sizeColorPick};
}

// Shares its lower right corner with SmallWheel, so the wheel grows up and to the left and a press
// inside the small one is also inside the big one. On 1000 x 600 the small wheel starts at (880,
// 480) and the big one at (730, 330); both end at (980, 580).
Rect CamGarage::BigWheel() const {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    return {w - sizeColorPickBig - paddingColorPick, h - sizeColorPickBig - paddingColorPick, sizeColorPickBig,
            sizeColorPickBig};
}

// Continues the music from the position in Config::AudioTime, which Leave writes, so the track
// carries on across scenes instead of starting over.
void CamGarage::OnEnable() {
    AudioSource* music = GetComponent<AudioSource>();
    if (!music || music->isPlaying() || Config::muteMusic) return;
    music->setTime(Config::AudioTime);
    music->Play();
}

void CamGarage::Start() {
    if (!Config::muteAll) AudioListener::pause = false;
    SetStarTexts(Utils::StarToDollar(Config::STARS));
    const int n = static_cast<int>(allCars.size());
    // NeedCar and CAR count from 1, with NeedCar taking precedence when positive: CAR 3 means
    // index 2. The clamp below covers a stored number beyond the list, and an empty list gives 0,
    // for which Info returns nullptr.
    currentCar = Config::NeedCar > 0 ? Config::NeedCar - 1 : Config::CAR - 1;
    currentCar = n > 0 ? Mathf::Clamp(currentCar, 0, n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        if (allCars[static_cast<size_t>(i)]) allCars[static_cast<size_t>(i)]->SetActive(i == currentCar);
        if (i < static_cast<int>(allPoints.size()) && allPoints[static_cast<size_t>(i)])
            allPoints[static_cast<size_t>(i)]->sprite = i == currentCar ? pointOn : pointOff;
    }
    updateCarInfo();
}

void CamGarage::SetStarTexts(const std::string& text) {
    for (auto& t : txtStars)
        if (t) t->text = text;
}

void CamGarage::HideLocks() {
    for (auto* panel : {&gameobjectLock, &gameobjectLockTime, &gameobjectLockDate, &gameobjectmissionLock})
        if (*panel) (*panel)->SetActive(false);
}

void CamGarage::updateCarInfo() {
    // Drops a lock panel still waiting for the previous car. Paging opens again after about 0.15 s
    // but the panel comes at 0.18 s, so without this it could appear over the next car.
    CancelInvoke();
    CalculUnlockTime = false;
    HideLocks();
    CarInfo* info = Info(currentCar);
    if (!info) return;

    guiColorPickShown = info->canColor;
    if (progressAcc) progressAcc->fillAmount = info->Acc100 / 100.0f;
    if (progressSpeed) progressSpeed->fillAmount = info->Speed100 / 100.0f;
    if (progressHand) progressHand->fillAmount = info->Hand100 / 100.0f;
    if (carName) carName->text = info->Name;
    if (txtStarU) txtStarU->text = "or " + Utils::StarToDollar(info->StarToUnlock);

    // The first matching rule decides: time, then date, then bought or free, then missions, then
    // price. A purchase therefore does not lift a time or date lock, and the mission rule is
    // reached only by a car with a nonzero StarToUnlock.
    bool unlocked = false;
    if (info->TimeToUnlock) {
        TimeNow = SecondsSince2010();
        const double elapsed = TimeNow - TimeFirstLaunch;
        const double wait = info->TimeToUnlockDay * kDay;
        // With a wait of one day, 90000 seconds since the first launch unlock the car, while 3600
        // leave 82800 and show "23h 00m 00s". At exactly 86400 it is still locked.
        if (elapsed > wait) {
            unlocked = true;
        } else {
            TimeLeft = wait - elapsed;
            tmpCountSec = 0;
            CalculUnlockTime = true;
            if (txtTimeUnlock) txtTimeUnlock->text = FormatCountdown(TimeLeft);
            Invoke([this] { delayLockTimeTrue(); }, kLockPanelDelay);
        }
    } else if (info->DateToUnlock) {
        Invoke([this] { delayLockDateTrue(); }, kLockPanelDelay);
    } else if (PlayerPrefs::GetInt("iap-" + info->ID, 0) == 1 || info->StarToUnlock == 0) {
        unlocked = true;
    } else if (info->allStars) {
        if (Config::allMissionsCompleted)
            unlocked = true;
        else
            Invoke([this] { delayMissionTrue(); }, kLockPanelDelay);
    } else {
        Invoke([this] { delayLockTrue(); }, kLockPanelDelay);
    }
    // A locked car leaves the selection alone, so Play still uses the car selected before.
    if (unlocked) SelectShownCar();
}

// Does not check ownership: callers must have settled that the shown car is unlocked. CAR is
// stored counting from 1, as Start expects.
void CamGarage::SelectShownCar() {
    CarInfo* info = Info(currentCar);
    if (!info) return;
    Config::CAR = currentCar + 1;
    Config::COLORCAR = PaintOf(*info);
    PlayerPrefs::SetInt(PrefKeys::car, Config::CAR);
    PlayerPrefs::SetFloat(PrefKeys::colorR, Config::COLORCAR.r);
    PlayerPrefs::SetFloat(PrefKeys::colorG, Config::COLORCAR.g);
    PlayerPrefs::SetFloat(PrefKeys::colorB, Config::COLORCAR.b);
    PlayerPrefs::Save();
}

// The four delay methods are the targets of the Invoke calls in updateCarInfo, which cancels the
// waiting one before it schedules another.
void CamGarage::delayLockTrue() {
    if (gameobjectLock) gameobjectLock->SetActive(true);
}
void CamGarage::delayLockTimeTrue() {
    if (gameobjectLockTime) gameobjectLockTime->SetActive(true);
}
void CamGarage::delayLockDateTrue() {
    if (gameobjectLockDate) gameobjectLockDate->SetActive(true);
}
void CamGarage::delayMissionTrue() {
    if (gameobjectmissionLock) gameobjectmissionLock->SetActive(true);
}

void CamGarage::NextCar() {
    PlayClick(audioClic.get());
    // No paging while an animation runs, because UpdateTransition finds the leaving car as the
    // neighbour of currentCar; a second step would make it lose the first one, which would stay
    // active. The ends of the list do not wrap.
    if (carStep != 0 || currentCar + 1 >= static_cast<int>(allCars.size())) return;
    const int old = currentCar++;
    // currentCar has already moved, as BeginSwitch takes it for the incoming car and `old` for the
    // leaving one.
    BeginSwitch(old, 2);
}

void CamGarage::PreviousCar() {
    PlayClick(audioClic.get());
    if (carStep != 0 || currentCar <= 0) return;
    const int old = currentCar--;
    BeginSwitch(old, 1);
}

// The shown car grows in from nothing while the old one shrinks (UpdateTransition); the page
// dots follow at once. `step` 2 pages forward, 1 back.
void CamGarage::BeginSwitch(int old, int step) {
    carStep = step;
    carCountScale = 0;
    if (auto& car = allCars[static_cast<size_t>(currentCar)]) {
        car->SetActive(true);
        // Shrunk before it is first animated, since a car keeps the scale it had when it was last
        // hidden or set up.
        car->transform().setLocalScale(Vector3::zero());
    }
    if (currentCar < static_cast<int>(allPoints.size()) && allPoints[static_cast<size_t>(currentCar)])
        allPoints[static_cast<size_t>(currentCar)]->sprite = pointOn;
    if (old < static_cast<int>(allPoints.size()) && allPoints[static_cast<size_t>(old)])
        allPoints[static_cast<size_t>(old)]->sprite = pointOff;
    // The lock check and selection happen now, not at the end of the animation.
    updateCarInfo();
}

void CamGarage::UpdateTransition() {
    if (carStep == 0) return;
    const int old = carStep == 2 ? currentCar - 1 : currentCar + 1;
    GameObject* shown = allCars[static_cast<size_t>(currentCar)].get();
    GameObject* leaving = old >= 0 && old < static_cast<int>(allCars.size()) ? allCars[static_cast<size_t>(old)].get()
                                                                              : nullptr;
    carCountScale += Time::deltaTime * Speed;
    // The leaving car shrinks while the counter goes from 0 to 1 and the shown one grows from 0.5
    // to 1.5, so they overlap: at 0.75 both are at a quarter of full size.
    if (carCountScale <= 1.5f) {
        if (shown) shown->transform().setLocalScale(Vector3::one() * Mathf::Clamp(carCountScale - 0.5f, 0.0f, 1.0f));
        if (leaving) leaving->transform().setLocalScale(Vector3::one() * Mathf::Clamp(1.0f - carCountScale, 0.0f, 1.0f));
        return;
    }
    // A long frame can jump past 1.5 without drawing full size, so the end state is set outright
    // before paging is allowed again.
    if (shown) shown->transform().setLocalScale(Vector3::one());
    if (leaving) leaving->SetActive(false);
    carStep = 0;
}

void CamGarage::clickStarCar() {
    PlayClick(audioClic.get());
    CarInfo* info = Info(currentCar);
    if (!info || info->TimeToUnlock) return;  // a time-locked car is not for sale
    // Having exactly the price is enough: 300 stars buy a car for 300 and leave 0.
    if (Config::STARS < info->StarToUnlock) {
        if (Config::myToast) Config::myToast->showToast("Not enough Stars");
        return;
    }
    Config::STARS -= info->StarToUnlock;
    SetStarTexts("$" + Utils::StarToDollar(Config::STARS));
    // The car, its price and its selection go to disk in one save (SelectShownCar's): a crash
    // can never leave the car owned and the stars not taken, the stars taken and the car still
    // locked, or a car selected that is not owned.
    PlayerPrefs::SetInt("iap-" + info->ID, 1);
    PlayerPrefs::SetInt(PrefKeys::stars, Config::STARS);
    SelectShownCar();
    if (gameobjectLock) gameobjectLock->SetActive(false);
}

void CamGarage::clickUpdateGame() {
    PlayClick(audioClic.get());
    Application::OpenURL("market://details?id=" + Config::BundleID);
}

void CamGarage::Leave(const char* scene) {
    if (AudioSource* music = GetComponent<AudioSource>()) {
        // Read before Stop, and only while playing, so a visit with the music muted keeps the
        // position stored earlier.
        if (music->isPlaying()) Config::AudioTime = music->time();
        music->Stop();
    }
    SceneManager::LoadScene(scene);
}

void CamGarage::clickBack() { Leave("Menu"); }
void CamGarage::clickPlay() { Leave("FreeFlight"); }

void CamGarage::SetColor(float r, float g, float b, float a) {
    CarInfo* info = Info(currentCar);
    if (info && info->MainTexture) info->MainTexture->material.color = {r, g, b, a};
    if (info) {
        // Must match the key format read in Awake. Alpha is not stored per car, and Awake restores
        // it as 1.
        const std::string key = "color-" + info->ID;
        PlayerPrefs::SetFloat(key + "-r", r);
        PlayerPrefs::SetFloat(key + "-g", g);
        PlayerPrefs::SetFloat(key + "-b", b);
    }
    // The global paint follows even on a locked car: the selected car then drives in it.
    Config::COLORCAR = {r, g, b, a};
    PlayerPrefs::SetFloat(PrefKeys::colorR, r);
    PlayerPrefs::SetFloat(PrefKeys::colorG, g);
    PlayerPrefs::SetFloat(PrefKeys::colorB, b);
    PlayerPrefs::Save();
}

void CamGarage::RotateView(float x, float y) {
    // Remembers the direction of the last sideways turn for the idle spin in LateUpdate. A purely
    // vertical drag leaves it as it was.
    if (y != 0) lastSens = y > 0 ? 1 : -1;
    rotateView += Vector3(x, y, 0);
    // minAngle holds the lower and upper tilt limit in x and y, -10 to 15 degrees by default. The
    // turn around the car has no limit.
    rotateView.x = Mathf::Clamp(rotateView.x, minAngle.x, minAngle.y);
}

Vector2 CamGarage::ColorPickPixel(Vector2 guiPoint) const {
    const Rect big = BigWheel();
    const float radius = sizeColorPickBigDIV2;
    Vector2 v{guiPoint.x - (big.x + radius), guiPoint.y - (big.y + radius)};
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // A pointer outside the circle is pulled to 98% of the radius, keeping its direction, because
    // the wheel is transparent beyond the rim. With radius 125, a point 250 to the right of the
    // centre moves to 122.5 and picks pixel (277, 140) of the 281-pixel wheel.
    if (len > radius) v = v * (0.98f * radius / len);
    const float u = (v.x / radius + 1) / 2, w = (v.y / radius + 1) / 2;
    const float last = static_cast<float>(ColorWheel::kSize - 1);
    return {std::round(u * last), std::round(w * last)};
}

void CamGarage::UpdateColorPick() {
    if (!guiColorPickShown) {
        colorPickActive = false;
        return;
    }
    const Pointer p = ReadPointer();
    const Vector2 gui = ToGui(p.position);
    // A pick can start only with a press on the small wheel; afterwards the pointer may leave even
    // the big one and still pick.
    if (!colorPickActive && p.began && guiColorPick.Contains(gui)) {
        guiColorPick = BigWheel();
        colorPickActive = true;
    }
    if (!colorPickActive) return;
    if (p.held && txtColorPick) {
        const Vector2 px = ColorPickPixel(gui);
        const Color c = txtColorPick->GetPixel(static_cast<int>(px.x), static_cast<int>(px.y));
        SetColor(c.r, c.g, c.b, c.a);
    }
    // No colour is sampled on release, so the last held one stays. Testing held as well closes the
    // wheel if the pointer vanishes without an end event.
    if (p.ended || !p.held) {
        guiColorPick = SmallWheel();
        colorPickActive = false;
    }
}

void CamGarage::UpdateDrag() {
    const Pointer p = ReadPointer();
    // A press that lands on a UI element does not start a drag, so buttons can be used without
    // turning the camera.
    if (p.began && !ui::UISystem::HitTest(ToGui(p.position))) {
        previousX = p.position.x;
        previousY = p.position.y;
        leftClick = true;
        isRetourAngleNormal = false;
    }
    if (leftClick && (p.ended || !p.held)) {
        leftClick = false;
        isRetourAngleNormal = true;
        return;
    }
    if (!leftClick) return;
    if (previousY != 0)
        RotateView(-0.5f * TOUCH_SCALE_FACTOR * (p.position.y - previousY), TOUCH_SCALE_FACTOR * (p.position.x - previousX));
    previousX = p.position.x;
    previousY = p.position.y;
}

void CamGarage::Update() {
    UpdateTransition();
    // Runs before the drag, so the press that opens the wheel sets colorPickActive in time to keep
    // the camera still.
    UpdateColorPick();
    if (!colorPickActive) UpdateDrag();

    if (CalculUnlockTime) {
        tmpCountSec += Time::deltaTime;
        if (tmpCountSec >= 1.0f) {
            TimeLeft -= 1.0;
            // Subtracting instead of resetting keeps the fraction: 1.02 leaves 0.02 for the next
            // second. A frame of 2.5 s takes off one second now and the rest over later frames.
            tmpCountSec -= 1.0f;
        }
        if (txtTimeUnlock) txtTimeUnlock->text = FormatCountdown(TimeLeft);
    }

    if (Input::GetKeyDown(Key::Escape)) clickBack();
}

void CamGarage::LateUpdate() {
    // While no drag is active the camera circles at 10 degrees per second, a full turn in 36 s, in
    // the direction of the last sideways drag.
    if (isRetourAngleNormal) rotateView.y += Time::deltaTime * 10.0f * static_cast<float>(lastSens);
    Transform& t = *transform();
    t.setPosition(Target + Quaternion::Euler(rotateView) * (backwardUp * distance));
    t.LookAt(Target);
}

void CamGarage::OnGUI() {
    // Draws the same rectangle that UpdateColorPick tests, so the visible wheel and its touch area
    // agree.
    if (guiColorPickShown && txtColorPick) GUI::DrawTexture(guiColorPick, txtColorPick);
}

void CamGarage::OnApplicationPause(bool paused) {
    if (!paused && Config::muteAll) AudioListener::pause = true;
}

}  // namespace rc
