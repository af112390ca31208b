// The minimap on "MapButton": a corner map that grows to the whole map while the map button is held.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

class GameObject;
class ManageMission;
class StartMission;

class MapGui : public Component {
public:
    static constexpr int stepMini = 0, stepGrowing = 1, stepShrinking = 2, stepWhole = 3;
    // The map picture covers this many world units, centred on the origin.
    static constexpr float kWorldSize = 3400;
    // Where a world point lies on the picture, in texture coordinates (origin bottom-left): the
    // picture is the world square seen from above turned half a turn, so u grows towards -x and v
    // towards -z. Both views place everything through it.
    static Vector2 MapUV(float x, float z) { return {0.5f - x / kWorldSize, 0.5f - z / kWorldSize}; }

    // Scene data.
    // txtMap gives way to the picture "img/minimap" wherever that asset is registered.
    TexturePtr txtMap, txtPlayer, txtLevel, txtStarOn, txtStarOff, txtZoom;
    float Speed = 10;
    float ZoomMiniMap = 0.3f;
    // The whole map's factors from world units to picture pixels: the player's arrow (Xmap, Ymap)
    // and the markers (xMiss, yMiss, applied with the opposite sign), as MapUV lays the picture.
    float Xmap = -1, Ymap = -1, xMiss = 1, yMiss = 1;
    // Where the map button sits; unset, the map button on this object (placed by the on-screen
    // controls) gives it.
    Rect buttonRect{0, 0, 0, 0};

    float ZoomMiniMapDIV2 = 0.15f;
    Rect rectMap, rectMiniLevel, rectMiniPlayer, rectMiniMap{0, 0, 0.3f, 0.3f}, rectZoom;
    float wMiniMap = 0, wWholeMap = 0, wFrom = 0, currentW = 0;
    float wMiniPlayer = 0, wWholePlayer = 0, wWholeLevel = 0, wStar = 0, wZoom = 0;
    Vector2 centerPlayer;
    int Step = stepMini;
    float timeStep = 0;
    float ratioMap2D3D = 0;
    bool initFont = false;
    Ref<GameObject> playerPosition;
    std::vector<Ref<StartMission>> allLevelPositions;
    Ref<ManageMission> manageMission;
    bool isActive = true;
    // The whole map was asked for and not yet put away.
    bool wholeMap = false;

    void StartMe();
    void wholemapShow();
    void wholemapHide();
    float ProjectionMap(float v) const { return ratioMap2D3D * v + wWholeMap / 2; }

    // The corner view's window into the picture, centred on the player at (x, z).
    Rect MiniWindow(float x, float z) const;
    // Centre of the player's arrow on the whole map.
    Vector2 WholeMapPlayer(float x, float z) const;
    // Top-left of a marker icon on the whole map, offsets for crowded markers included.
    Vector2 MarkerIcon(int id, float x, float z) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    void Transition(int step);
    GUIStyle styleNumber_;
    bool started_ = false;
};

// A tool that writes a reference picture with every marker as a red cross, for drawing the map picture.
class GenerateMap : public Component {
public:
    std::vector<Ref<StartMission>> allLevelPositions;
    float ratioMap2D3D = 0;
    int sizePNG = 512;
    TexturePtr myMiniMap;

    void Awake() override;
    void OnGUI() override;
    // Draws the crosses into the texture and writes it; returns the file written (empty on failure).
    std::filesystem::path Generate();
};

}  // namespace rc
