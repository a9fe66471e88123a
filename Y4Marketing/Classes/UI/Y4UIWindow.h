#pragma once
// The app's window: showing it makes it the key window first and then visible, without the
// platform's own showing step. Shared object; main thread only.
#include "Platform/UI/Window.h"

class Y4UIWindow : public pf::Window {
protected:
    friend class pf::View;
    using pf::Window::Window;

public:
    void makeKeyAndVisible();
};
