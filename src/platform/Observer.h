// What the controls and the stage tell of themselves to whoever follows them,
// without knowing who that is. The accessibility layer registers here
// (accessibility::Install) and reads the controls, forms and stage when told;
// nothing below it calls into it.
#pragma once

class QWidget;
class TControl;
class TLabel;

class Observer {
 public:
  virtual ~Observer() = default;
  // A control's name changed (a label's caption, a picture box's picture).
  virtual void NameChanged(QWidget* widget) = 0;
  // A control was made visible.
  virtual void ControlShown(TControl* control) = 0;
  // An answer (a label that takes a click) is being given, by mouse, key or
  // assistive technology, before its handler runs.
  virtual void AnswerClicked(TLabel* label) = 0;
  // The page on top of the stage may have changed.
  virtual void TopPageChanged() = 0;
  // Whether the answers take the keyboard focus now (the accessible mode).
  virtual bool AnswersTakeFocus() const = 0;
};

namespace observe {

// The one observer of the process, or nullptr; set once, never taken back.
inline Observer*& Current() {
  static Observer* observer = nullptr;
  return observer;
}
inline void Register(Observer* observer) { Current() = observer; }

inline void NameChanged(QWidget* widget) {
  if (Observer* o = Current()) o->NameChanged(widget);
}
inline void ControlShown(TControl* control) {
  if (Observer* o = Current()) o->ControlShown(control);
}
inline void AnswerClicked(TLabel* label) {
  if (Observer* o = Current()) o->AnswerClicked(label);
}
inline void TopPageChanged() {
  if (Observer* o = Current()) o->TopPageChanged();
}
inline bool AnswersTakeFocus() {
  Observer* o = Current();
  return o && o->AnswersTakeFocus();
}

}  // namespace observe
