#include "platform/Dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "platform/Stage.h"
#include "platform/Startup.h"

namespace {

// The caption colour of the classic desktop the screens were designed on.
const QColor kCaption(0x00, 0x00, 0x80);

// The box's caption bar: the program's icon and title, white on the caption
// colour.
class CaptionBar : public QWidget {
 public:
  CaptionBar(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    icon_ = ProgramIcon(16);
    setFixedHeight(std::max(20, fontMetrics().height() + 6));
    setMinimumWidth(22 + fontMetrics().horizontalAdvance(title_) + 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kCaption);
    p.drawPixmap(3, (height() - icon_.height()) / 2, icon_);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(23, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
  }

 private:
  QString title_;
  QPixmap icon_;
};

// The box as assistive technology sees it: an alert named by its title whose
// description is its text; its label and OK button are its children.
class AlertAccessible : public QAccessibleWidget {
 public:
  explicit AlertAccessible(MessageBoxWidget* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
  QString text(QAccessible::Text t) const override {
    auto* box = static_cast<MessageBoxWidget*>(widget());
    switch (t) {
      case QAccessible::Name: return box->Title();
      case QAccessible::Description:
      case QAccessible::Value: return box->Text();
      default: return QAccessibleWidget::text(t);
    }
  }
};

QAccessibleInterface* AlertFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget")) return nullptr;
  if (auto* box = dynamic_cast<MessageBoxWidget*>(object)) return new AlertAccessible(box);
  return nullptr;
}

}  // namespace

void ShowMessage(const QString& message) {
  const Stage* stage = Stage::Instance();
  MessageBoxWidget::Exec(stage ? stage->Title() : QString(), message, MessageBoxWidget::Kind::Message);
}

MessageBoxWidget::MessageBoxWidget(QWidget* stage, const QString& title, const QString& text, Kind kind)
    : QWidget(stage, stage ? Qt::Widget : Qt::Dialog | Qt::FramelessWindowHint), title_(title), kind_(kind) {
  static const bool factoryInstalled = (QAccessible::installFactory(AlertFactory), true);
  (void)factoryInstalled;
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  if (!stage) {
    setWindowTitle(title);
    setWindowIcon(QIcon(ProgramIcon(32)));
    setWindowModality(Qt::ApplicationModal);
  }

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
  frame->setAutoFillBackground(true);
  panel_ = frame;
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(3, 3, 3, 3);
  column->setSpacing(0);
  column->addWidget(new CaptionBar(title, frame));

  auto* body = new QHBoxLayout;
  body->setContentsMargins(12, 14, 16, 10);
  body->setSpacing(12);
  if (kind == Kind::Error) {
    auto* icon = new QLabel(frame);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
  }
  text_ = new QLabel(text, frame);
  text_->setTextFormat(Qt::PlainText);
  // Long texts wrap at a width that fits any screen the test runs on.
  const int widest = 560;
  if (text_->sizeHint().width() > widest) {
    text_->setWordWrap(true);
    text_->setFixedWidth(widest);
  }
  body->addWidget(text_, 1);
  column->addLayout(body);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 10);
  ok_ = new QPushButton(QStringLiteral("OK"), frame);
  // The box's default button, drawn with the default button's frame; Enter
  // closes the box (handled below, as a box on the stage is no dialog).
  ok_->setAutoDefault(false);
  ok_->setDefault(true);
  ok_->setFixedSize(75, 23);
  QObject::connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  frame->setMinimumWidth(120);
  frame->adjustSize();
}

// A box destroyed with the stage while it is open ends its loop as well.
MessageBoxWidget::~MessageBoxWidget() {
  if (Stage* stage = Stage::Instance()) stage->CloseBox(this);
  if (loop_) loop_->quit();
}

QString MessageBoxWidget::Text() const { return text_->text(); }

void MessageBoxWidget::Exec(const QString& title, const QString& text, Kind kind) {
  // The box lays out its text as it is made.
  startup::AwaitFonts();
  Stage* owner = Stage::Instance();
  QWidget* stage = owner ? owner->Window() : nullptr;
  if (stage && !stage->isVisible()) stage = nullptr;
  QPointer<MessageBoxWidget> box = new MessageBoxWidget(stage, title, text, kind);
  QPointer<QWidget> previousFocus = stage ? stage->focusWidget() : QApplication::focusWidget();
  if (stage) {
    box->setGeometry(stage->rect());
  } else {
    box->resize(box->panel_->sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->geometry();
      box->move(area.center() - box->rect().center());
    }
  }
  if (owner) owner->OpenBox(box, box->ok_);
  box->show();
  if (owner) {
    owner->Restack();
  } else {
    box->raise();
    box->ok_->setFocus(Qt::OtherFocusReason);
  }
  if (!stage) {
    box->activateWindow();
    box->raise();
  }

  QEventLoop loop;
  box->loop_ = &loop;
  // Ends with OK, or when the application's own loop is told to exit.
  loop.exec(QEventLoop::DialogExec);
  if (box) box->loop_ = nullptr;

  delete box.data();
  if (Stage* after = Stage::Instance(); after && after->TopBox()) {
    after->Restack();
  } else if (previousFocus && previousFocus->isVisible()) {
    previousFocus->setFocus(Qt::OtherFocusReason);
  }
}

MessageBoxWidget* MessageBoxWidget::Current() {
  const Stage* stage = Stage::Instance();
  return stage ? static_cast<MessageBoxWidget*>(stage->TopBox()) : nullptr;
}

void MessageBoxWidget::Accept() {
  if (done_) return;
  done_ = true;
  hide();
  if (loop_) loop_->quit();
}

void MessageBoxWidget::Place() {
  QSize size = panel_->sizeHint().expandedTo(panel_->minimumSizeHint());
  if (isWindow()) {
    panel_->setGeometry(QRect(QPoint(0, 0), size));
    return;
  }
  panel_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void MessageBoxWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      if (!event->isAutoRepeat()) Accept();
      event->accept();
      return;
    default:
      // No key reaches the screens beneath while the box is open.
      event->accept();
  }
}

// Clicks beside the box land on the layer and go no further.
void MessageBoxWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void MessageBoxWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void MessageBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void MessageBoxWidget::wheelEvent(QWheelEvent* event) { event->accept(); }

void MessageBoxWidget::resizeEvent(QResizeEvent*) { Place(); }

// The window manager's close of a box standing on its own counts as OK.
void MessageBoxWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  Accept();
}

// OK is the only control of the box: the focus stays on it.
bool MessageBoxWidget::focusNextPrevChild(bool) {
  ok_->setFocus(Qt::TabFocusReason);
  return true;
}
