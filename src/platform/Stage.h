// Keeps the stage covering the whole screen on a desktop with a window
// manager or compositor: the window asks for no minimise, move, resize,
// full-screen toggle or change of desktop, and whenever it is taken out of
// full screen anyway (a key of the window manager, "show desktop") it takes
// the whole screen back at once.
#pragma once

class QWidget;

// Installs the keeper on the stage; call before the stage is first shown. The
// keeper goes with the stage.
void KeepFullScreen(QWidget* stage);

// Makes the stage fill the screen, in front and active.
void ShowStageFullScreen(QWidget* stage);
