// Controls: rectangles on a screen with position, size, visibility, colour and
// font. Each control owns one Qt widget, a child of its screen's page.
//
// A control keeps all its state itself and makes its widget only when the
// widget is first needed: when its screen is shown, when anything asks for
// the widget, and after the title screen's first paint (one screen per pass
// of the event loop). Until then setting or reading a property costs nothing
// of the window system, so the screens nobody sees yet are made quickly at
// start; the widget is given the whole state when it is made.
#pragma once

#include "platform/Classes.h"
#include "platform/Forms.h"

class QWidget;

class TControl : public TComponent, private TFormControl {
 public:
  ~TControl() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The control's own colour; until one is set it takes its screen's colour.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }

  // Starts as a copy of the screen's font; changes apply at once.
  TFont* Font() { return &font_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  TNotifyEvent OnClick;

  // The language of what the control shows, as a tag ("en"); empty for the
  // program's own, German. Read by assistive technology, so that a screen
  // reader speaks English items in an English voice.
  const char* Language() const { return language_; }
  void SetLanguage(const char* language) { language_ = language; }

  TForm* Form() const { return form_; }
  // The control's widget, made now if it was not yet.
  QWidget* Widget() const;
  bool HasWidget() const { return widget_ != nullptr; }
  // The control a widget belongs to, or nullptr.
  static TControl* FromWidget(const QWidget* widget);

  // Called by the screen when its colour changes.
  void ParentColorChanged();

  // A click of the student's (with the mouse, or through assistive
  // technology): OnClick through the event dispatch (errors shown, loop goes
  // on).
  void DispatchClick();

 protected:
  TControl(TForm* owner, bool windowed);
  // Called at the end of each control's constructor: a control added to a
  // screen that has been shown gets its widget at once.
  void Created();
  // Makes the control's own Qt widget, a child of the screen's page, takes it
  // (Adopt) and gives it the state that only this kind of control has. A
  // windowed control's widget stacks above every graphic control's (label,
  // picture box), as on the platform the screens were designed for, where
  // labels are painted on the screen's own surface.
  virtual void CreateWidget() = 0;
  // Takes a new widget as the control's, before anything is set on it (which
  // may already have assistive technology ask whose widget it is).
  void Adopt(QWidget* widget);
  // Once the new widget has its geometry, font, colours and cursor (a memo
  // lays out its text then, once).
  virtual void WidgetMade() {}
  virtual void FontChanged();
  // Gives the font (and what a kind of control derives from it) to the widget.
  virtual void ApplyFont();
  virtual void ColorChanged();
  // Puts the cursor on the widget; a control whose widget shows its content
  // in an inner viewport puts it there too.
  virtual void CursorChanged();
  // Sets the size without touching a pending measurement (a control that
  // sizes itself).
  void Resize(int width, int height);
  // After SetBounds.
  virtual void BoundsSet() {}
  // A control that sizes itself (an auto-sized label) puts off the
  // measurement while its widget is not shown; sizePending_ says the size is
  // still to be set from the current inputs. Everything that reads or sets
  // the size, hands out the widget or shows it applies it first.
  void ApplyPendingSize() const {
    if (sizePending_) MeasurePendingSize();
  }
  virtual void MeasureSize() {}
  mutable bool sizePending_ = false;

  TForm* form_;
  QWidget* widget_ = nullptr;
  TFont font_;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  TCursor cursor_ = crDefault;
  const char* language_ = "";

 private:
  // As the screen sees the control.
  void FormColorChanged() override { ParentColorChanged(); }
  QWidget* FormWidget() override { return Widget(); }
  QWidget* FormWidgetIfMade() const override { return widget_; }
  TWinControl* AsWinControl() override;
  int FormTabOrder() const override;
  bool FormTabStop() const override;
  bool FormCanFocus() const override;
  void FormSetFocus() override;

  // The two ways to text: a widget made, a size measured. Both wait for the
  // font configuration first (startup::AwaitFonts).
  void MakeWidget();
  void MeasurePendingSize() const;
  // Puts a new widget in its place among its screen's widgets: graphic
  // controls beneath windowed ones, each kind in creation order.
  void Stack();

  const bool windowed_;
  bool cursorSet_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  // A Qt child widget's own first geometry.
  int left_ = 0;
  int top_ = 0;
  int width_ = 100;
  int height_ = 30;
};

// A control that can take the keyboard focus, in its screen's tab order.
class TWinControl : public TControl {
 public:
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop);
  // Visible, enabled, a tab stop, and on a screen that is shown.
  bool CanFocus() const;
  void SetFocus();

 protected:
  explicit TWinControl(TForm* owner);

 private:
  friend class TControl;
  // Gives a tab stop that was set to the widget.
  void ApplyTabStop();

 protected:
  int tabOrder_;
  bool tabStop_ = true;
  bool tabStopSet_ = false;
};
