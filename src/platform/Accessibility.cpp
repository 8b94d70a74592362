#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <thread>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace accessibility {
namespace {

// A mouse click on the control's centre would reach it now: it is shown (so
// its screen is the one on top), enabled, not shut off by a modal box, and
// nothing lies over that point.
bool Reachable(const QWidget* widget) {
  if (!widget->isVisible() || !widget->isEnabled()) return false;
  const QWidget* window = widget->window();
  if (QWidget* modal = QApplication::activeModalWidget())
    if (modal != window && !modal->isAncestorOf(widget)) return false;
  const QWidget* hit = window->childAt(widget->mapTo(window, widget->rect().center()));
  return hit == widget || widget->isAncestorOf(hit);
}

// A press runs once the assistive technology's request has been answered (its
// handler may open a modal box, which must not hold up the reply), and only if
// the control can still be reached then: two presses in a row on an answer
// box that hides itself count once, as two clicks would.
void PressLater(QWidget* widget, std::function<void()> press) {
  QTimer::singleShot(0, widget, [widget, press = std::move(press)] {
    if (Reachable(widget)) press();
  });
}

// "dancers2.wmf" reads "dancers", "baby4.avi" "baby": the file's name without
// its extension and the number that tells its versions apart.
QString ShortName(const QString& fileName) {
  QString name = QFileInfo(fileName).completeBaseName();
  while (!name.isEmpty() && name.back().isDigit()) name.chop(1);
  return name;
}

// Every control's object reads its state from the control that owns the
// widget, so it needs no updating of its own.
class ControlAccessible : public QAccessibleWidget {
 public:
  ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 protected:
  TControl* Control() const { return TControl::FromWidget(widget()); }
};

// A label: static text, or with an OnClick handler a push button.
class LabelAccessible : public ControlAccessible, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::StaticText) {}

  QAccessible::Role role() const override { return Clickable() ? QAccessible::Button : QAccessible::StaticText; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Caption() : ControlAccessible::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  QStringList actionNames() const override {
    if (Clickable() && Reachable(widget())) return {pressAction()};
    return {};
  }
  void doAction(const QString& action) override {
    if (action != pressAction() || !Clickable()) return;
    TLabel* label = Label();
    PressLater(widget(), [label] { label->DispatchClick(); });
  }

  // The caption as read-only text without selection or cursor. Characters
  // are placed on one line (a word-wrapped caption as if it did not wrap).
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString& caption = Caption();
    startOffset = std::clamp(startOffset, 0, int(caption.size()));
    endOffset = std::clamp(endOffset < 0 ? int(caption.size()) : endOffset, startOffset, int(caption.size()));
    return caption.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(Caption().size()); }
  QRect characterRect(int offset) const override {
    QRect r = LocalCharacterRect(offset);
    return r.isNull() ? r : QRect(widget()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = widget()->mapFromGlobal(point);
    for (int i = 0; i < characterCount(); ++i)
      if (LocalCharacterRect(i).contains(local)) return i;
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  TLabel* Label() const { return static_cast<TLabel*>(Control()); }
  const QString& Caption() const { return Label()->Caption(); }
  bool Clickable() const { return static_cast<bool>(Label()->OnClick); }
  QRect LocalCharacterRect(int offset) const {
    const QString& caption = Caption();
    if (offset < 0 || offset >= caption.size()) return {};
    const QFontMetrics metrics(widget()->font());
    const int free = widget()->width() - metrics.horizontalAdvance(caption);
    int x = 0;
    if (Label()->Alignment() == taRightJustify) x = free;
    else if (Label()->Alignment() == taCenter) x = free / 2;
    x += metrics.horizontalAdvance(caption.left(offset));
    return {x, 0, metrics.horizontalAdvance(caption.at(offset)), metrics.height()};
  }
};

// A push button: its caption; "press" clicks it as the mouse does.
class ButtonAccessible : public ControlAccessible {
 public:
  explicit ButtonAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<TButton*>(Control())->Caption() : ControlAccessible::text(t);
  }
  QStringList actionNames() const override {
    if (!Reachable(widget())) return {};
    return QStringList{pressAction()} + ControlAccessible::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      if (Reachable(widget())) ControlAccessible::doAction(action);
      return;
    }
    auto* button = static_cast<QPushButton*>(widget());
    PressLater(button, [button] { button->click(); });
  }
};

// A picture box or an animation box: an image, named after its file.
class PictureAccessible : public ControlAccessible, public QAccessibleImageInterface {
 public:
  explicit PictureAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return ShortName(FileName());
    if (t == QAccessible::Description) return QFileInfo(FileName()).fileName();
    return ControlAccessible::text(t);
  }
  QStringList actionNames() const override { return {}; }
  void doAction(const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  QString imageDescription() const override { return text(QAccessible::Name); }
  QSize imageSize() const override { return widget()->size(); }
  QPoint imagePosition() const override { return widget()->mapToGlobal(QPoint(0, 0)); }

 private:
  QString FileName() const {
    TControl* control = Control();
    if (auto* image = dynamic_cast<TImage*>(control)) return image->Picture()->FileName();
    if (auto* animate = dynamic_cast<TAnimate*>(control)) return animate->Active() ? animate->FileName() : QString();
    return {};
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // The stage is the program's window, named by its title.
  if (Application && widget == Application->Stage()) return new QAccessibleWidget(widget, QAccessible::Window);
  TControl* control = TControl::FromWidget(widget);
  if (dynamic_cast<TLabel*>(control)) return new LabelAccessible(widget);
  if (dynamic_cast<TButton*>(control)) return new ButtonAccessible(widget);
  if (dynamic_cast<TImage*>(control) || dynamic_cast<TAnimate*>(control)) return new PictureAccessible(widget);
  // Edit boxes and memos keep Qt's own objects, which read their text.
  return nullptr;
}

// Qt's object of an edit box takes the widget's accessible name as its name.
void NameEditBoxes(const TForm* form) {
  for (TControl* control : form->Controls()) {
    auto* box = dynamic_cast<TEdit*>(control);
    if (!box) continue;
    const QString name = CaptionBefore(box);
    if (box->Widget()->accessibleName() != name) box->Widget()->setAccessibleName(name);
  }
}

class ActivationObserver : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (!active || !Application) return;
    for (const TForm* form : Application->Forms()) NameEditBoxes(form);
  }
};

ActivationObserver activationObserver;
QPointer<QWidget> announcedPage;

// Joined at the latest when the process ends.
std::jthread& BusConnection() {
  static std::jthread thread;
  return thread;
}

}  // namespace

void Install() {
  QAccessible::installFactory(Factory);
  QAccessible::installActivationObserver(&activationObserver);
  const QString platform = QGuiApplication::platformName();
  const bool overBus = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  if (overBus && !BusConnection().joinable()) BusConnection() = std::jthread([] { QDBusConnection::sessionBus(); });
}

void AwaitBusConnection() {
  if (BusConnection().joinable()) BusConnection().join();
}

void NameChanged(QWidget* widget) {
  if (!widget || !QAccessible::isActive()) return;
  QAccessibleEvent event(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void TopFormChanged() {
  if (!QAccessible::isActive() || !Application || !Application->Stage()) return;
  // Several changes in one handler (Close, then Show) are announced once, as
  // the screen that ends up on top.
  QTimer::singleShot(0, Application->Stage(), [] {
    TForm* top = Application ? Application->TopForm() : nullptr;
    if (!top || top->Page() == announcedPage) return;
    announcedPage = top->Page();
    NameEditBoxes(top);
    QWidget* focus = top->Page()->focusWidget();
    QAccessibleEvent event(focus ? focus : top->Page(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  });
}

QString CaptionBefore(const TEdit* box) {
  // How far a caption may stand from its box, in pixels.
  constexpr int kMaxGap = 40;
  const QRect b(box->Left(), box->Top(), box->Width(), box->Height());
  const TLabel* nearest = nullptr;
  int nearestGap = kMaxGap + 1;
  for (TControl* control : box->Form()->Controls()) {
    auto* label = dynamic_cast<const TLabel*>(control);
    if (!label || label->OnClick || label->Caption().isEmpty() || !label->Visible()) continue;
    const QRect l(label->Left(), label->Top(), label->Width(), label->Height());
    int gap;
    if (l.bottom() < b.top() && l.left() <= b.right() && b.left() <= l.right())
      gap = b.top() - l.bottom() - 1;  // above, overlapping it
    else if (l.right() < b.left() && l.top() <= b.bottom() && b.top() <= l.bottom())
      gap = b.left() - l.right() - 1;  // on its line, to its left
    else
      continue;
    if (gap < nearestGap) {
      nearest = label;
      nearestGap = gap;
    }
  }
  return nearest ? nearest->Caption() : QString();
}

}  // namespace accessibility
