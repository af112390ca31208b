// The HUD writer on "Main Camera": objective line with its direction arrow, intro and result labels, warning banner,
// message box, gauges.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/GUIStyle.h"
#include "engine/ui/UI.h"
#include "game/core/Param2Point.h"

namespace rc {

class AudioSource;
class GameObject;
class OneMission;

// A text and a tag; kept for content that pairs a label with a key.
struct OneLabel {
    std::string Text;
    std::string Tag;
};

// One or two lines under the objective while a mission runs, worded by the mission's kind.
struct GaugeLines {
    std::string line1, line2;
    Color color1 = Color::white(), color2 = Color::white();
    // Fills the lines from Config's scores for a mission kind; both empty for kinds without gauges.
    void Compute(const OneMission& m);
};

// GUIStyle::CalcSize of a label drawn every frame, measured again only when the text or what the
// style measures it with (its resolved font and size, its padding) changes.
class MeasuredText {
public:
    Vector2 Size(const GUIStyle& style, std::string_view text);

private:
    bool known_ = false;
    std::string text_;
    std::shared_ptr<Font> font_;  // held, so that a font at the same address is the same font
    int fontSize_ = 0, paddingH_ = 0, paddingV_ = 0;
    Vector2 size_;
};

class Write : public Component {
public:
    // Scene data.
    Ref<AudioSource> audioTypeWriter;
    Ref<GameObject> InstructionCanvas;
    Ref<ui::Text> InstructionText;
    TexturePtr JaugeDamage, JaugeArrest, JaugeFill;

    int sizeTitre = 0;
    std::string msgTopLeft, msgIntro, msgMission, msgPause;
    Color colorTopLeft = Color::white();
    bool isPause = false;
    Rect labelRectTopLeft, labelRectIntro, labelRectMission, labelRectPause, labelRectLeft, radarRectTopLeft;
    bool hasFailedExplication = false;
    std::string failedExplication;
    float nextAvailableLeftY = 0;
    bool labelTopLeft = false, initLabelTopLeft = false, initLabelLeft = false, initPause = false;
    bool labelIntro = false, initLabelIntro = false, labelMission = false, initLabelMission = false;
    Color colorMission = Color::white();
    Color colorRouge{0.88f, 0, 0, 1};
    Color colorVert{0, 0.88f, 0, 1};
    TexturePtr RadarTexture;
    bool hasRadar = false;
    Vector2 radarCenter;
    Ref<GameObject> radarTarget, radarFrom;
    Param2Point myParam2Point;
    float deltaIntro = 0;
    bool labelLimit = false;
    bool radarAlert = false;
    float beginCountAlert = 0;
    bool activeAlert = false;
    bool isInstruction = false;
    std::string msgInstruction;
    int countLettreInstruction = 0;
    float countTotalInstruction = 0, countDelayInstruction = 0, countTimeInstruction = 0, delayInstruction = 0;
    TexturePtr JaugeRightCurrent;
    float filldamageMax = 0, filldamageMin = 0;
    Rect rectTextureD, rectTextureFillD;
    std::string msgLimit;

    void ecrireTopLeft(std::string_view msg, int color, bool radar);
    void changeBeacon(GameObject* target);
    void ecrireMission(std::string_view msg, int color);
    void ecrireIntro(std::string_view msg, float time);
    void ecrireLimit(bool write, std::string_view msg);
    void InstructionMsg(std::string_view msg, float time, float delay);
    void InstructionBegin();
    void InstructionEnd();
    void Clear();
    void ecrirePause();
    void clearPause();

    // What the message box shows now.
    std::string_view InstructionShown() const;

    void Awake() override;
    void Update() override;
    void OnGUI() override;

private:
    void LayoutTopRight(GUIStyle& style, int size, const Color& color, std::string_view text, Rect& out) const;
    void DrawGauges();
    void RunTypewriter(float dt);

    GUIStyle styleTopLeft_, styleIntro_, styleMission_, stylePause_, styleLimit_, styleLeft_, styleLeft2_;
    bool initStyles_ = false;
    GaugeLines gauge_;
    MeasuredText gaugeSize1_, gaugeSize2_;
    std::string shown_;
};

// Adds the HUD's named styles to a skin that lacks them: outlined-looking white text, right-aligned
// top-right labels, a centred banner and mission caption, left-aligned dashboard figures.
void AddHudStyles(GUISkin& skin);

}  // namespace rc
