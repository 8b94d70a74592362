// Controls: rectangles on a screen with position, size, visibility, colour and
// font. Each control owns one Qt widget, a child of its screen's page.
#pragma once

#include "platform/Classes.h"

class QWidget;
class TForm;

class TControl : public TComponent {
 public:
  ~TControl() override;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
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

  TForm* Form() const { return form_; }
  QWidget* Widget() const {
    ApplyPendingSize();
    return widget_;
  }
  // The control a widget belongs to, or nullptr.
  static TControl* FromWidget(const QWidget* widget);

  // Called by the screen when its colour changes.
  void ParentColorChanged();

  // A click of the student's (with the mouse, or through assistive
  // technology): OnClick through the event dispatch (errors shown, loop goes
  // on).
  void DispatchClick();

 protected:
  explicit TControl(TForm* owner);
  // Installs the control's widget; a windowed control stacks above every
  // graphic control (label, picture box), as on the platform the screens were
  // designed for, where labels are painted on the screen's own surface.
  void InitWidget(QWidget* widget, bool windowed);
  virtual void FontChanged();
  // Gives the font to the widget now (FontChanged puts it off while the
  // control's screen has never been shown).
  void ApplyFont();
  virtual void ColorChanged();
  // Puts the cursor on the widget; a control whose widget shows its content
  // in an inner viewport puts it there too.
  virtual void CursorChanged();
  // A control that sizes itself (an auto-sized label) may put off the
  // measurement while its widget is not shown; sizePending_ says the widget's
  // size is still to be set from the current inputs. Everything that reads or
  // sets the size, hands out the widget or shows it applies it first.
  // Likewise the font of a control on a screen not yet shown is given to its
  // widget only when the widget is first needed (handed out or shown): a font
  // change lays out the widget's text again in that font, so setting the
  // fonts of screens nobody sees yet would load font engines for nothing
  // before the title screen can be painted.
  void ApplyPendingSize() const {
    if (fontPending_) const_cast<TControl*>(this)->ApplyFont();
    const_cast<TControl*>(this)->ApplyPendingText();
    if (!sizePending_) return;
    sizePending_ = false;
    MeasureSize();
  }
  virtual void MeasureSize() const {}
  // A memo puts off its text the same way (TStrings).
  virtual void ApplyPendingText() {}
  mutable bool sizePending_ = false;
  bool fontPending_ = false;

  TForm* form_;
  QWidget* widget_ = nullptr;
  TFont font_;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  TCursor cursor_ = crDefault;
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
  int tabOrder_;
  bool tabStop_ = true;
};
