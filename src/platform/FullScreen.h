// Keeps the stage covering the whole screen on a desktop with a window
// manager or compositor: the window asks for no minimise, move, resize,
// full-screen toggle or change of desktop, stays above other windows, and
// whenever it is taken out of full screen anyway (a key of the window manager,
// "show desktop", another client moving it) it takes the whole screen back at
// once. On X11 it holds the keyboard and the pointer while no screen reader
// runs, so that the desktop's own keys and mouse bindings reach nothing but
// the program, and closes GNOME's overview whenever it opens. Every other
// monitor is covered by a curtain in the colour of the screen on show (on X11;
// natively on Wayland the stage is the one window).
#pragma once

#include <QColor>

class QWidget;

// What the keeper asks of the program whose window it keeps: the stage is
// the one host of the process (Stage.h), made before the keeper is installed.
class FullScreenHost {
 public:
  // The host of the process, or nullptr.
  static const FullScreenHost* Current();
  // The window kept full-screen, or nullptr.
  virtual QWidget* Window() const = 0;
  // Whether the program is ending: its windows then close and are not put
  // back.
  virtual bool Ending() const = 0;
  // The colour of the screen on show, which the curtains take.
  virtual QColor Colour() const = 0;

 protected:
  FullScreenHost();
  virtual ~FullScreenHost();
};

// Installs the keeper on the stage (and the curtains beside it); call before
// the stage is first shown. The keeper goes with the stage.
void KeepFullScreen(QWidget* stage);

// Whether the program's own menus are drawn on the stage instead of as
// windows of their own (X11's override-redirect popups). So on the desktops
// that run the program on Xwayland: KDE's KWin on Wayland draws no such
// window over a full-screen one (a menu opened over the stage stays unseen
// until the stage itself changes), the kiosk's cage (its window manager
// is "wlroots wm") gives the keyboard to the menu but the X focus to no
// window, so the program goes inactive and Qt closes the menu at once, and
// mutter and GNOME Shell on Wayland, where Xwayland may grab (the package's
// setting), show the menu but send its keys nowhere, so Escape does not
// close it.
bool MenusOnStage();

// The stage's page on top has changed: the curtains take its colour.
void StageColourChanged();

// Makes the stage fill the primary screen, in front and active.
void ShowStageFullScreen(QWidget* stage);

// Makes a window fill its screen and brings it to the front; `activate` also
// makes it the active window.
void ShowFullScreen(QWidget* window, bool activate);
