/*
 * Builds the main menu as one tree of objects: light and camera, a turning plinth for the car, a
 * backdrop canvas and a canvas of pages. Buttons and toggles lead to Menu46 methods, and the
 * pages, labels and pictures that component has to reach are handed over through its fields as
 * they are created. Nothing here hides a page; that is left to whoever holds those fields. The two
 * FitToScreen components come last, since they take the finished elements and record where the
 * pages stand.
 */
#include "world/MenuScene.h"

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/gui/GUIStyle.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/core/StartUp.h"
#include "game/menus/CarMenu.h"
#include "game/menus/CreditText.h"
#include "game/menus/Menu46.h"
#include "game/menus/RotateYMenu.h"
#include "world/GarageScene.h"
#include "world/MenuWidgets.h"

namespace rc::world {

namespace w = widgets;

namespace {

// The credits' two looks join the shared skin the first time a menu is built.
void AddCreditStyles() {
    auto skin = Resources::LoadAsset<GUISkin>("MainGui");
    // One lookup guards both styles, because they are added together below. A later build finds
    // CreditTitre and leaves the shared skin alone, and if the skin can't be loaded nothing is
    // added.
    if (!skin || skin->FindStyle("CreditTitre")) return;
    GUIStyle title("CreditTitre");
    title.alignment = TextAnchor::MiddleCenter;
    title.fontStyle = FontStyle::Bold;
    title.normal.textColor = {1, 0.8f, 0.25f, 1};
    skin->AddStyle(title);
    GUIStyle text("CreditText");
    text.alignment = TextAnchor::MiddleCenter;
    text.normal.textColor = Color::white();
    skin->AddStyle(text);
}

}  // namespace

void BuildMenuScene() {
    // The models are registered only if the first one can't be loaded yet, so building the menu
    // again doesn't register them twice.
    if (!Resources::Load("carModel/Car1")) RegisterCarModels();
    AddCreditStyles();
    GameObject::Create("StartUp")->AddComponent<StartUp>();

    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>();
    sun->transform().setEulerAngles({45, -30, 0});

    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.1f, 0.16f, 0.26f, 1};
    camObj->transform().setPosition({-4.2f, 2.2f, -5.6f});
    // Aimed to the right of the plinth so the car stands in the free left part of the screen, clear of the buttons.
    camObj->transform().LookAt({1.75f, 0.7f, -0.95f});
    camObj->AddComponent<AudioListenerAnchor>();

    // The showcase: a turning plinth with the selected car on it.
    GameObject* plinth = GameObject::Create("Showcase");
    plinth->AddComponent<MeshFilter>()->mesh = Primitives::Box({4.6f, 0.2f, 4.6f});
    plinth->AddComponent<MeshRenderer>()->material.color = {0.3f, 0.32f, 0.36f, 1};
    GameObject* spot = GameObject::Create("CarSpot", plinth);
    // The plinth is 0.2 thick, so half of that puts the spot on its top face. As a child of the
    // plinth, the spot turns with it.
    spot->transform().setLocalPosition({0, 0.1f, 0});
    spot->AddComponent<CarMenu>();
    auto* turner = GameObject::Create("ShowcaseTurner")->AddComponent<RotateYMenu>();
    turner->objectToRotate = plinth;

    GameObject* menuObj = GameObject::Create("Menu");
    auto* music = menuObj->AddComponent<AudioSource>();
    music->clip = SoundBank::Get("music");
    music->loop = true;
    // The clip is only set up here; it doesn't start by itself and needs an explicit Play.
    music->playOnAwake = false;
    // The component exists before its pages do, because the button handlers below need a pointer
    // to it. Its page and label fields are filled in one by one from here on, so code that runs
    // while it is being added can't rely on them.
    auto* menu = menuObj->AddComponent<Menu46>();
    const Ref<Menu46> m(menu);
    // Turns a Menu46 method into the plain callback a button takes. The callback holds the Ref and
    // asks it for the object at each click, so a click that comes after the menu is gone does
    // nothing instead of calling through a dead pointer.
    const auto on = [m](void (Menu46::*fn)()) {
        return [m, fn] {
            if (Menu46* p = m.get()) (p->*fn)();
        };
    };

    GameObject* canvas = w::CanvasRoot("MenuCanvas", -1);
    // Clear at the top so the showcase car shows through; the other pages cover the stage.
    menu->background1 = w::Gradient({0.12f, 0.2f, 0.32f, 0}, {0.45f, 0.33f, 0.2f, 0.85f});
    // Opaque at both ends, unlike background1, so nothing of the showcase shows through it. Only
    // background1 is put on the picture here; background2 is kept ready in the menu for a swap.
    menu->background2 = w::Gradient({0.08f, 0.08f, 0.12f, 1}, {0.2f, 0.22f, 0.28f, 1});
    menu->background = w::Picture("Background", canvas, {0, 0, 800, 480}, menu->background1);

    // Sorted at 1 against the backdrop's -1, so the pages lie over the backdrop whichever canvas
    // was created first.
    GameObject* pages = w::CanvasRoot("MenuPages", 1);

    GameObject* pMenu = w::Panel("uiMenu", pages);
    w::Label("Title", pMenu, {260, 16, 520, 60}, "RIDGECRAWL RALLY", 36, ui::TextAnchor::MiddleRight,
             {1, 0.8f, 0.25f, 1});
    menu->StarNbLabel = w::Label("StarNbLabel", pMenu, {560, 80, 220, 30}, "", 24, ui::TextAnchor::MiddleRight,
                                 {1, 0.85f, 0.2f, 1});
    menu->KMtext = w::Label("KMtext", pMenu, {20, 380, 360, 24}, "", 16, ui::TextAnchor::MiddleLeft);
    menu->Speedtext = w::Label("Speedtext", pMenu, {20, 404, 360, 24}, "", 16, ui::TextAnchor::MiddleLeft);
    menu->Startext = w::Label("Startext", pMenu, {20, 428, 360, 24}, "", 16, ui::TextAnchor::MiddleLeft);
    w::Button("BtPlay", pMenu, {560, 140, 220, 64}, "Free Ride", on(&Menu46::onClickLoading),
              {0.1f, 0.45f, 0.15f, 0.95f});
    w::Button("BtGarage", pMenu, {560, 214, 220, 52}, "Garage", on(&Menu46::onClickGarage));
    w::Button("BtOption", pMenu, {560, 276, 220, 52}, "Options", on(&Menu46::onClickOption));
    w::Button("BtMoreGames", pMenu, {560, 338, 220, 52}, "More Games", on(&Menu46::onClickPub));
    // About and Follow share the last row of the column: 105 + 10 + 105 makes the 220 of the
    // buttons above.
    w::Button("BtAbout", pMenu, {560, 400, 105, 52}, "About", on(&Menu46::onClickAbout));
    w::Button("BtFB", pMenu, {675, 400, 105, 52}, "Follow", on(&Menu46::onClickFB));
    menu->uiMenu = pMenu;

    GameObject* pOption = w::Panel("uiOption", pages);
    w::Label("OptionTitle", pOption, {200, 40, 400, 50}, "Options", 34);
    // The toggle's new value is dropped, as the handler takes no argument. Menu46 keeps the toggle
    // itself in optSound; the left-handed one below works the same way.
    menu->optSound = w::Toggle("OptSound", pOption, {260, 150, 40, 40}, "Mute all sounds",
                               [m](bool) { if (m) m->onClickOptionSound(); });
    menu->optLefthand = w::Toggle("OptLefthand", pOption, {260, 220, 40, 40}, "Left-handed controls",
                                  [m](bool) { if (m) m->onClickOptionLefthand(); });
    // The Back buttons of the options, about and more-games pages share onClickBack, so the
    // handler isn't told which page it was called from.
    w::Button("BtBackOption", pOption, {20, 400, 140, 56}, "Back", on(&Menu46::onClickBack));
    menu->uiOption = pOption;

    GameObject* pAbout = w::Panel("uiAbout", pages);
    pAbout->AddComponent<CreditText>();
    w::Button("BtBackAbout", pAbout, {20, 400, 140, 56}, "Back", on(&Menu46::onClickBack));
    menu->uiAbout = pAbout;

    // uiPub wraps two alternatives, the more-games page and the quit question, and the quit
    // question again holds two sets of answers. Showing one of the inner panels needs its parents
    // visible too.
    GameObject* pPub = w::Panel("uiPub", pages);
    GameObject* pOvo = w::Panel("uiPubOvo", pPub);
    w::Label("PubTitle", pOvo, {200, 40, 400, 50}, "More games", 34);
    w::Panel("PubBanner", pOvo, {200, 110, 400, 240}, {0, 0, 0, 0.4f});
    w::Button("BtBackPub", pOvo, {20, 400, 140, 56}, "Back", on(&Menu46::onClickBack));
    GameObject* pQuit = w::Panel("uiPubQuit", pPub);
    w::Label("QuitQuestion", pQuit, {150, 120, 500, 60}, "Leave Ridgecrawl Rally?", 30);
    GameObject* yn = w::Panel("uiPubQuitYN", pQuit);
    w::Button("BtQuitYes", yn, {240, 260, 150, 56}, "Yes", on(&Menu46::onClickQuitYes));
    w::Button("BtQuitNo", yn, {410, 260, 150, 56}, "No", on(&Menu46::onClickQuitNo));
    // The same question with a third answer. Its buttons overlap those of uiPubQuitYN (Rate us
    // spans x 320 to 480, the other No 410 to 560), so just one of the two groups may be visible
    // at a time.
    GameObject* ynr = w::Panel("uiPubQuitYNR", pQuit);
    w::Button("BtQuitYesR", ynr, {150, 260, 150, 56}, "Yes", on(&Menu46::onClickQuitYes));
    w::Button("BtQuitRate", ynr, {320, 260, 160, 56}, "Rate us", on(&Menu46::onClickQuitRate),
              {0.6f, 0.45f, 0.05f, 0.95f});
    w::Button("BtQuitNoR", ynr, {500, 260, 150, 56}, "No", on(&Menu46::onClickQuitNo));
    menu->uiPub = pPub;
    menu->uiPubOvo = pOvo;
    menu->uiPubQuit = pQuit;
    menu->uiPubQuitYN = yn;
    menu->uiPubQuitYNR = ynr;

    GameObject* pLoading = w::Panel("uiLoading", pages);
    menu->Loading = w::Label("LoadingText", pLoading, {200, 60, 400, 50}, "LOADING", 34);
    // The advert banner the page asks for lands left of the middle; the right holds a hint.
    w::Label("LoadingHint1", pLoading, {430, 190, 350, 30}, "Drive into a glowing marker", 20);
    w::Label("LoadingHint2", pLoading, {430, 222, 350, 30}, "to start a mission.", 20);
    w::Label("LoadingHint3", pLoading, {430, 270, 350, 30}, "Stars buy and paint cars", 20);
    w::Label("LoadingHint4", pLoading, {430, 302, 350, 30}, "in the garage.", 20);
    // Takes exactly the same place as the GO button below, so the two must be shown in turn. It is
    // a panel and not a button, so it has no click handler.
    GameObject* indicator = w::Panel("BtLoading", pLoading, {560, 400, 220, 56}, {0.2f, 0.2f, 0.2f, 0.8f});
    w::Label("BtLoadingText", indicator, {0, 0, 220, 56}, "Please wait", 20);
    menu->BtLoading = indicator;
    menu->BtGo = w::Button("BtGo", pLoading, {560, 400, 220, 56}, "GO !", on(&Menu46::onClickPlay),
                           {0.1f, 0.45f, 0.15f, 0.95f})
                     ->gameObject();
    w::Button("BtAbort", pLoading, {20, 400, 140, 56}, "Back", on(&Menu46::onClickPlayAbort));
    menu->uiLoading = pLoading;

    GameObject* pAds = w::Panel("uiAds", pages, {0, 0, 800, 480}, {0, 0, 0, 0.85f});
    GameObject* adsText = w::Label("AdsText", pAds, {200, 210, 400, 60}, "", 24)->gameObject();
    menu->uiAds = pAds;

    // Screens wider (or taller) than the reference: the backdrop and the advert's dimming cover the
    // whole screen, the pages stand in its middle.
    auto* fitBack = canvas->AddComponent<w::FitToScreen>();
    fitBack->backdrops.emplace_back(menu->background.get());
    // Update lays out again only when the screen size changes, so elements listed after the
    // component's own first layout would keep their old rects without this call.
    fitBack->Layout();
    auto* fitPages = pages->AddComponent<w::FitToScreen>();
    fitPages->backdrops.emplace_back(pAds->GetComponent<ui::Element>());
    // Only top-level pages are listed: inner panels such as uiPubOvo move with their parent and
    // would be shifted twice. AdsText is the exception, because its parent is stretched as a
    // backdrop from the corner and doesn't carry it to the middle.
    for (GameObject* page : {pMenu, pOption, pAbout, pPub, pLoading, adsText})
        fitPages->pages.emplace_back(page->GetComponent<ui::Element>());
    fitPages->Layout();
}

}  // namespace rc::world
