// The start-up work that runs beside the main thread, started in one place
// and waited for at few.
//
// Two pieces of the start take long and need nothing of the main thread:
//   fonts  reading the font configuration (dozens of XML files and the font
//          caches), then, once the Qt application is made, registering MS
//          Sans Serif's strikes and filling Qt's font database (every
//          installed face listed), the longest steps of the start;
//   bus    connecting to the session bus, over which assistive technology is
//          reached (where none runs, libdbus first starts one): it can take
//          as long as making all the screens, and Qt's accessibility bridge,
//          made at the first accessibility query as the title screen is
//          shown, then finds the connection made instead of waiting for it.
// TApplication::Initialize is the one place that begins them (BeginFonts,
// BeginBus); nothing else starts a thread of the start.
//
// The contract: nothing looks up, measures or lays out text before the font
// configuration is loaded and the strikes registered (Qt's font database
// needs no wait: a font looked up while it is filled waits inside Qt). Text
// is touched only by widgets and by the measuring of a font, so the wait
// (AwaitFonts) stands where every widget of the program is made or shown and
// where every measurement is made:
//   - TControl: a control's widget is made (the lazy materialisation every
//     control widget passes through, from a screen's show, from anything
//     asking for the widget, from the making of widgets after the first
//     paint) or its size measured;
//   - the stage (Stage::Show) and a message box (MessageBoxWidget::Exec)
//     are shown.
// The functions that measure text (TFont::CellHeight and StrikeWidth,
// TLabel::TextExtent) are reached only behind those; they check that
// (RequireFonts: an assertion in debug builds, the wait itself otherwise, so
// that a path that forgot is still safe).
#pragma once

namespace startup {

// Begins the start-up work: the font configuration before the Qt
// application is made (once per process); the session bus connection once it
// exists, where it runs on a window system that speaks to assistive
// technology over the bus (X11, Wayland). Called by TApplication::Initialize
// alone; while one is under way, a second call begins nothing new.
void BeginFonts();
void BeginBus();

// Says that the Qt application begun with BeginFonts is made: the font
// thread then goes on from the font configuration to Qt's font database
// (the strikes' faces registered, the installed faces listed), which the
// first paint would otherwise fill on the main thread.
void QtApplicationMade();

// Waits until the font configuration is loaded and the strikes registered
// (at once when it was never begun, as when a test made the Qt application
// itself). The choke points named above call it; nothing else needs to.
// Main thread only, as the two below.
void AwaitFonts();
// Whether the main thread has waited for them (or they were never begun).
bool FontsReady();
// For code reached only behind a choke point.
void RequireFonts();

// Waits until both are over: before the Qt application goes
// (~TApplication).
void End();

}  // namespace startup
