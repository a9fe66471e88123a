/*
 * Makes the window key first, then unhides it.
 */
#include "Y4Marketing/Classes/UI/Y4UIWindow.h"

void Y4UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}
