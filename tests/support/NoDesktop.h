// In-process tests keep off the desktop they are started from: no display
// to draw on or to start a session bus for (D-Bus's autolaunch does that
// when a display is named and no bus is; the bus then outlives the tests),
// and a session bus address that D-Bus refuses at once instead of looking
// for one. Called first in a test entry, before any Qt application; what the
// tests start (the private print servers, pdftotext) inherits it.
#pragma once

#include <QtGlobal>

inline void KeepOffTheDesktop() {
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
