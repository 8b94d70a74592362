#include "platform/StdCtrls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Forms.h"
#include "platform/FullScreen.h"
#include "platform/Observer.h"
#include "platform/Stage.h"
#include "platform/Startup.h"

// ---------------------------------------------------------------- TLabel

namespace {

// WCAG's contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The keyboard focus of an answer (only answers take it, in the accessible
// mode): a ring two pixels wide, two pixels clear of the answer's box all
// round so that it touches no letter, drawn over the screen above the
// answer. Its colour stands out at least 3:1 against both the box and the
// screen: the answer's text colour where it does, else black or white.
class FocusRing : public QWidget {
 public:
  static constexpr int kGap = 2;
  static constexpr int kWidth = 2;
  static constexpr const char* kName = "einstufungFocusRing";

  explicit FocusRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  static QColor Choose(const QColor& text, const QColor& box, const QColor& screen) {
    QColor best = text;
    double bestContrast = 0;
    for (const QColor& c : {text, QColor(Qt::black), QColor(Qt::white)}) {
      const double contrast = std::min(Contrast(c, box), Contrast(c, screen));
      if (contrast >= 3.0) return c;
      if (contrast > bestContrast) best = c, bestContrast = contrast;
    }
    return best;
  }
  QWidget* around() const { return isVisible() ? around_.data() : nullptr; }
  void Around(QWidget* answer, const QColor& colour) {
    around_ = answer;
    colour_ = colour;
    const int margin = kGap + kWidth;
    setGeometry(answer->geometry().adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(kWidth, kWidth, -kWidth, -kWidth);
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), kWidth), colour_);
    painter.fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), kWidth), colour_);
    painter.fillRect(QRect(outer.left(), inner.top(), kWidth, inner.height()), colour_);
    painter.fillRect(QRect(inner.right() + 1, inner.top(), kWidth, inner.height()), colour_);
  }

 private:
  QPointer<QWidget> around_;
  QColor colour_;
};

// The page's ring, if it has one (found by name: the ring declares no type
// of its own to Qt).
FocusRing* FindRing(QWidget* page) {
  return static_cast<FocusRing*>(
      page->findChild<QWidget*>(QString::fromLatin1(FocusRing::kName), Qt::FindDirectChildrenOnly));
}
FocusRing* RingOf(QWidget* page) {
  FocusRing* ring = FindRing(page);
  return ring ? ring : new FocusRing(page);
}

}  // namespace

void RingFocus(TControl* control) {
  QWidget* widget = control->Widget();
  RingOf(widget->parentWidget())
      ->Around(widget, FocusRing::Choose(ToQColor(control->Font()->Color()), ToQColor(control->Color()),
                                         ToQColor(control->Form()->Color())));
}

void HideFocusRing(QWidget* widget) {
  FocusRing* ring = widget && widget->parentWidget() ? FindRing(widget->parentWidget()) : nullptr;
  if (ring && ring->around() == widget) ring->hide();
}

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
    // A line is drawn to the width it was measured with.
    const QString& text = label_->caption_;
    if (!label_->wordWrap_ && !text.contains(QLatin1Char('\n')))
      label_->Font()->DrawLine(painter, rect(), label_->TextFlags(), text);
    else painter.drawText(rect(), label_->TextFlags(), text);
  }
  // The keyboard focus is shown by a ring around the answer (FocusRing).
  void focusInEvent(QFocusEvent*) override { RingFocus(label_); }
  void focusOutEvent(QFocusEvent*) override { HideFocusRing(this); }
  void moveEvent(QMoveEvent*) override {
    if (hasFocus()) focusInEvent(nullptr);
  }
  void resizeEvent(QResizeEvent*) override {
    if (hasFocus()) focusInEvent(nullptr);
  }
  void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
  void mouseDoubleClickEvent(QMouseEvent*) override { pressed_ = false; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) label_->Clicked();
  }

 private:
  TLabel* label_;
  bool pressed_ = false;
};

TLabel::TLabel(TForm* Owner) : TControl(Owner, false) { Created(); }

void TLabel::CreateWidget() {
  Adopt(new LabelWidget(this, form_->Page()));
  // An answer takes the focus in the accessible mode.
  if (OnClick && observe::AnswersTakeFocus()) widget_->setFocusPolicy(Qt::TabFocus);
}

void TLabel::Clicked() {
  observe::AnswerClicked(this);
  DispatchClick();
}

int TLabel::TextFlags() const {
  int flags = Qt::AlignTop | Qt::TextExpandTabs;
  switch (alignment_) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
  }
  if (wordWrap_) flags |= Qt::TextWordWrap;
  return flags;
}

void TLabel::Update() {
  if (widget_) widget_->update();
}

void TLabel::SetCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  AdjustSize();
  Update();
  observe::NameChanged(widget_);
}

void TLabel::SetAutoSize(bool autoSize) {
  ApplyPendingSize();
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::SetWidenToText(bool widen) {
  ApplyPendingSize();
  widenToText_ = widen;
  widthSet_ = Width();
  AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Update();
}

void TLabel::SetAlignment(TAlignment alignment) {
  ApplyPendingSize();
  alignment_ = alignment;
  Update();
}

void TLabel::SetWordWrap(bool wordWrap) {
  ApplyPendingSize();
  wordWrap_ = wordWrap;
  AdjustSize();
  Update();
}

QSize TLabel::TextExtent() const {
  startup::RequireFonts();
  QFontMetrics metrics(font_.ToQFont());
  const int cell = font_.CellHeight();
  if (wordWrap_) {
    QRect r = metrics.boundingRect(QRect(0, 0, Width(), 100000), TextFlags(), caption_);
    return {Width(), std::max(r.height(), cell)};
  }
  // Lines measured as the screens were laid out with them (a bitmap strike's
  // advances, a metric-compatible face's hinted ones) are that wide and a
  // cell high each.
  const QStringList lines = caption_.split(QLatin1Char('\n'));
  int strikeWidth = 0;
  for (const QString& line : lines) {
    const int w = font_.LineWidth(line);
    if (w < 0 || line.contains(QLatin1Char('\t'))) {
      strikeWidth = -1;
      break;
    }
    strikeWidth = std::max(strikeWidth, w);
  }
  if (strikeWidth >= 0) return {strikeWidth, cell * int(lines.size())};
  QRect r = metrics.boundingRect(QRect(0, 0, 100000, 100000), TextFlags(), caption_);
  return {r.width(), std::max(r.height(), cell)};
}

// While the label is not on screen its size is measured when it is next read
// or shown, so that a caption and the font setters that follow it (name,
// height, style, colour) measure once, in the final font. A measurement
// depends on the caption, the font, word wrap and, with word wrap, the width:
// the setters of the others apply a pending one before they change anything.
void TLabel::AdjustSize() {
  if (!autoSize_ && !widenToText_) return;
  sizePending_ = true;
  if (widget_ && widget_->isVisible()) ApplyPendingSize();
}

void TLabel::MeasureSize() {
  if (autoSize_) {
    QSize extent = TextExtent();
    Resize(extent.width(), extent.height());
  } else if (widenToText_) {
    Resize(std::max(widthSet_, TextExtent().width()), Height());
  }
}

void TLabel::BoundsSet() {
  if (autoSize_ || !widenToText_) return;
  widthSet_ = Width();
  AdjustSize();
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

TButton::TButton(TForm* Owner) : TWinControl(Owner) { Created(); }

void TButton::CreateWidget() {
  button_ = new PushButtonWidget(form_->Page());
  Adopt(button_);
  button_->setText(caption_);
  button_->setAutoDefault(false);
  button_->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { DispatchClick(); });
}

void TButton::SetCaption(const QString& caption) {
  caption_ = caption;
  if (button_) button_->setText(caption);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::ApplyFont() {
  TControl::ApplyFont();
  QPalette palette = button_->palette();
  palette.setColor(QPalette::ButtonText, ToQColor(font_.Color() == clWindowText ? clBtnText : font_.Color()));
  button_->setPalette(palette);
}

// ---------------------------------------------------------------- TEdit

namespace {

// An edit box selects its whole text when it takes the focus other than by a
// click: as its screen is shown and it is the first control to take the
// focus, by Tab, or moved to by assistive technology; also where the focus
// was given to it while its window was not active, when the window becomes
// active. A click places the caret where it is clicked; the focus coming
// back to it with its window, or from its own context menu, leaves the
// selection as it was.
class EditWidget : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool returning = reason == Qt::ActiveWindowFocusReason && entered_;
    entered_ = true;
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason || returning) return;
    selectAll();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) entered_ = false;
  }

 private:
  bool entered_ = false;  // has the focus, or had it when its window last went inactive
};

// An edit box's own context menu (Qt's, in German) drawn on the stage, where
// a menu window of its own would not show over it (MenusOnStage): the same
// menu, items, keys and accessible roles, as a child of the stage window
// above the screen, opened as a message box is (it has the keys; the clips
// stand aside) at the click and within the stage. As with the menu window, a
// click outside it closes it and does nothing else; an item, an item's key or
// Escape closes it; the box then has the focus back with its selection.
class StageMenu : public QObject {
 public:
  static void Open(QWidget* box, QMenu* menu, const QPoint& globalPos) {
    QWidget* window = box->window();
    menu->setParent(window, Qt::Widget);
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->adjustSize();
    // Where the menu window would open: at the click, or beside or above it
    // where the stage ends.
    QPoint at = window->mapFromGlobal(globalPos);
    const QSize size = menu->size();
    if (at.x() + size.width() > window->width()) at.rx() -= size.width();
    if (at.y() + size.height() > window->height()) at.ry() -= size.height();
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - size.height())));
    menu->move(at);
    auto* watch = new StageMenu(box, menu);
    QApplication::instance()->installEventFilter(watch);
    // (The menu hides only a menu window of its own as an item is chosen.)
    QObject::connect(menu, &QMenu::triggered, menu, &QWidget::hide);
    Stage* stage = Stage::Instance();
    if (stage) stage->OpenBox(menu, menu);
    menu->show();
    if (stage) {
      stage->Restack();
    } else {
      menu->raise();
      menu->setFocus(Qt::PopupFocusReason);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == menu_) {
      if (type == QEvent::Hide) Closed();
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || menu_->isAncestorOf(widget)) return false;
    // The click that closes the menu, and the context menu it would open,
    // go nowhere else.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      if (!closed_) menu_->hide();
      return true;
    }
    return closed_ && type == QEvent::ContextMenu;
  }

 private:
  StageMenu(QWidget* box, QMenu* menu) : QObject(menu), box_(box), menu_(menu) {}

  void Closed() {
    if (std::exchange(closed_, true)) return;
    if (Stage* stage = Stage::Instance()) {
      stage->CloseBox(menu_);
      stage->Restack();
    }
    if (box_) box_->setFocus(Qt::PopupFocusReason);
    menu_->deleteLater();
  }

  QPointer<QWidget> box_;
  QMenu* menu_;
  bool closed_ = false;
};

// Opens an edit box's menu on the stage where the desktop would not show the
// menu's own window; elsewhere the box opens it itself.
class StageMenuOpener : public QObject {
 public:
  static StageMenuOpener* Instance() {
    static auto* opener = new StageMenuOpener(QApplication::instance());
    return opener;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || !MenusOnStage()) return false;
    auto* context = static_cast<QContextMenuEvent*>(event);
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      StageMenu::Open(edit, edit->createStandardContextMenu(), context->globalPos());
      return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(watched->parent())) {
      StageMenu::Open(memo, memo->createStandardContextMenu(context->pos()), context->globalPos());
      return true;
    }
    return false;
  }

 private:
  using QObject::QObject;
};

}  // namespace

// ---------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TForm* owner) : TWinControl(owner) {
  color_ = clWindow;
  parentColor_ = false;
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (TextBox()) ApplyReadOnly();
}

void TCustomEdit::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (TextBox()) ApplyBorderStyle();
}

void TCustomEdit::ApplyFont() {
  TControl::ApplyFont();
  ColorChanged();
}

void TCustomEdit::ColorChanged() {
  QWidget* box = TextBox();
  if (!box) return;
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, ToQColor(Color()));
  palette.setColor(QPalette::Text, ToQColor(font_.Color()));
  box->setPalette(palette);
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TForm* Owner) : TCustomEdit(Owner) { Created(); }

void TEdit::CreateWidget() {
  edit_ = new EditWidget(form_->Page());
  Adopt(edit_);
  edit_->installEventFilter(StageMenuOpener::Instance());
  edit_->setText(text_);
  text_.clear();
  // No length limit of our own: a name is taken as typed.
  edit_->setMaxLength(std::numeric_limits<int>::max());
  ApplyReadOnly();
  ApplyBorderStyle();
}

QWidget* TEdit::TextBox() const { return edit_; }
void TEdit::ApplyReadOnly() { edit_->setReadOnly(readOnly_); }
void TEdit::ApplyBorderStyle() { edit_->setFrame(borderStyle_ != bsNone); }

QString TEdit::Text() const { return edit_ ? edit_->text() : text_; }
void TEdit::SetText(const QString& text) {
  if (edit_) edit_->setText(text);
  else text_ = text;
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TForm* Owner) : TCustomEdit(Owner), lines_(this) { Created(); }

void TMemo::CreateWidget() {
  memo_ = new QPlainTextEdit(form_->Page());
  Adopt(memo_);
  memo_->viewport()->installEventFilter(StageMenuOpener::Instance());
  memo_->document()->setDocumentMargin(2);
  ApplyReadOnly();
  ApplyScrollBars();
  if (borderStyle_ != bsSingle) ApplyBorderStyle();
  ApplyWordWrap();
  if (alignment_ != taLeftJustify) ApplyAlignment();
}

// The text is laid out once, in the memo's own font and width.
void TMemo::WidgetMade() {
  if (!lines_.text_.isEmpty()) memo_->setPlainText(lines_.text_);
  lines_.text_.clear();
}

QWidget* TMemo::TextBox() const { return memo_; }
void TMemo::ApplyReadOnly() { memo_->setReadOnly(readOnly_); }

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  scrollBars_ = scrollBars;
  if (memo_) ApplyScrollBars();
}

void TMemo::ApplyScrollBars() {
  bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  memo_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::ApplyBorderStyle() {
  memo_->setFrameStyle(borderStyle_ == bsNone ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

void TMemo::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  if (memo_) ApplyWordWrap();
}

void TMemo::ApplyWordWrap() {
  memo_->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (memo_) ApplyAlignment();
}

void TMemo::ApplyAlignment() {
  QTextOption option = memo_->document()->defaultTextOption();
  option.setAlignment(alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft);
  memo_->document()->setDefaultTextOption(option);
}

// The text area of a memo is its viewport, which has a cursor of its own.
void TMemo::CursorChanged() {
  TControl::CursorChanged();
  memo_->viewport()->setCursor(ToQtCursor(cursor_));
}

QPlainTextEdit* TStrings::Edit() const {
  memo_->Widget();
  return memo_->memo_;
}

// A whole text: kept until the memo's widget is made.
void TStrings::Set(const QString& text) {
  if (memo_->memo_) memo_->memo_->setPlainText(text);
  else text_ = text;
}

int TStrings::Count() const { return Edit()->document()->blockCount(); }

QString TStrings::operator[](int index) const { return Edit()->document()->findBlockByNumber(index).text(); }

void TStrings::Add(const QString& line) {
  QPlainTextEdit* edit = Edit();
  if (edit->document()->isEmpty() && edit->document()->blockCount() == 1 && !addedAny_) {
    edit->setPlainText(line);
  } else {
    edit->appendPlainText(line);
  }
  addedAny_ = true;
}

void TStrings::Clear() {
  if (memo_->memo_) memo_->memo_->clear();
  else text_.clear();
  addedAny_ = false;
}

QString TStrings::Text() const { return Edit()->toPlainText(); }

void TStrings::SetText(const QString& text) {
  Set(text);
  addedAny_ = !text.isEmpty();
}

QStringList TStrings::ToList() const { return Text().split(QLatin1Char('\n')); }

void TStrings::Assign(const QStringList& lines) {
  Set(lines.join(QLatin1Char('\n')));
  addedAny_ = !lines.isEmpty();
}
