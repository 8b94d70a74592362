// Keeps the stage covering the whole screen on a desktop with a window
// manager or compositor: the window asks for no minimise, move, resize,
// full-screen toggle or change of desktop, stays above other windows, and
// whenever it is taken out of full screen anyway (a key of the window manager,
// "show desktop", another client moving it) it takes the whole screen back at
// once. On X11 it holds the keyboard while no screen reader runs, so that the
// desktop's own keys reach nothing but the program. Every other monitor is
// covered by a curtain in the colour of the screen on show.
#pragma once

class QWidget;

// Installs the keeper on the stage (and the curtains beside it); call before
// the stage is first shown. The keeper goes with the stage.
void KeepFullScreen(QWidget* stage);

// Makes the stage fill the primary screen, in front and active.
void ShowStageFullScreen(QWidget* stage);

// Makes a window fill its screen and brings it to the front; `activate` also
// makes it the active window.
void ShowFullScreen(QWidget* window, bool activate);
