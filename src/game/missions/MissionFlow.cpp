/*
 * Builds in code the objects of the mission flow: camera writer, message box, dialogs, car pop-up,
 * bonus star root, minimap and dashboard, and wires them to each other. The helpers at the top
 * make one element each, the Build functions fill one dialog panel each, and BuildMissionFlow runs
 * them in order and joins what they leave behind. The mission manager has to exist before the
 * dialogs, because button listeners keep its pointer, and each panel must be stored in
 * ManageDialog before its later buttons are added. The dialogs are hidden only at the end, and
 * markers and bonus stars are added separately by the last two functions.
 */
#include "game/missions/MissionFlow.h"

#include "game/controls/PadArt.h"

#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"
#include "game/missions/CarPopup.h"
#include "game/missions/LoadingMissionGui.h"
#include "game/missions/LostGui.h"
#include "game/missions/ManageDialog.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MapGui.h"
#include "game/missions/PauseGui.h"
#include "game/missions/StarsMain.h"
#include "game/missions/StartMission.h"
#include "game/missions/ToolBoard.h"
#include "game/missions/WinGui.h"
#include "game/missions/Write.h"
#include "game/services/crosspromo/OVO_HandlerCanvas.h"

namespace rc {

namespace {

// Plain stand-in pictures until the art arrives: one colour, named after the asset.
TexturePtr Plain(const char* name, Color c) { return PadArt::Solid(c, name); }

// Creates a new object under `parent`, puts one element of type T on it and returns that element,
// so callers reach the object through gameObject(). The rectangle is set only after AddComponent
// has returned, so it isn't there yet while the component is being added.
template <class T = ui::Element>
T* Add(const char* name, GameObject* parent, Rect rect) {
    GameObject* obj = GameObject::Create(name, parent);
    T* e = obj->AddComponent<T>();
    e->rect = rect;
    return e;
}

// The text is taken by value and moved into the element, so a caption built on the spot is not
// copied a second time.
ui::Text* AddText(const char* name, GameObject* parent, Rect rect, int size, std::string text = {}) {
    ui::Text* t = Add<ui::Text>(name, parent, rect);
    t->fontSize = size;
    t->text = std::move(text);
    return t;
}

constexpr Color kButtonFace{0.2f, 0.27f, 0.36f, 0.95f};
constexpr Color kGoFace{0.1f, 0.45f, 0.15f, 0.95f};

// A button: a face the size of its rectangle (darker while held) and its caption as a child text.
ui::Button* AddButton(const char* name, GameObject* parent, Rect rect, const char* caption, Color face = kButtonFace) {
    ui::Button* b = Add<ui::Button>(name, parent, rect);
    auto* image = b->gameObject()->AddComponent<ui::Image>();
    // Button and face are two elements on the same object, each with a rectangle of its own, so
    // both have to be given the same one.
    image->rect = rect;
    image->color = face;
    // The caption starts at 0, 0 because its place counts from the button's corner, not from the
    // panel's. ControlFace and the callers of GetComponentInChildren rely on this layout: image on
    // the button, text in a child.
    AddText((std::string(name) + "Text").c_str(), b->gameObject(), Rect{0, 0, rect.width, rect.height}, 20, caption);
    return b;
}

// The three goal lines of a dialog, 3, 2 and 1 stars down, each behind a row of that many small lit
// stars: the rows start at (x, y), their texts `textWidth` wide beside them.
template <class Dialog>
void GoalRows(Dialog& gui, const std::string& prefix, GameObject* parent, float x, float y, float textWidth,
              const TexturePtr& star) {
    // The order here must match `count` below: row 0 is the three-star goal and row 2 the one-star
    // goal.
    Ref<ui::Text>* lines[] = {&gui.goalScore3, &gui.goalScore2, &gui.goalScore1};
    for (int row = 0; row < 3; ++row) {
        const int count = 3 - row;
        const float top = y + 35.0f * static_cast<float>(row);
        const std::string name = prefix + std::to_string(count);
        // The small stars of one row share a name, such as "WinGoal3Stars" three times, so a
        // search by name can't tell them apart.
        for (int i = 0; i < count; ++i) {
            // Each row starts 12 further right, half the 24 step between stars, which keeps the
            // rows centred over each other. With x = 272 the stars start at 272, 296 and 320, then
            // at 284 and 308, then at 296, all around 307.
            const float left = x + 12.0f * static_cast<float>(row) + 24.0f * static_cast<float>(i);
            Add<ui::Image>((name + "Stars").c_str(), parent, Rect{left, top + 4, 22, 22})->sprite = star;
        }
        // The widest row ends at x + 70 (two steps of 24 plus a star of 22), so a text at x + 78
        // leaves a gap of 8 and the three texts line up.
        ui::Text* t = AddText(name.c_str(), parent, Rect{x + 78, top, textWidth, 30}, 18);
        t->alignment = ui::TextAnchor::MiddleLeft;
        *lines[row] = t;
    }
}

// The face of a control-scheme button, which the pause dialog paints with the chosen / not chosen picture.
ui::Image* ControlFace(ui::Button* b) {
    // Works only on a button made by AddButton, which puts the Image on the button's own object.
    auto* face = b->gameObject()->GetComponent<ui::Image>();
    // White replaces the button colour so that it doesn't tint the picture painted on the face.
    face->color = Color::white();
    return face;
}

GameObject* Panel(const char* name, GameObject* parent, Rect rect) { return Add(name, parent, rect)->gameObject(); }

// A dark glass panel behind a dialog's contents, so its texts read over any scenery. Made first,
// so it draws under the panel's other elements.
void Backdrop(GameObject* panel, float width, float height) {
    auto* glass = Add<ui::Image>("Backdrop", panel, Rect{0, 0, width, height});
    glass->color = Color{0.05f, 0.07f, 0.1f, 0.82f};
}

// Made once per BuildMissionFlow call and handed to the loading dialog, the win dialog and the
// minimap, so lit and unlit stars look the same in all three.
struct Sprites {
    TexturePtr starOn = PadArt::Star(Color{1, 0.85f, 0.1f, 1}, "StarOn");
    TexturePtr starOff = PadArt::Star(Color{0.35f, 0.35f, 0.38f, 1}, "StarOff");
};

void BuildLoading(GameObject* canvas, ManageDialog& dialogs, const Sprites& sp, ManageMission* manager) {
    GameObject* panel = Panel("LoadingMission", canvas, Rect{100, 40, 600, 400});
    Backdrop(panel, 600, 400);
    dialogs.LoadingMission = panel;
    // The script sits on an object of its own outside the canvas, so hiding the panel doesn't
    // switch the script off. The win, lost and pause dialogs are split the same way.
    auto* gui = GameObject::Create("LoadingMissionBox")->AddComponent<LoadingMissionGui>();
    gui->StarOn = sp.starOn;
    gui->StarOff = sp.starOff;

    // This page and UIRefuel below cover the same 600 by 400 area of the panel. The mission page
    // is left active and the refuel page starts hidden, so the two don't draw over each other.
    GameObject* mission = Panel("UILoadingMission", panel, Rect{0, 0, 600, 400});
    gui->UILoadingMission = mission;
    gui->NbMission = AddText("NbMission", mission, Rect{0, 10, 600, 30}, 22);
    gui->NameMission = AddText("NameMission", mission, Rect{0, 40, 600, 36}, 30);
    gui->Objective = AddText("Objective", mission, Rect{0, 80, 600, 26}, 20);
    // Below the titles the left part is kept clear for the advert banner the dialog asks for (a
    // medium rectangle centred at 31 % of the screen's width); the briefing and goals sit right.
    gui->Label1 = AddText("Label1", mission, Rect{270, 118, 320, 24}, 18);
    gui->Label2 = AddText("Label2", mission, Rect{270, 143, 320, 24}, 18);
    gui->Label3 = AddText("Label3", mission, Rect{270, 168, 320, 24}, 18);
    // The goal texts start at 272 + 78 = 350 and are 245 wide, so they end at 595, just inside the
    // panel's 600.
    GoalRows(*gui, "LoadingGoal", mission, 272, 205, 245, sp.starOn);
    // The stars this mission has earned so far, under the banner.
    AddText("LoadingBest", mission, Rect{20, 318, 220, 22}, 16, "Your best");
    gui->Star1 = Add<ui::Image>("LoadingStar1", mission, Rect{80, 342, 30, 30});
    gui->Star2 = Add<ui::Image>("LoadingStar2", mission, Rect{115, 342, 30, 30});
    gui->Star3 = Add<ui::Image>("LoadingStar3", mission, Rect{150, 342, 30, 30});
    ui::Button* go = AddButton("BtGo", mission, Rect{355, 322, 150, 60}, "GO", kGoFace);
    // The listener keeps the bare manager pointer, so the manager must outlive this button.
    go->onClick.AddListener([manager] { manager->onClickLaunchMission(); });
    gui->BtGo = go->gameObject();
    // Takes exactly the place of the GO button, so that one can stand in for the other. Both are
    // handed to the dialog as whole objects, which lets it switch a button together with its
    // caption.
    GameObject* loading = Panel("BtLoading", mission, Rect{355, 322, 150, 60});
    gui->BtLoading = loading;
    gui->Loading = AddText("Loading", loading, Rect{0, 0, 150, 60}, 22, "LOADING");

    GameObject* refuel = Panel("UIRefuel", panel, Rect{0, 0, 600, 400});
    refuel->SetActive(false);
    gui->UIRefuel = refuel;
    AddText("RefuelTitle", refuel, Rect{0, 20, 600, 40}, 30, "Need gas !");
    gui->KMtext = AddText("KMtext", refuel, Rect{0, 90, 600, 30}, 20);
    gui->Speedtext = AddText("Speedtext", refuel, Rect{0, 125, 600, 30}, 20);
    gui->Startext = AddText("Startext", refuel, Rect{0, 160, 600, 30}, 20);
    Add<ui::Image>("RefuelBar", refuel, Rect{100, 220, 400, 20});
    // Added after RefuelBar with the same rectangle, so the fill lies over the track.
    ui::Image* fill = Add<ui::Image>("RefuelFill", refuel, Rect{100, 220, 400, 20});
    // The fill amount takes effect only on an image of the Filled type; at 0 the bar starts out
    // empty.
    fill->type = ui::Image::Type::Filled;
    fill->fillAmount = 0;
    gui->foregroundProgress = fill;
    ui::Button* goFuel = AddButton("BtGoFUEL", refuel, Rect{225, 320, 150, 60}, "GO", kGoFace);
    goFuel->onClick.AddListener([manager] { manager->onClickLoadingRefuelEnd(); });
    gui->BtGoFUEL = goFuel->gameObject();
    GameObject* loadingFuel = Panel("BtLoadingFUEL", refuel, Rect{225, 320, 150, 60});
    gui->BtLoadingFUEL = loadingFuel;
    gui->LoadingFUEL = AddText("LoadingFUEL", loadingFuel, Rect{0, 0, 150, 60}, 22, "REFUEL");
}

// Fills the win panel except for its Continue and Retry buttons. BuildMissionFlow adds those later
// and finds the panel through dialogs.WinUI, so that field must be set here.
WinGui* BuildWin(GameObject* canvas, ManageDialog& dialogs, const Sprites& sp) {
    GameObject* panel = Panel("WinUI", canvas, Rect{100, 60, 600, 360});
    Backdrop(panel, 600, 360);
    dialogs.WinUI = panel;
    GameObject* box = GameObject::Create("WinBox");
    auto* gui = box->AddComponent<WinGui>();
    gui->StarOn = sp.starOn;
    gui->StarOff = sp.starOff;
    // Each of the two sounds gets a child object of its own, so that the dialog can address the
    // sources separately.
    auto* win = GameObject::Create("WinSound", box)->AddComponent<AudioSource>();
    win->playOnAwake = false;
    gui->audioWin = win;
    auto* star = GameObject::Create("StarSound", box)->AddComponent<AudioSource>();
    star->playOnAwake = false;
    gui->audioStar = star;
    gui->Star1 = Add<ui::Image>("WinStar1", panel, Rect{210, 20, 50, 50});
    gui->Star2 = Add<ui::Image>("WinStar2", panel, Rect{275, 20, 50, 50});
    gui->Star3 = Add<ui::Image>("WinStar3", panel, Rect{340, 20, 50, 50});
    gui->myScore = AddText("WinScore", panel, Rect{0, 85, 600, 34}, 26);
    // The texts start at 130 + 78 = 208 and end at 588 of the panel's 600. The last row ends at
    // 130 + 70 + 30 = 230, which leaves 50 free above the buttons at 280.
    GoalRows(*gui, "WinGoal", panel, 130, 130, 380, sp.starOn);
    return gui;
}

// Makes the panel and its script but no buttons. The script is returned because BuildMissionFlow
// still has to give it the retry caption and the abort button once those exist.
LostGui* BuildLost(GameObject* canvas, ManageDialog& dialogs) {
    GameObject* panel = Panel("LostUI", canvas, Rect{150, 120, 500, 240});
    Backdrop(panel, 500, 240);
    dialogs.LostUI = panel;
    GameObject* box = GameObject::Create("LostBox");
    auto* gui = box->AddComponent<LostGui>();
    auto* sound = box->AddComponent<AudioSource>();
    sound->playOnAwake = false;
    gui->sound = sound;
    return gui;
}

}  // namespace

// Reuses a camera named "Main Camera", and the Write on it, when the scene already has them;
// everything else is created anew, so a second call would add a second set of dialogs, missions
// and canvases.
MissionFlowObjects BuildMissionFlow() {
    MissionFlowObjects out;
    const Sprites sp;

    // The drawn arrow is registered only when no such asset can be loaded, so an existing picture
    // keeps its place. The asset is registered as a function that makes it, not as a finished
    // texture.
    if (!Resources::LoadAsset<Texture2D>("img/fleche"))
        Resources::RegisterAsset<Texture2D>("img/fleche", [] { return PadArt::ObjectiveArrow(); });

    out.camera = GameObject::Find("Main Camera");
    if (!out.camera) {
        out.camera = GameObject::Create("Main Camera");
        out.camera->setTag("MainCamera");
    }
    Write* write = out.camera->GetComponent<Write>();
    // Gauge pictures and typing sound are given only to a Write created here; one that was already
    // on the camera keeps its own. The message box further down is set in both cases.
    if (!write) {
        write = out.camera->AddComponent<Write>();
        write->JaugeDamage = PadArt::GaugeFrame(Color{0.95f, 0.95f, 0.95f, 1}, "JaugeDamage");
        write->JaugeArrest = PadArt::GaugeFrame(Color{0.3f, 0.55f, 1.0f, 1}, "JaugeArrest");
        write->JaugeFill = Plain("JaugeFill", Color{0.9f, 0.1f, 0.1f, 1});
        auto* typing = out.camera->AddComponent<AudioSource>();
        typing->playOnAwake = false;
        // A looping source goes on until it is told to stop, so whoever starts the typing sound
        // also has to end it.
        typing->loop = true;
        write->audioTypeWriter = typing;
    }
    // The message box has its own canvas: it shows over the driving screen, not with the dialogs.
    GameObject* boxRoot = GameObject::Create("InstructionBox");
    // The three canvases are layered by this number: message box 1, dialogs 2, car pop-up 3, the
    // higher one drawn over the lower.
    boxRoot->AddComponent<ui::Canvas>()->sortingOrder = 1;
    GameObject* box = Panel("InstructionCanvas", boxRoot, Rect{150, 330, 500, 120});
    Backdrop(box, 500, 120);
    write->InstructionCanvas = box;
    write->InstructionText = AddText("InstructionText", box, Rect{10, 10, 480, 100}, 18);
    // Only the inner panel is hidden. Its root canvas stays active, so switching on the panel
    // alone is enough to show a message.
    box->SetActive(false);

    out.dialogs = GameObject::Create("MissionDialogs");
    auto* dialogs = out.dialogs->AddComponent<ManageDialog>();
    // The canvas is a child of the ManageDialog object, so switching the canvas off at the end
    // leaves ManageDialog itself active.
    GameObject* canvas = GameObject::Create("DialogCanvas", out.dialogs);
    canvas->AddComponent<ui::Canvas>()->sortingOrder = 2;
    dialogs->Canvas = canvas;

    out.missions = GameObject::Create("Missions");
    // Created before the dialogs because BuildLoading's listeners and the win and lost buttons
    // below capture this pointer.
    auto* manager = out.missions->AddComponent<ManageMission>();
    out.missions->AddComponent<AudioSource>()->playOnAwake = false;

    // These three calls store their panels in ManageDialog; the win and lost buttons and the
    // hiding loop at the end read them back from there.
    BuildLoading(canvas, *dialogs, sp, manager);
    BuildWin(canvas, *dialogs, sp);
    LostGui* lost = BuildLost(canvas, *dialogs);

    // The car pop-up shows in free roam, when no dialog is up: its own canvas.
    GameObject* popRoot = GameObject::Create("CarPopupCanvas");
    popRoot->AddComponent<ui::Canvas>()->sortingOrder = 3;
    GameObject* popPanel = Panel("CarPopupPanel", popRoot, Rect{250, 150, 300, 180});
    Backdrop(popPanel, 300, 180);
    AddText("CarPopupText", popPanel, Rect{0, 10, 300, 60}, 20, "A new car is waiting for you !");
    auto* pop = GameObject::Create("CarPopup")->AddComponent<CarPopup>();
    // The script gets the panel, not the root canvas, and the script's own object lies outside
    // both, so it stays active while the pop-up is hidden.
    pop->popUpCanvas = popPanel;
    manager->carPop = pop;
    popPanel->SetActive(false);
    AddButton("BtPopupGarage", popPanel, Rect{20, 100, 120, 50}, "Garage")->onClick.AddListener([pop] {
        pop->GoToTheGarage();
    });
    AddButton("BtPopupClose", popPanel, Rect{160, 100, 120, 50}, "Close")->onClick.AddListener([pop] {
        pop->HidePopUP();
    });

    // Pause dialog.
    GameObject* pausePanel = Panel("PauseUI", canvas, Rect{100, 40, 600, 400});
    Backdrop(pausePanel, 600, 400);
    dialogs->PauseUI = pausePanel;
    auto* pause = GameObject::Create("PauseBox")->AddComponent<PauseGui>();
    // The pause dialog shares the car pop-up's panel, which is why the pop-up is built before it.
    pause->popUpCanvas = popPanel;
    pause->myMissions = manager;
    // Each control scheme has two pictures, an orange one and one in the usual button colour, for
    // the two states of its button.
    pause->ctrlGyro1 = Plain("ctrlGyro1", Color{0.9f, 0.55f, 0.12f, 1});
    pause->ctrlGyro2 = Plain("ctrlGyro2", kButtonFace);
    pause->ctrlButton1 = Plain("ctrlButton1", Color{0.9f, 0.55f, 0.12f, 1});
    pause->ctrlButton2 = Plain("ctrlButton2", kButtonFace);
    pause->ctrlWheel1 = Plain("ctrlWheel1", Color{0.9f, 0.55f, 0.12f, 1});
    pause->ctrlWheel2 = Plain("ctrlWheel2", kButtonFace);
    AddButton("BtResume", pausePanel, Rect{200, 20, 200, 50}, "Resume", kGoFace)->onClick.AddListener([pause] {
        pause->onClick_Resume();
    });
    ui::Button* respawn = AddButton("BtRespawn", pausePanel, Rect{200, 80, 200, 50}, "Respawn");
    respawn->onClick.AddListener([pause] { pause->onClick_Retry(); });
    // Finds the caption that AddButton made as a child, so the pause dialog can change the
    // button's wording.
    pause->textRespawn = respawn->gameObject()->GetComponentInChildren<ui::Text>();
    AddButton("BtGarage", pausePanel, Rect{200, 140, 200, 50}, "Garage")->onClick.AddListener([pause] {
        pause->onClick_Garage();
    });
    AddButton("BtHome", pausePanel, Rect{200, 200, 200, 50}, "Menu")->onClick.AddListener([pause] {
        pause->onClick_Home();
    });
    pause->textControl = AddText("textControl", pausePanel, Rect{0, 260, 600, 26}, 18);
    ui::Button* gyro = AddButton("BtCtrlGyro", pausePanel, Rect{120, 290, 100, 50}, "Gyro");
    gyro->onClick.AddListener([pause] { pause->onClick_ControlGyro(); });
    pause->imgCtrlGyro = ControlFace(gyro);
    ui::Button* buttons = AddButton("BtCtrlButtons", pausePanel, Rect{250, 290, 100, 50}, "Buttons");
    buttons->onClick.AddListener([pause] { pause->onClick_ControlButton(); });
    pause->imgCtrlButton = ControlFace(buttons);
    ui::Button* wheel = AddButton("BtCtrlWheel", pausePanel, Rect{380, 290, 100, 50}, "Wheel");
    wheel->onClick.AddListener([pause] { pause->onClick_ControlWheel(); });
    pause->imgCtrlWheel = ControlFace(wheel);
    pause->textQuality = AddText("textQuality", pausePanel, Rect{0, 345, 600, 24}, 18);
    ui::Slider* quality = Add<ui::Slider>("SliderQuality", pausePanel, Rect{150, 370, 300, 24});
    // The new value is dropped because the handler takes no argument; the pause dialog holds the
    // slider itself through sliderQuality.
    quality->onValueChanged.AddListener([pause](float) { pause->onClick_Quality(); });
    pause->sliderQuality = quality;
    // The publisher's advert beside the buttons: the slot the pause dialog rotates on resume.
    ui::Image* advertImage = Add<ui::Image>("OVOAdvert", pausePanel, Rect{415, 20, 170, 170});
    // The handler sits on the same object as the image. The slot runs from 415 to 585, so it
    // clears the buttons, which end at 400, and stays inside the panel's 600.
    auto* advert = advertImage->gameObject()->AddComponent<OVO_HandlerCanvas>();
    advert->jsonFileId = 0;
    advert->adTypeId = 1;
    advert->adOffset = 0;

    // Win and lost buttons call the manager.
    GameObject* winPanel = dialogs->WinUI.get();
    AddButton("BtContinue", winPanel, Rect{330, 280, 200, 60}, "Continue", kGoFace)->onClick.AddListener([manager] {
        manager->onClickWinEndMission();
    });
    AddButton("BtRetry", winPanel, Rect{70, 280, 200, 60}, "Retry")->onClick.AddListener([manager] {
        manager->onClickRetryMission();
    });
    GameObject* lostPanel = dialogs->LostUI.get();
    ui::Button* lostRetry = AddButton("BtLostRetry", lostPanel, Rect{20, 160, 140, 60}, "Retry Mission");
    lostRetry->onClick.AddListener([manager] { manager->onClickLostEndRetry(); });
    lost->myRetry = lostRetry->gameObject()->GetComponentInChildren<ui::Text>();
    ui::Button* lostAbort = AddButton("BtLostAbort", lostPanel, Rect{180, 160, 140, 60}, "Abort Mission");
    lostAbort->onClick.AddListener([manager] { manager->onClickLostEndAbort(); });
    // The whole object is handed over, not just the button component, so switching it takes face
    // and caption along.
    lost->myBTAbortMission = lostAbort->gameObject();
    AddButton("BtLostHome", lostPanel, Rect{340, 160, 140, 60}, "Menu")->onClick.AddListener([lost] {
        lost->onClick_Home();
    });

    out.mainStars = GameObject::Create("MainStars");
    out.mainStars->AddComponent<StarsMain>();
    out.mainStars->AddComponent<AudioSource>()->playOnAwake = false;

    out.mapButton = GameObject::Create("MapButton");
    // The minimap has no element on any of the canvases built here; it draws itself in its own
    // OnGUI.
    auto* map = out.mapButton->AddComponent<MapGui>();
    map->txtMap = Plain("txtMap", Color{0.35f, 0.55f, 0.3f, 1});
    map->txtPlayer = Plain("txtPlayer", Color{1, 1, 0, 1});
    map->txtLevel = Plain("txtLevel", Color{0.9f, 0.2f, 0.2f, 1});
    map->txtStarOn = sp.starOn;
    map->txtStarOff = sp.starOff;
    map->txtZoom = Plain("txtZoom", Color::white());

    out.toolBoard = GameObject::Create("ToolBoard");
    auto* board = out.toolBoard->AddComponent<ToolBoard>();
    // A rim drawn in code with a clear inside: the fill drawn first shows through it.
    board->JaugeFuel = PadArt::GaugeFrame(Color{0.9f, 0.9f, 0.9f, 1}, "JaugeFuel");
    board->JaugeFill = Plain("JaugeFillFuel", Color{0.1f, 0.8f, 0.2f, 1});
    board->SpeedTxt = Plain("SpeedTxt", Color{0, 0, 0, 0.5f});
    board->DistTxt = Plain("DistTxt", Color{0, 0, 0, 0.5f});

    // Done last, once all panels are filled and linked. Canvas and panels are switched off
    // separately, so showing a dialog takes both: the canvas and that one panel, with the others
    // still off.
    canvas->SetActive(false);
    for (GameObject* p : {dialogs->LoadingMission.get(), dialogs->WinUI.get(), dialogs->LostUI.get(), pausePanel})
        p->SetActive(false);
    // The pause dialog is where progress gets saved on the way out; added while hidden so that
    // building the scene saves nothing.
    pausePanel->AddComponent<UIActive>()->myTool = board;
    return out;
}

// Builds one mission's start point as a child of `missions`: a trigger box, the StartMission
// script and three child objects for the effect, the respawn place and the start place. The id
// goes into the script and into each object's name, and isn't checked, so a repeated id gives a
// second marker with the same names.
StartMission* AddMissionMarker(GameObject* missions, int id, const Vector3& position, const Quaternion& rotation) {
    GameObject* obj = GameObject::Create("Marker" + std::to_string(id), missions);
    obj->transform().SetPositionAndRotation(position, rotation);
    auto* trigger = obj->AddComponent<BoxCollider>();
    // A trigger reports the car's entry without blocking it, so the car can drive into the marker.
    trigger->isTrigger = true;
    trigger->size = Vector3{8, 4, 8};
    auto* marker = obj->AddComponent<StartMission>();
    marker->ID = id;
    GameObject* fx = GameObject::Create("Effect" + std::to_string(id), obj);
    marker->emit1 = fx;
    GameObject* respawn = GameObject::Create("ReSpawn" + std::to_string(id), obj);
    // Twelve units behind the marker along its own heading, in world coordinates. An unturned
    // marker at (100, 0, 50) gives (100, 0, 38), and one turned half round gives (100, 0, 62), so
    // the car comes back facing the marker from outside the 8 by 8 box.
    respawn->transform().setPosition(position + rotation * Vector3{0, 0, -12});
    respawn->transform().setRotation(rotation);
    marker->ReSpawn = respawn;
    GameObject* start = GameObject::Create("SpawnStart" + std::to_string(id), obj);
    // The start place is the marker's own pose, unlike the respawn place, which is set back from
    // it.
    start->transform().SetPositionAndRotation(position, rotation);
    marker->SpawnStart = start;
    return marker;
}

// Adds one bonus star as a child of `mainStars`, with a trigger sphere left at its default size so
// that it can be driven through. As with the markers, the id is taken as given and a repeated one
// isn't refused.
StarsOne* AddBonusStar(GameObject* mainStars, int id, const Vector3& position) {
    GameObject* obj = GameObject::Create("Star" + std::to_string(id), mainStars);
    obj->transform().setPosition(position);
    auto* trigger = obj->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    auto* star = obj->AddComponent<StarsOne>();
    star->ID = id;
    return star;
}

}  // namespace rc
