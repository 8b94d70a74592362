// What assistive technology (a screen reader, a magnifier's text tracking)
// learns of the screens: each control as an accessible object with the role,
// name, text and actions of what the student sees, read from the control when
// asked, so it is always in step with it.
//
//   label            static text: its caption as name and as text; with an
//                    OnClick handler a push button whose "press" action does
//                    what a mouse click does
//   push button      its caption; "press" clicks it
//   edit box         Qt's own line edit (its text as value and text), named
//                    by the caption of the label placed before it
//   memo             Qt's own text box: its lines as text, read-only where
//                    the memo is
//   picture, clip    an image, named from its file's name
//
// A "press" does what a click would at that moment: nothing while the control
// is hidden, disabled, covered, or shut off by a modal box.
//
// Qt builds these objects only when an assistive technology asks for them, and
// the announcements below return at once while none listens: with no screen
// reader running, accessibility costs the program nothing.
#pragma once

#include <QString>

class QWidget;
class TEdit;

namespace accessibility {

// Puts the interfaces in place; called once the Qt application exists.
// Where assistive technology is reached through the session bus (X11,
// Wayland), also begins connecting to that bus on a thread of its own:
// connecting can take as long as making all the screens (where no session
// bus runs, it is first started), and Qt's accessibility bridge, made at the
// first accessibility query as the title screen is shown, then finds the
// connection made instead of waiting for it.
void Install();
// Waits until that connection attempt is over; before the Qt application
// goes.
void AwaitBusConnection();

// A control's name changed (a label's caption, a picture box's picture).
void NameChanged(QWidget* widget);

// The screen on top may have changed. Once the running handler has returned
// (a hand-over closes one screen and shows the next), the new top screen is
// announced by a focus event on the control that has the focus on it.
void TopFormChanged();

// The caption of the label that stands before an edit box: the nearest label
// ending just above it with some horizontal overlap, or just left of it on its
// line. Empty when there is none.
QString CaptionBefore(const TEdit* box);

}  // namespace accessibility
