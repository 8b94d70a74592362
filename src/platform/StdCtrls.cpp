#include "platform/StdCtrls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

#include "platform/Accessibility.h"
#include "platform/Forms.h"

// ---------------------------------------------------------------- TLabel

class LabelWidget : public QWidget {
 public:
  LabelWidget(TLabel* label, QWidget* parent) : QWidget(parent), label_(label) {}

 protected:
  void showEvent(QShowEvent*) override { label_->ApplyPendingSize(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!label_->transparent_) painter.fillRect(rect(), ToQColor(label_->Color()));
    painter.setFont(font());
    painter.setPen(ToQColor(label_->Font()->Color()));
    painter.drawText(rect(), Flags(), label_->caption_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { pressed_ = false; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) label_->Clicked();
  }

 public:
  int Flags() const {
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    switch (label_->alignment_) {
      case taLeftJustify: flags |= Qt::AlignLeft; break;
      case taRightJustify: flags |= Qt::AlignRight; break;
      case taCenter: flags |= Qt::AlignHCenter; break;
    }
    if (label_->wordWrap_) flags |= Qt::TextWordWrap;
    return flags;
  }

 private:
  TLabel* label_;
  bool pressed_ = false;
};

TLabel::TLabel(TForm* Owner) : TControl(Owner) {
  label_ = new LabelWidget(this, Owner->Page());
  InitWidget(label_, false);
}

void TLabel::SetCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  AdjustSize();
  widget_->update();
  accessibility::NameChanged(widget_);
}

void TLabel::SetAutoSize(bool autoSize) {
  ApplyPendingSize();
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  widget_->update();
}

void TLabel::SetAlignment(TAlignment alignment) {
  ApplyPendingSize();
  alignment_ = alignment;
  widget_->update();
}

void TLabel::SetWordWrap(bool wordWrap) {
  ApplyPendingSize();
  wordWrap_ = wordWrap;
  AdjustSize();
  widget_->update();
}

QSize TLabel::TextExtent() const {
  AwaitFontConfiguration();
  QFontMetrics metrics(font_.ToQFont());
  if (wordWrap_) {
    QRect r = metrics.boundingRect(QRect(0, 0, Width(), 100000), label_->Flags(), caption_);
    return {Width(), std::max(r.height(), metrics.height())};
  }
  QRect r = metrics.boundingRect(QRect(0, 0, 100000, 100000), label_->Flags(), caption_);
  return {r.width(), std::max(r.height(), metrics.height())};
}

// While the label is not on screen its size is measured when it is next read
// or shown, so that a caption and the font setters that follow it (name,
// height, style, colour) measure once, in the final font. A measurement
// depends on the caption, the font, word wrap and, with word wrap, the width:
// the setters of the others apply a pending one before they change anything.
void TLabel::AdjustSize() {
  if (!autoSize_ || !widget_) return;
  sizePending_ = true;
  if (widget_->isVisible()) ApplyPendingSize();
}

void TLabel::MeasureSize() const {
  if (!autoSize_ || !widget_) return;
  widget_->resize(TextExtent());
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
}

// ---------------------------------------------------------------- TButton

namespace {

// A push button that Enter presses as Space does, as on the platform the
// screens were designed for. Holding the key presses it once.
class PushButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (!event->isAutoRepeat() && isEnabled()) click();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

TButton::TButton(TForm* Owner) : TWinControl(Owner) {
  button_ = new PushButtonWidget(Owner->Page());
  button_->setAutoDefault(false);
  button_->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { DispatchClick(); });
  InitWidget(button_, true);
}

QString TButton::Caption() const { return button_->text(); }
void TButton::SetCaption(const QString& caption) { button_->setText(caption); }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::FontChanged() {
  TControl::FontChanged();
  QPalette palette = button_->palette();
  palette.setColor(QPalette::ButtonText, ToQColor(font_.Color() == clWindowText ? clBtnText : font_.Color()));
  button_->setPalette(palette);
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TForm* Owner) : TWinControl(Owner) {
  AwaitFontConfiguration();  // an edit box lays out its text as it is made
  edit_ = new QLineEdit(Owner->Page());
  // No length limit of our own: a name is taken as typed.
  edit_->setMaxLength(std::numeric_limits<int>::max());
  color_ = clWindow;
  parentColor_ = false;
  InitWidget(edit_, true);
}

QString TEdit::Text() const { return edit_->text(); }
void TEdit::SetText(const QString& text) { edit_->setText(text); }
bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }
void TEdit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }
void TEdit::SetBorderStyle(TBorderStyle style) { edit_->setFrame(style != bsNone); }

void TEdit::FontChanged() {
  TControl::FontChanged();
  ColorChanged();
}

void TEdit::ColorChanged() {
  if (!edit_) return;
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, ToQColor(Color()));
  palette.setColor(QPalette::Text, ToQColor(font_.Color()));
  edit_->setPalette(palette);
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TForm* Owner) : TWinControl(Owner), lines_(this) {
  AwaitFontConfiguration();  // as does a memo
  memo_ = new QPlainTextEdit(Owner->Page());
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->document()->setDocumentMargin(2);
  color_ = clWindow;
  parentColor_ = false;
  InitWidget(memo_, true);
}

bool TMemo::ReadOnly() const { return memo_->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { memo_->setReadOnly(readOnly); }

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
  bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
  memo_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetBorderStyle(TBorderStyle style) {
  memo_->setFrameStyle(style == bsNone ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

void TMemo::SetWordWrap(bool wordWrap) {
  memo_->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetAlignment(TAlignment alignment) {
  QTextOption option = memo_->document()->defaultTextOption();
  option.setAlignment(alignment == taCenter ? Qt::AlignHCenter
                      : alignment == taRightJustify ? Qt::AlignRight
                                                    : Qt::AlignLeft);
  memo_->document()->setDefaultTextOption(option);
}

// The text area of a memo is its viewport, which has a cursor of its own.
void TMemo::CursorChanged() {
  TControl::CursorChanged();
  memo_->viewport()->setCursor(ToQtCursor(cursor_));
}

void TMemo::FontChanged() {
  TControl::FontChanged();
  ColorChanged();
}

void TMemo::ColorChanged() {
  if (!memo_) return;
  QPalette palette = memo_->palette();
  palette.setColor(QPalette::Base, ToQColor(Color()));
  palette.setColor(QPalette::Text, ToQColor(font_.Color()));
  memo_->setPalette(palette);
}

void TStrings::SetPending(const QString& text) {
  if (memo_->Form()->WasShown()) {
    pending_ = false;
    memo_->memo_->setPlainText(text);
    return;
  }
  pending_ = true;
  pendingText_ = text;
}

void TStrings::Flush() {
  if (!pending_) return;
  pending_ = false;
  memo_->memo_->setPlainText(pendingText_);
  pendingText_.clear();
}

int TStrings::Count() const {
  const_cast<TStrings*>(this)->Flush();
  return memo_->memo_->document()->blockCount();
}

QString TStrings::operator[](int index) const {
  const_cast<TStrings*>(this)->Flush();
  return memo_->memo_->document()->findBlockByNumber(index).text();
}

void TStrings::Add(const QString& line) {
  Flush();
  if (memo_->memo_->document()->isEmpty() && memo_->memo_->document()->blockCount() == 1 &&
      !addedAny_) {
    memo_->memo_->setPlainText(line);
  } else {
    memo_->memo_->appendPlainText(line);
  }
  addedAny_ = true;
}

void TStrings::Clear() {
  pending_ = false;
  pendingText_.clear();
  memo_->memo_->clear();
  addedAny_ = false;
}

QString TStrings::Text() const {
  const_cast<TStrings*>(this)->Flush();
  return memo_->memo_->toPlainText();
}

void TStrings::SetText(const QString& text) {
  SetPending(text);
  addedAny_ = !text.isEmpty();
}

QStringList TStrings::ToList() const { return Text().split(QLatin1Char('\n')); }

void TStrings::Assign(const QStringList& lines) {
  SetPending(lines.join(QLatin1Char('\n')));
  addedAny_ = !lines.isEmpty();
}
