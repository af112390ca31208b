#include "game/menus/TestGUI.h"

#include "engine/gui/GUI.h"
#include "packages/notifications/LocalNotification.h"

namespace rc {

// The test notification is due within the run, so this screen delivers it itself.
void TestGUI::Update() { LocalNotification::DeliverDue(); }

void TestGUI::OnGUI() {
    if (GUI::Button(Rect(5, 5, 300, 100), "Send Notification in 5 seconds"))
        NativeNotifier::SendNotification("Test Name", "Test Title", "Test Label", 5);
}

}  // namespace rc
