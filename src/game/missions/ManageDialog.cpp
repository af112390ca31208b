#include "game/missions/ManageDialog.h"

#include "engine/core/GameObject.h"

namespace rc {

ManageDialog* ManageDialog::Find() {
    GameObject* obj = GameObject::Find("MissionDialogs");
    return obj ? obj->GetComponent<ManageDialog>() : nullptr;
}

void ManageDialog::Show(const Ref<GameObject>& panel, bool yes) {
    if (GameObject* c = Canvas.get()) c->SetActive(yes);
    for (const Ref<GameObject>* p : {&PauseUI, &WinUI, &LostUI, &LoadingMission}) {
        GameObject* obj = p->get();
        if (!obj) continue;
        // Closing hides the canvas, which hides the named panel with it; it is left as it was.
        if (p == &panel)
            obj->SetActive(yes ? true : obj->activeSelf());
        else
            obj->SetActive(false);
    }
}

}  // namespace rc
