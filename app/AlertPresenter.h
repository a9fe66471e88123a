#pragma once
// Draws the platform's alerts for the program: a dimmed cover over the key window with a card of
// the title, the message and one button per answer; a tap on a button answers the alert. Main
// thread only.
namespace corvo {
void installAlertPresenter();
}
