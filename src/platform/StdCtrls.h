// Labels, push buttons, edit boxes and memos.
#pragma once

#include <QStringList>

#include "platform/Controls.h"

class LabelWidget;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

// A caption drawn on the screen. Sizes itself to its text unless AutoSize is
// off; transparent (no background) or opaque in its colour. OnClick fires on
// the release of a single click inside it; the second press of a double click
// is a double click and fires nothing.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* Owner);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  // A label that does not size itself may still widen to its caption: its
  // width is then the larger of the width set and the caption's, measured
  // when the label's size is next needed (as an auto-sized label's is).
  bool WidenToText() const { return widenToText_; }
  void SetWidenToText(bool widen);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);

  // Width and height the caption needs in the label's font.
  QSize TextExtent() const;

 protected:
  void CreateWidget() override;
  void FontChanged() override;
  void MeasureSize() override;
  void BoundsSet() override;

 private:
  friend class LabelWidget;
  void AdjustSize();
  void Update();
  // How the caption is laid out in the label.
  int TextFlags() const;
  void Clicked();
  QString caption_;
  bool autoSize_ = true;
  bool widenToText_ = false;
  int widthSet_ = 0;  // of a label that widens to its text
  bool transparent_ = false;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
};

// The keyboard focus on a control that shows none of its own (an answer, a
// text box in the accessible mode): a ring two pixels wide, two pixels clear
// of the control all round, in a colour that stands out at least 3:1 against
// both the control and its screen. One ring a screen; HideFocusRing hides it
// if it stands around that widget.
void RingFocus(TControl* control);
void HideFocusRing(QWidget* widget);

class TButton : public TWinControl {
 public:
  explicit TButton(TForm* Owner);
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // Runs OnClick at once, nested in the caller, also when the button is
  // invisible; an error in it unwinds to the caller.
  void Click();

 protected:
  void CreateWidget() override;
  void ApplyFont() override;

 private:
  QPushButton* button_ = nullptr;
  QString caption_;
};

// What the edit box and the memo share, as the platform's own edit and memo
// share one base: the window's colour behind the text, the text in its
// font's colour, read-only, the border.
class TCustomEdit : public TWinControl {
 public:
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

 protected:
  explicit TCustomEdit(TForm* owner);
  // The widget the text is typed or shown in; null until it is made.
  virtual QWidget* TextBox() const = 0;
  // readOnly_ and borderStyle_ given to the made widget.
  virtual void ApplyReadOnly() = 0;
  virtual void ApplyBorderStyle() = 0;
  void ApplyFont() override;
  void ColorChanged() override;

  bool readOnly_ = false;
  TBorderStyle borderStyle_ = bsSingle;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TForm* Owner);
  // As typed, once the box is on screen.
  QString Text() const;
  void SetText(const QString& text);

 protected:
  void CreateWidget() override;
  QWidget* TextBox() const override;
  void ApplyReadOnly() override;
  void ApplyBorderStyle() override;

 private:
  QLineEdit* edit_ = nullptr;
  QString text_;  // until the box is made
};

class TMemo;

// The lines of a memo. Until the memo's widget is made, a whole text set is
// kept here and laid out once the widget is made; reading the lines, or
// adding one, makes the widget.
class TStrings {
 public:
  explicit TStrings(TMemo* memo) : memo_(memo) {}
  int Count() const;
  QString operator[](int index) const;
  void Add(const QString& line);
  void Clear();
  QString Text() const;
  void SetText(const QString& text);
  QStringList ToList() const;
  void Assign(const QStringList& lines);

 private:
  friend class TMemo;
  void Set(const QString& text);
  QPlainTextEdit* Edit() const;
  TMemo* memo_;
  bool addedAny_ = false;
  QString text_;  // until the widget is made
};

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TForm* Owner);
  TStrings* Lines() { return &lines_; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

 protected:
  void CreateWidget() override;
  void WidgetMade() override;
  QWidget* TextBox() const override;
  void ApplyReadOnly() override;
  void ApplyBorderStyle() override;
  void CursorChanged() override;

 private:
  friend class TStrings;
  void ApplyScrollBars();
  void ApplyWordWrap();
  void ApplyAlignment();
  QPlainTextEdit* memo_ = nullptr;
  TStrings lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  TAlignment alignment_ = taLeftJustify;
};
