/*
 * Draws the mission HUD in immediate mode and runs the typewriter message box. The ecrire methods
 * only store a text, raise its flag and, where the label is laid out, clear its init flag; OnGUI
 * then measures the label once and draws it from the stored rectangle. Update advances the timers,
 * the arrow's angle, the wrong-way alert and the typed text. Pause, intro and mission labels each
 * take the screen alone, in that order of priority. The gauges hang below the objective label, so
 * its rectangle has to be laid out before theirs.
 */
#include "game/missions/Write.h"

#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/core/Utils.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionText.h"

namespace rc {

namespace {

// Scales a design size to the screen and rounds to the nearest whole pixel: 15 at a WidthRatio of
// 1.5 is 22.5 and gives 23.
int Px(float size) { return static_cast<int>(std::lround(size * Config::WidthRatio)); }

float ScreenW() { return static_cast<float>(Screen::width); }
float ScreenH() { return static_cast<float>(Screen::height); }

// The skin is loaded on first use and shared through Config::guiskin. If the asset is missing, an
// empty skin takes its place, so the reference returned is valid either way.
GUISkin& Skin() {
    if (!Config::guiskin) Config::guiskin = Resources::LoadAsset<GUISkin>("MainGui");
    if (!Config::guiskin) Config::guiskin = std::make_shared<GUISkin>();
    return *Config::guiskin;
}

// Distance gauges warn in orange past the first limit and in red past the second.
Color DistanceColor(float distance, const OneMission& m) {
    // The outer limit is tested first, because a distance past it is past the inner one too. With
    // opt1 30 and opt2 50, 60 is red, 30 is already orange and 29 is white.
    if (distance >= m.opt2) return Color{0.9f, 0.18f, 0.18f, 1};
    if (distance >= m.opt1) return Color{0.9f, 0.46f, 0.17f, 1};
    return Color::white();
}

}  // namespace

void AddHudStyles(GUISkin& skin) {
    auto add = [&skin](const char* name, TextAnchor align, FontStyle fs, int size) {
        // A style the skin already has is kept, so the skin's own look wins and calling this again
        // adds nothing.
        if (skin.FindStyle(name)) return;
        GUIStyle s(name);
        s.alignment = align;
        s.fontStyle = fs;
        // These are unscaled design sizes; the HUD sets scaled ones with Px on its own copies of
        // the styles.
        s.fontSize = size;
        s.normal.textColor = Color::white();
        skin.AddStyle(std::move(s));
    };
    add("GameLabelTopLeft", TextAnchor::UpperRight, FontStyle::Bold, 19);
    add("GameLabelLimit", TextAnchor::MiddleCenter, FontStyle::Bold, 32);
    add("GameLabelLeft", TextAnchor::UpperRight, FontStyle::Bold, 15);
    add("GameLabelLeft2", TextAnchor::UpperRight, FontStyle::Normal, 13);
    add("GameLabelMission", TextAnchor::MiddleCenter, FontStyle::Bold, 10);
    add("GameLabelSpeed", TextAnchor::MiddleLeft, FontStyle::Bold, 16);
    add("GameLabelDist", TextAnchor::MiddleLeft, FontStyle::Normal, 13);
    add("PauseBT", TextAnchor::MiddleCenter, FontStyle::Bold, 20);
    add("Label", TextAnchor::MiddleCenter, FontStyle::Normal, 18);
    add("CreditTitre", TextAnchor::UpperCenter, FontStyle::Bold, 24);
    add("CreditText", TextAnchor::UpperCenter, FontStyle::Normal, 16);
}

void GaugeLines::Compute(const OneMission& m) {
    line1.clear();
    line2.clear();
    color1 = color2 = Color::white();
    const float score = Config::currentScore;
    // A score of exactly -1 means that no distance has been measured yet, and the distance kinds
    // then show dashes.
    const bool measured = score != -1.0f;
    switch (m.Type) {
        case Config::typeCheckpoint: {
            line1.append("Time : ").append(Config::winScore).append(" sec");
            // For checkpoints the score is only a flag: any nonzero value means the event has
            // happened. Whether that is good depends on opt1, so cones and borders turn red and
            // the speed goal turns green.
            const bool touched = score != 0;
            if (m.opt1 == 0) {
                line2 = touched ? "Touched Cones : YES" : "Touched Cones : NO";
                if (touched) color2 = Color{0.88f, 0, 0, 1};
            } else if (m.opt1 == 1) {
                line2 = touched ? "Reach 200 km/h : YES" : "Reach 200 km/h : NO";
                if (touched) color2 = Color{0, 0.88f, 0, 1};
            } else if (m.opt1 == 2) {
                line2 = touched ? "Touched Border : YES" : "Touched Border : NO";
                if (touched) color2 = Color{0.88f, 0, 0, 1};
            }
            break;
        }
        case Config::typeFollowMe:
            if (!measured) {
                line1 = "Max Distance : -- m";
            } else {
                line1 = "Max Distance : ";
                AppendFixed(line1, score, 1);
                line1 += " m";
                // The line prints currentScore, while its colour follows the distance held as text
                // in Config::winScore. Text without a leading number parses as 0.
                color1 = DistanceColor(std::strtof(Config::winScore.c_str(), nullptr), m);
            }
            break;
        case Config::typeParcours:
            line1.append("Stars collected: ").append(FormatNumber(score)).append(" / 2");
            break;
        case Config::typeRace:
            line1.append("Position : ").append(Utils::NbToPos(static_cast<int>(std::floor(Config::currentScore2))));
            break;
        case Config::typeDemolition:
            line1.append("Destroyed Cars : ").append(FormatNumber(score));
            line2.append("Timeleft : ").append(Config::winScore).append(" sec");
            break;
        case Config::typeMeeting:
            line1.append("Timeleft : ").append(Config::winScore).append(" sec");
            line2.append("Distance : ").append(FormatNumber(score)).append(" m");
            break;
        case Config::typeShakeOff:
            line1 = "Arrest : ";
            // CarDamage is a fraction, so 0.5 is shown as 50 %.
            AppendFixed(line1, Config::CarDamage * 100, 0);
            line1 += " %";
            break;
        case Config::typeArrest:
            line1.append("Timeleft : ").append(Config::winScore).append(" sec");
            break;
        case Config::typeFollowMeCopter:
            if (!measured) {
                line1 = "Distance : -- m";
                line2 = "Max Distance : -- m";
            } else {
                line1.append("Distance : ").append(Config::winScore).append(" m");
                color1 = DistanceColor(std::strtof(Config::winScore.c_str(), nullptr), m);
                line2 = "Max Distance : ";
                AppendFixed(line2, score, 1);
                line2 += " m";
            }
            break;
        case Config::typeDriveBoss:
            line1.append("Violations : ").append(FormatNumber(score));
            line2.append("Maxspeed : ").append(FormatNumber(Config::currentScore2)).append(" km/h");
            break;
        default:
            break;
    }
}

void Write::Awake() {
    colorRouge = Color{0.88f, 0, 0, 1};
    colorVert = Color{0, 0.88f, 0, 1};
    colorTopLeft = Color::white();
    hasFailedExplication = isPause = isInstruction = false;
    if (GameObject* box = InstructionCanvas.get()) box->SetActive(false);

    RadarTexture = Resources::LoadAsset<Texture2D>("img/fleche");
    const float wr = Config::WidthRatio;
    // Empty rectangles are a valid start: the gauges are placed from the objective label's y and
    // height, so without an objective they begin near the top of the screen.
    labelRectTopLeft = labelRectIntro = labelRectMission = labelRectPause = labelRectLeft = Rect{};
    // The x stays 0 until OnGUI knows how wide the objective label is. radarCenter is half the
    // picture's size, the point the arrow turns about.
    radarRectTopLeft = Rect{0, 2 * wr, 54 * wr, 54 * wr};
    radarCenter = Vector2{27 * wr, 27 * wr};
    radarFrom = MissionCar::Object();

    // The gauge picture is 256 x 50, drawn at 0.57 x 0.54 of that; its fill band runs from 58/256 to
    // 247/256 of the width, measured from the right edge.
    const float g = 256 * 0.57f * wr;
    // At a WidthRatio of 1 the picture is 145.92 wide, the limits are about 140.8 and 33.1, and a
    // full bar is about 107.7 wide.
    filldamageMax = g * 0.96484375f;
    filldamageMin = g * 0.2265625f;
    const float h = 50 * 0.54f * wr;
    rectTextureD = Rect{ScreenW() - g, 0, g, h};
    rectTextureFillD = Rect{rectTextureD.x + filldamageMin, 0, 0, h};
    JaugeRightCurrent = JaugeDamage;
    // OnGUI fetches these styles by name on its first pass, so they have to be in the skin before
    // then.
    AddHudStyles(Skin());
}

void Write::ecrireTopLeft(std::string_view msg, int color, bool radar) {
    // Races arm the wrong-way alert; every other objective disarms it.
    radarAlert = Config::currentMISSION && Config::currentMISSION->Type == Config::typeRace;
    hasRadar = radar;
    // Without a "Beacon" object the previous target stays in place.
    if (GameObject* beacon = GameObject::Find("Beacon")) radarTarget = beacon;
    msgTopLeft.assign(msg);
    // Any colour other than 0, 1 or 2 keeps the one already set.
    if (color == 0)
        colorTopLeft = Color::white();
    else if (color == 1)
        colorTopLeft = colorRouge;
    else if (color == 2)
        colorTopLeft = colorVert;
    labelTopLeft = true;
    // Forces a new layout, which also moves the arrow next to the new text.
    initLabelTopLeft = false;
}

void Write::changeBeacon(GameObject* target) { radarTarget = target; }

// Closes the message box before showing the label. Any nonzero colour means red here; there is no
// green as in ecrireTopLeft. A failure explanation becomes a second line, so failedExplication and
// its flag have to be set before this call.
void Write::ecrireMission(std::string_view msg, int color) {
    InstructionEnd();
    colorMission = color != 0 ? colorRouge : Color::white();
    msgMission.assign(msg);
    if (hasFailedExplication) msgMission.append("\n").append(failedExplication);
    labelMission = true;
    initLabelMission = false;
}

// The label lasts for time seconds, counted down by Update; with a time of 0 it does not appear.
void Write::ecrireIntro(std::string_view msg, float time) {
    msgIntro.assign(msg);
    deltaIntro = time;
    labelIntro = true;
    initLabelIntro = false;
}

// Shares the banner with the wrong-way alert. While that alert is being evaluated, Update
// overwrites both the text and the flag every frame.
void Write::ecrireLimit(bool write, std::string_view msg) {
    labelLimit = write;
    msgLimit.assign(msg);
}

// Restarts the box from the first letter. Time runs from this call and includes the delay: with
// time 5 and delay 0.5, typing starts after half a second and the box closes just past 5 s. A time
// of 0 stands for 99999 s, in effect until InstructionEnd is called.
void Write::InstructionMsg(std::string_view msg, float time, float delay) {
    if (ui::Text* t = InstructionText.get()) t->text.clear();
    shown_.clear();
    if (GameObject* box = InstructionCanvas.get()) box->SetActive(true);
    msgInstruction.assign(msg);
    isInstruction = true;
    countLettreInstruction = 0;
    countTimeInstruction = 0;
    countDelayInstruction = 0;
    delayInstruction = delay;
    countTotalInstruction = time == 0 ? 99999.0f : time;
}

// Sets the instruction state with no text: RunTypewriter has nothing to type, but OnGUI leaves out
// the objective and gauges until InstructionEnd.
void Write::InstructionBegin() {
    msgInstruction.clear();
    shown_.clear();
    isInstruction = true;
}

void Write::InstructionEnd() {
    isInstruction = false;
    if (GameObject* box = InstructionCanvas.get()) box->SetActive(false);
    // RunTypewriter is no longer called once isInstruction is false, so a typing sound still
    // playing has to be stopped here.
    if (AudioSource* a = audioTypeWriter.get(); a && a->isPlaying()) a->Stop();
}

std::string_view Write::InstructionShown() const { return shown_; }

// Drops the labels, the banner and the message box. The pause state is separate and stays as it
// is.
void Write::Clear() {
    labelIntro = labelTopLeft = labelMission = labelLimit = false;
    msgLimit.clear();
    deltaIntro = 0;
    radarAlert = false;
    InstructionEnd();
}

void Write::ecrirePause() {
    msgPause =
        Config::MissionStep != Config::mstepNone ? "Pause : Mission " + std::to_string(Config::nbMission) : "Pause";
    isPause = true;
    initPause = false;
}

// Has the objective and mission labels measured again when they are next drawn.
void Write::clearPause() {
    isPause = false;
    initLabelTopLeft = false;
    initLabelMission = false;
}

void Write::Update() {
    const float dt = Time::deltaTime;
    deltaIntro = std::fmax(0.0f, deltaIntro - dt);

    // The car may not have existed at Awake, or may have gone since, so it is looked up until one
    // is found.
    if (!radarFrom) radarFrom = MissionCar::Object();
    const GameObject* target = radarTarget.get();
    const GameObject* from = radarFrom.get();
    if (hasRadar && target && from) {
        // Leaves in angleXZ the angle that the alert tests below and that OnGUI turns the arrow
        // by.
        myParam2Point.calculParam(from->transform().position(), target->transform().position(),
                                  from->transform().rotation().eulerAngleY());
        if (radarAlert && Config::Step == Config::stepInGame) {
            // Facing away for over 2 s raises the alert; it fades 1.5 times as fast once back on track.
            const float a = std::fabs(myParam2Point.angleXZ);
            // The count stops rising once the alert is on, so it stays just above 2 however long
            // the car faces away. Clearing it then takes about 2 / 1.5 = 1.3 s of facing the right
            // way. The gap between the two thresholds keeps the banner from flickering when the
            // angle swings around 90.
            if (a > 90 && !activeAlert) {
                beginCountAlert += dt;
                if (beginCountAlert > 2) activeAlert = true;
            } else if (a < 90 && beginCountAlert > 0) {
                beginCountAlert -= 1.5f * dt;
                if (beginCountAlert <= 0) activeAlert = false;
            }
            msgLimit = "!! Wrong Way !!";
            labelLimit = activeAlert;
        }
    }
    if (isInstruction) RunTypewriter(dt);
}

void Write::RunTypewriter(float dt) {
    if (msgInstruction.empty()) return;
    // One clock serves both the opening delay and the total time; nothing is typed before the
    // delay has passed.
    if (countTotalInstruction > countDelayInstruction) {
        countDelayInstruction += dt;
        if (countDelayInstruction < delayInstruction) return;
        if (countDelayInstruction > countTotalInstruction) {
            InstructionEnd();
            return;
        }
    }
    AudioSource* sound = audioTypeWriter.get();
    // The test includes the full length so that the last letter is shown too. "Hi" goes through
    // prefixes of 0, 1 and 2 letters; at 3 the typing is over and the sound is stopped.
    if (countLettreInstruction <= static_cast<int>(msgInstruction.size())) {
        countTimeInstruction += dt;
        shown_.assign(msgInstruction, 0, static_cast<size_t>(countLettreInstruction));
        if (ui::Text* t = InstructionText.get()) t->text = shown_;
        if (countTimeInstruction > 0.06f) {
            ++countLettreInstruction;
            // Subtracting the step instead of zeroing the timer carries the remainder over, so the
            // pace stays at 0.06 s a letter. At most one letter is added per frame, and a slow
            // frame's surplus is caught up in later ones.
            countTimeInstruction -= 0.06f;
            if (sound && !sound->isPlaying()) sound->Play();
        }
    } else if (sound && sound->isPlaying()) {
        sound->Stop();
    }
}

// Sizes a label and sets it flush with the right screen edge. Font size and padding have to be set
// before CalcSize, which measures with them. With both ratios at 1 and an 800 wide screen, a
// measured width of 100 gives a width of 110 at x 690.
void Write::LayoutTopRight(GUIStyle& style, int size, const Color& color, std::string_view text, Rect& out) const {
    style.fontSize = Px(static_cast<float>(size));
    style.padding.right = Px(10);
    style.normal.textColor = color;
    const Vector2 s = style.CalcSize(text);
    const float width = s.x + static_cast<float>(Px(10));
    out = Rect{ScreenW() - width, 12 * Config::HeightRatio, width, s.y + 4 * Config::WidthRatio};
}

void Write::OnGUI() {
    GUI::depth = 1;
    GUISkin& skin = Skin();
    if (!initStyles_) {
        // Each label gets its own copy, so setting a size or colour for one changes neither the
        // others nor the shared skin.
        styleTopLeft_ = styleIntro_ = styleMission_ = stylePause_ = skin.GetStyle("GameLabelTopLeft");
        styleLimit_ = skin.GetStyle("GameLabelLimit");
        styleLimit_.fontSize = Px(32);
        styleLeft_ = skin.GetStyle("GameLabelLeft");
        styleLeft2_ = skin.GetStyle("GameLabelLeft2");
        initStyles_ = true;
    }

    if (isPause) {
        if (!initPause) {
            LayoutTopRight(stylePause_, 22, Color::white(), msgPause, labelRectPause);
            initPause = true;
        }
        GUI::Label(labelRectPause, msgPause, stylePause_);
        return;
    }
    // labelIntro stays set after the time is up; it is deltaIntro reaching 0 that lets the rest of
    // the HUD through.
    if (labelIntro && deltaIntro > 0) {
        if (!initLabelIntro) {
            LayoutTopRight(styleIntro_, 22, Color::white(), msgIntro, labelRectIntro);
            initLabelIntro = true;
        }
        GUI::Label(labelRectIntro, msgIntro, styleIntro_);
        return;
    }
    if (labelMission) {
        if (!initLabelMission) {
            LayoutTopRight(styleMission_, 30, colorMission, msgMission, labelRectMission);
            initLabelMission = true;
        }
        GUI::Label(labelRectMission, msgMission, styleMission_);
        return;
    }

    // Drawn before the message box test, so the warning stays visible while a message is being
    // typed.
    if (labelLimit) GUI::Label(Rect{0, 0.15f * ScreenH(), ScreenW(), 50 * Config::WidthRatio}, msgLimit, styleLimit_);
    if (isInstruction) return;
    if (Config::Step == Config::stepIntroCam || !Config::showGUI) return;

    if (Config::ShowCarDamage) {
        // labelRectLeft is filled by DrawGauges further down, so this uses the rectangle from an
        // earlier pass, or an empty one at first.
        const float y = labelRectLeft.y + labelRectLeft.height + 8 * Config::WidthRatio + nextAvailableLeftY;
        const float fillW = (filldamageMax - filldamageMin) * Config::CarDamage;
        // The right end of the fill stays put and the left end moves outwards as damage grows. The
        // fill is drawn first so that the gauge picture lies over it.
        rectTextureFillD = Rect{ScreenW() - filldamageMin - fillW, y, fillW, rectTextureD.height};
        GUI::DrawTexture(rectTextureFillD, JaugeFill);
        GUI::DrawTexture(Rect{rectTextureD.x, y, rectTextureD.width, rectTextureD.height}, JaugeRightCurrent);
    }

    if (labelTopLeft) {
        if (!initLabelTopLeft) {
            LayoutTopRight(styleTopLeft_, 19, colorTopLeft, msgTopLeft, labelRectTopLeft);
            // The arrow overlaps the label's left edge by a tenth of its own width: 54 wide, it
            // starts 48.6 to the left.
            if (hasRadar) radarRectTopLeft.x = labelRectTopLeft.x - 0.9f * radarRectTopLeft.width;
            initLabelTopLeft = true;
        }
        GUI::Label(labelRectTopLeft, msgTopLeft, styleTopLeft_);
        if (hasRadar && radarTarget) {
            // The rotation applies to whatever is drawn after it, so the matrix is put back once
            // the arrow is done.
            const Matrix4x4 saved = GUI::matrix;
            GUIUtility::RotateAroundPivot(
                myParam2Point.angleXZ, Vector2{radarRectTopLeft.x + radarCenter.x, radarRectTopLeft.y + radarCenter.y});
            GUI::DrawTexture(radarRectTopLeft, RadarTexture);
            GUI::matrix = saved;
        }
    }

    if (Config::MissionStep != Config::mstepInGame) return;
    DrawGauges();
}

Vector2 MeasuredText::Size(const GUIStyle& style, std::string_view text) {
    std::shared_ptr<Font> font = style.ResolvedFont();
    const int fontSize = style.ResolvedFontSize();
    const int h = style.padding.horizontal(), v = style.padding.vertical();
    // known_ is needed because an empty text with no font and zero sizes would otherwise match the
    // initial fields before anything was measured.
    if (known_ && text == text_ && font == font_ && fontSize == fontSize_ && h == paddingH_ && v == paddingV_)
        return size_;
    size_ = style.CalcSize(text);
    text_.assign(text);
    font_ = std::move(font);
    fontSize_ = fontSize;
    paddingH_ = h;
    paddingV_ = v;
    known_ = true;
    return size_;
}

void Write::DrawGauges() {
    const OneMission* m = Config::currentMISSION;
    if (!m) return;
    if (!initLabelLeft) {
        styleLeft_.fontSize = Px(15);
        styleLeft2_.fontSize = Px(13);
        styleLeft_.padding.right = styleLeft2_.padding.right = Px(10);
        // The text itself is white so that GUI::color alone decides each line's colour.
        styleLeft_.normal.textColor = styleLeft2_.normal.textColor = Color::white();
        initLabelLeft = true;
    }
    gauge_.Compute(*m);
    // An empty first line marks a mission kind without gauges.
    if (gauge_.line1.empty()) return;
    const Vector2 s1 = gaugeSize1_.Size(styleLeft_, gauge_.line1);
    const Vector2 s2 = gauge_.line2.empty() ? Vector2{0, 0} : gaugeSize2_.Size(styleLeft2_, gauge_.line2);
    // The wider line's size, height included, serves both lines, so they share one left edge and
    // one row height.
    const Vector2 s = s2.x > s1.x ? s2 : s1;
    const float width = s.x + static_cast<float>(Px(10));
    labelRectLeft = Rect{ScreenW() - width, labelRectTopLeft.y + 6 * Config::HeightRatio + labelRectTopLeft.height,
                         width, s.y + 6 * Config::WidthRatio};
    GUI::color = gauge_.color1;
    GUI::Label(labelRectLeft, gauge_.line1, styleLeft_);
    if (!gauge_.line2.empty()) {
        GUI::color = gauge_.color2;
        GUI::Label(Rect{labelRectLeft.x, labelRectLeft.y + labelRectLeft.height + Config::WidthRatio,
                        labelRectLeft.width, labelRectLeft.height},
                   gauge_.line2, styleLeft2_);
    }
    // The tint is global GUI state and would colour whatever is drawn next.
    GUI::color = Color::white();
}

}  // namespace rc
