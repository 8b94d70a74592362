// What assistive technology (a screen reader, a magnifier's text tracking)
// learns of the screens: each control as an accessible object with the role,
// name, text and actions of what the student sees, read from the control when
// asked, so it is always in step with it.
//
//   label            static text: its caption as name and as text; with an
//                    OnClick handler a push button whose "press" action does
//                    what a mouse click does
//   push button      its caption; "press" clicks it
//   edit box         its text as value and text, editable unless read-only;
//                    named by the caption of the label placed before it
//   memo             its lines as text, editable unless read-only
//   picture          an image named "Bild zur Frage" (a name from its file
//                    would say the word a picture question asks for); an
//                    empty picture box is not shown to assistive technology
//   clip             decorative: not shown to assistive technology
//   answers          the labels that take a click stand in a group: on a
//                    series screen one group, named by the question above
//                    them; on a reading screen one group per statement, named
//                    by the statement on their line
//   screen           a panel; only the screen on top is showing. A screen
//                    without answers is named by the texts and box values it
//                    shows, line by line, so that a screen reader reads them
//                    as the focus comes to its button
//
// A control is "visible" unless it is hidden itself, and "showing" only while
// a student could see it: on the screen on top, within the screen, and not
// lying wholly beneath an opaque control drawn over it. Positions are in the
// display's own pixels, also when the screens are scaled (QT_SCALE_FACTOR).
//
// A "press" does what a click would at that moment: nothing while the control
// is hidden, disabled, covered, or shut off by a modal box.
//
// The accessible mode, on while a screen reader runs (the session's
// accessibility bus says so, and the program follows it while it runs) or
// when the teacher asked for it at start: the answers take the keyboard
// focus in reading order and show it with a frame; Space or Return on an
// answer gives it as a click would (nothing where a click could not land);
// Tab and Shift+Tab move through the screen's answers and its buttons and
// boxes, the arrow keys between the answers of one group. When a screen
// comes to the top, or a question changes, the focus goes to the first
// answer, so that a screen reader reads the question (on a series screen
// with its place, "Frage 2 von 11") and then the answer.
// Off the mode the answers take no focus and no key does anything of this.
//
// Qt builds these objects only when an assistive technology asks for them, and
// the announcements below return at once while none listens: with no screen
// reader running, accessibility costs the program nothing.
#pragma once

#include <QString>

class QWidget;
class TControl;
class TEdit;
class TLabel;

namespace accessibility {

// Puts the interfaces in place and follows the controls and the stage (as
// their Observer); called once the Qt application exists, after
// TApplication::Initialize (which begins connecting to the session bus,
// Startup.h).
void Install();

// Whether the accessible mode is on now.
bool AccessibleMode();
// The teacher's choice at start (the command line), before Initialize or
// later.
void RequestAccessibleMode(bool on);

// A control's name changed (a label's caption, a picture box's picture).
void NameChanged(QWidget* widget);

// The screen on top may have changed. Once the running handler has returned
// (a hand-over closes one screen and shows the next), the new top screen is
// announced by a focus event on the control that has the focus on it.
void TopFormChanged();

// A control was made visible (a "weiter" button that appears): in the
// accessible mode it takes the focus when nothing on its screen has it.
void ControlShown(TControl* control);

// A label that takes a click: in the accessible mode it takes the focus.
bool IsAnswer(const TControl* control);
// An answer is being given (by mouse, key or assistive technology), before
// its handler runs: in the accessible mode the focus then follows the
// question (see above).
void AnswerClicked(TLabel* label);

// The caption of the label that stands before an edit box: the nearest label
// ending just above it with some horizontal overlap, or just left of it on its
// line. Empty when there is none.
QString CaptionBefore(const TEdit* box);

}  // namespace accessibility
