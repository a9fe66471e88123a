/*
 * Makes the window key first, then unhides it.
 */
#include "Classes/Shell/Y4UIWindow.h"

void Y4UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}
