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
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);

  // Width and height the caption needs in the label's font.
  QSize TextExtent() const;

 protected:
  void FontChanged() override;
  void MeasureSize() const override;

 private:
  friend class LabelWidget;
  void AdjustSize();
  void Clicked() { DispatchClick(); }
  LabelWidget* label_;
  QString caption_;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TForm* Owner);
  QString Caption() const;
  void SetCaption(const QString& caption);
  // Runs OnClick at once, nested in the caller, also when the button is
  // invisible; an error in it unwinds to the caller.
  void Click();

 protected:
  void FontChanged() override;

 private:
  QPushButton* button_;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TForm* Owner);
  QString Text() const;
  void SetText(const QString& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetBorderStyle(TBorderStyle style);

 protected:
  void FontChanged() override;
  void ColorChanged() override;

 private:
  QLineEdit* edit_;
};

class TMemo;

// The lines of a memo.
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
  // Whole texts set while the memo's screen has never been shown are kept
  // here and laid out when the memo is first needed.
  void SetPending(const QString& text);
  void Flush();
  TMemo* memo_;
  bool addedAny_ = false;
  bool pending_ = false;
  QString pendingText_;
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TForm* Owner);
  TStrings* Lines() { return &lines_; }
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetScrollBars(TScrollStyle scrollBars);
  void SetBorderStyle(TBorderStyle style);
  void SetWordWrap(bool wordWrap);
  void SetAlignment(TAlignment alignment);

 protected:
  void FontChanged() override;
  void ColorChanged() override;
  void CursorChanged() override;
  void ApplyPendingText() override { lines_.Flush(); }

 private:
  friend class TStrings;
  QPlainTextEdit* memo_;
  TStrings lines_;
};
