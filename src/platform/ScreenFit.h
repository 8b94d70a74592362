// Screens smaller than the design: the screens are laid out for 1024 x 768
// pixels, with controls down to the bottom of that height and out to its
// right. On a smaller screen (a netbook's 1024 x 600, an old 800 x 600
// projector) some of them would lie off the screen, and a student who
// answers by mouse would be stuck where they are. Qt draws no widgets at a
// scale below one, so the program cannot draw the stage smaller; it says at
// start, in German, what screen it needs and ends, before any screen is on
// show.
#pragma once

#include <QSize>
#include <QString>

inline constexpr QSize kDesignScreen{1024, 768};

// The German message for a screen of `pixels`, or an empty text when the
// design fits on it.
QString ScreenTooSmallMessage(QSize pixels);

// Whether the primary screen holds the design; if not, shows the message
// (titled `title`) and returns false once it is closed.
bool ScreenHoldsTheDesign(const QString& title);
