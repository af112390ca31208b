/*
 * Draws the map in the top right corner, either as a small window that follows the player or as
 * the whole world with mission markers, and also contains a tool that plots the markers into a
 * PNG. StartMe derives the sizes from the button width and must run before anything is drawn.
 * wholemapShow and wholemapHide start a transition, Update animates the map's width, and OnGUI
 * chooses the view from Step. Saved stars come from ManageMission::tabStar.
 */
#include "game/missions/MapGui.h"

#include <cmath>
#include <fstream>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/controls/GuiButtonRect.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionCar.h"
#include "game/missions/StartMission.h"

namespace rc {

namespace {

// Leaves the list empty when there is no "Missions" object.
void CollectMarkers(std::vector<Ref<StartMission>>& out) {
    out.clear();
    GameObject* missions = GameObject::Find("Missions");
    if (!missions) return;
    std::vector<StartMission*> markers;
    missions->GetComponentsInChildren(markers, true);
    for (StartMission* m : markers) out.emplace_back(m);
}

}  // namespace

void MapGui::Awake() {
    ZoomMiniMapDIV2 = ZoomMiniMap / 2;
    rectMiniMap = Rect{0, 0, ZoomMiniMap, ZoomMiniMap};
}

void MapGui::Start() {
    if (TexturePtr picture = Resources::LoadAsset<Texture2D>("img/minimap")) txtMap = picture;
    playerPosition = MissionCar::Object();
    CollectMarkers(allLevelPositions);
    if (GameObject* m = GameObject::Find("Missions")) manageMission = m->GetComponent<ManageMission>();
    // StartMe may already have been called from elsewhere; running it again would reset the view
    // and turn isActive back on.
    if (!started_) {
        StartMe();
        // A map woken late (its object shown only with the driving controls) must not undo a
        // running mission's switching it off.
        if (Config::MissionStep == Config::mstepInGame || Config::MissionStep == Config::mstepEnd) isActive = false;
    }
}

// Fixes the layout for the current screen size. The button width comes from buttonRect, else from
// the GuiButtonRect component, else from 110 scaled by WidthRatio. Only that width is used, since
// the map itself always sits in the top right corner.
void MapGui::StartMe() {
    started_ = true;
    const float W = static_cast<float>(Screen::width), H = static_cast<float>(Screen::height);
    Rect button = buttonRect;
    if (button.width <= 0)
        if (const GuiButtonRect* b = GetComponent<GuiButtonRect>()) button = b->myRect;
    if (button.width <= 0) {
        const float side = 110 * Config::WidthRatio;
        button = Rect{W - side, 0, side, side};
    }
    isActive = true;
    wMiniMap = button.width;
    // Limited by the screen height: a button of 200 on a screen 720 high gives 660, while on one
    // 600 high it gives 600.
    wWholeMap = std::fmin(H, 3.3f * wMiniMap);
    Step = stepMini;
    currentW = wMiniMap;
    wMiniPlayer = 0.1f * wMiniMap;
    wWholePlayer = wWholeLevel = 0.05f * wWholeMap;
    wStar = 0.6f * wWholeLevel;
    wZoom = 0.15f * wMiniMap;
    // Pixels per world unit at full size. Icons placed with it fit only the fully grown map.
    ratioMap2D3D = wWholeMap / kWorldSize;
    rectMap = Rect{W - wMiniMap, 0, wMiniMap, wMiniMap};
    rectMiniPlayer = Rect{rectMap.x + (wMiniMap - wMiniPlayer) / 2, rectMap.y + (wMiniMap - wMiniPlayer) / 2,
                          wMiniPlayer, wMiniPlayer};
    centerPlayer = Vector2{rectMiniPlayer.x + wMiniPlayer / 2, rectMiniPlayer.y + wMiniPlayer / 2};
    rectZoom = Rect{rectMap.x + 0.125f * rectMap.width - wMiniPlayer / 2,
                    rectMap.y + rectMap.height / 1.2f - wMiniPlayer / 2, wZoom, wZoom};
}

void MapGui::Transition(int step) {
    Step = step;
    timeStep = 0;
    // Starts from the current width, not from a fixed end, so reversing halfway does not make the
    // map jump.
    wFrom = currentW;
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
}

void MapGui::wholemapShow() {
    if (!isActive) return;
    // The wholeMap test keeps repeated calls from restarting the animation and its sound.
    if (!wholeMap) Transition(stepGrowing);
    wholeMap = true;
}

void MapGui::wholemapHide() {
    if (!isActive) return;
    if (wholeMap) Transition(stepShrinking);
    wholeMap = false;
}

Rect MapGui::MiniWindow(float x, float z) const {
    const Vector2 uv = MapUV(x, z);
    return Rect{uv.x - ZoomMiniMapDIV2, uv.y - ZoomMiniMapDIV2, ZoomMiniMap, ZoomMiniMap};
}

// Returns the centre of the player's arrow, whereas MarkerIcon returns a top left corner. The two
// also apply opposite signs to x and z, so each pair of scale factors belongs to its own formula.
Vector2 MapGui::WholeMapPlayer(float x, float z) const {
    return {rectMap.x + wWholeMap / 2 + x * Xmap * ratioMap2D3D, rectMap.y + wWholeMap / 2 - z * Ymap * ratioMap2D3D};
}

Vector2 MapGui::MarkerIcon(int id, float x, float z) const {
    const float W = wWholeMap;
    Vector2 p{rectMap.x + W / 2 - x * xMiss * ratioMap2D3D - wWholeLevel / 2,
              rectMap.y + W / 2 + z * yMiss * ratioMap2D3D - wWholeLevel / 2};
    // Markers that sit close together on the picture are nudged apart.
    if (id == 5) {
        p.x += 0.3f * wWholeLevel;
        p.y += 0.2f * wWholeLevel;
    } else if (id == 8 || id == 18) {
        p.x += 0.3f * wWholeLevel;
    }
    return p;
}

void MapGui::Update() {
    if (Step != stepGrowing && Step != stepShrinking) return;
    const float target = Step == stepGrowing ? wWholeMap : wMiniMap;
    timeStep += Time::deltaTime * Speed;
    // The last step sets the exact target, so no rounding or overshoot remains. Before that the
    // width is interpolated: from 200 to 660, a timeStep of 0.5 gives 430.
    if (timeStep >= 1) {
        currentW = target;
        Step = Step == stepGrowing ? stepWhole : stepMini;
    } else {
        currentW = Mathf::Lerp(wFrom, target, timeStep);
    }
    // The left edge moves with the width, which keeps the map against the right side of the
    // screen.
    rectMap = Rect{static_cast<float>(Screen::width) - currentW, 0, currentW, currentW};
}

void MapGui::OnGUI() {
    if (!isActive) return;
    GUI::depth = 2;
    if (Config::guiskin) GUI::skin = Config::guiskin;
    // The style is copied once, after the skin has been set, so that it is taken from the game's
    // skin when there is one.
    if (!initFont) {
        styleNumber_ = GUI::CurrentSkin().GetStyle("GameLabelMission");
        styleNumber_.fontSize = static_cast<int>(std::lround(10 * Config::WidthRatio));
        initFont = true;
    }
    const GameObject* player = playerPosition.get();
    if (!player) {
        // The car may not have existed in Start, so the lookup is repeated until it succeeds.
        // Meanwhile the map is drawn for the world origin.
        playerPosition = MissionCar::Object();
        player = playerPosition.get();
    }
    const Vector3 pos = player ? player->transform().position() : Vector3{};
    const float yaw = player ? player->transform().eulerAngles().y : 0;

    // Shrinking already uses the small view, while growing uses the whole picture.
    if (Step == stepMini || Step == stepShrinking) {
        rectMiniMap = MiniWindow(pos.x, pos.z);
        GUI::DrawTextureWithTexCoords(rectMap, txtMap, rectMiniMap, true);
        GUI::DrawTexture(rectZoom, txtZoom);
        const Matrix4x4 saved = GUI::matrix;
        GUIUtility::RotateAroundPivot(yaw, centerPlayer);
        GUI::DrawTexture(rectMiniPlayer, txtPlayer);
        // Without restoring the matrix, whatever is drawn next would be turned with the arrow.
        GUI::matrix = saved;
        return;
    }

    GUI::DrawTexture(rectMap, txtMap);
    // Markers and arrow wait for the full size, because their positions are worked out from
    // wWholeMap and not from the animated width.
    if (Step != stepWhole) return;
    const ManageMission* mm = manageMission.get();
    for (const Ref<StartMission>& r : allLevelPositions) {
        const StartMission* m = r.get();
        if (!m) continue;
        const Vector3 mp = m->transform()->position();
        const Vector2 icon = MarkerIcon(m->ID, mp.x, mp.z);
        const float side = wWholeLevel;
        GUI::DrawTexture(Rect{icon.x, icon.y, side, side}, txtLevel);
        GUI::Label(Rect{icon.x, icon.y + 0.1f * side, side, wStar}, std::to_string(m->nbMission), styleNumber_);
        int saved = 0;
        // Missions are numbered from 1 and tabStar from 0, so this needs nbMission to follow the
        // catalogue order. A number outside the table shows no stars.
        const int pos01 = m->nbMission - 1;
        if (mm && pos01 >= 0 && pos01 < static_cast<int>(mm->tabStar.size()))
            saved = mm->tabStar[static_cast<size_t>(pos01)];
        const float cx = icon.x + side / 2, sy = icon.y + 0.7f * side;
        GUI::DrawTexture(Rect{cx - 1.2f * wStar, sy, wStar, wStar}, saved >= 1 ? txtStarOn : txtStarOff);
        GUI::DrawTexture(Rect{cx + 0.2f * wStar, sy, wStar, wStar}, saved >= 3 ? txtStarOn : txtStarOff);
        // The middle star is drawn last because it overlaps both neighbours by 0.3 of a star's
        // width and has to lie on top.
        GUI::DrawTexture(Rect{cx - 0.5f * wStar, sy, wStar, wStar}, saved >= 2 ? txtStarOn : txtStarOff);
    }
    const Vector2 at = WholeMapPlayer(pos.x, pos.z);
    const Rect arrow{at.x - wWholePlayer / 2, at.y - wWholePlayer / 2, wWholePlayer, wWholePlayer};
    const Matrix4x4 saved = GUI::matrix;
    GUIUtility::RotateAroundPivot(yaw, Vector2{arrow.x + wWholePlayer / 2, arrow.y + wWholePlayer / 2});
    GUI::DrawTexture(arrow, txtPlayer);
    GUI::matrix = saved;
}

void GenerateMap::Awake() {
    ratioMap2D3D = static_cast<float>(sizePNG) / MapGui::kWorldSize;
    myMiniMap = std::make_shared<Texture2D>(sizePNG, sizePNG, "Minimap");
    // Starts fully transparent, so the exported picture holds just the marks.
    myMiniMap->Fill(Color{0, 0, 0, 0});
    CollectMarkers(allLevelPositions);
}

void GenerateMap::OnGUI() {
    if (GUI::Button(Rect{0, 0, 100, 50}, "Generate Map")) Generate();
}

// Marks each marker with a small cross and writes the PNG, replacing an earlier file. The result
// is an empty path if there is no texture yet or the file cannot be opened or written.
std::filesystem::path GenerateMap::Generate() {
    if (!myMiniMap) return {};
    const Color red{1, 0, 0, 1};
    for (const Ref<StartMission>& r : allLevelPositions) {
        const StartMission* m = r.get();
        if (!m) continue;
        const Vector3 p = m->transform()->position();
        // The world origin falls on the middle of the picture: with sizePNG 1024 and a ratio of
        // 0.5, x = 100 gives column 562.
        const int cx = static_cast<int>(std::lround(p.x * ratioMap2D3D + static_cast<float>(sizePNG) / 2));
        const int cy = static_cast<int>(std::lround(p.z * ratioMap2D3D + static_cast<float>(sizePNG) / 2));
        static constexpr int kCross[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : kCross) {
            const int x = cx + d[0], y = cy + d[1];
            // Tested per pixel, so a cross at the border is cut off instead of being dropped
            // whole.
            if (x >= 0 && y >= 0 && x < sizePNG && y < sizePNG) myMiniMap->SetPixel(x, y, red);
        }
    }
    // The picture goes into the parent of the persistent data folder, not into the folder itself.
    const std::filesystem::path file = Application::persistentDataPath / ".." / "Minimap.png";
    const std::vector<uint8_t> png = myMiniMap->EncodeToPNG();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return out ? file : std::filesystem::path{};
}

}  // namespace rc
