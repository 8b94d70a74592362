#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPalette>
#include <QPixmapCache>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/Accessibility.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/ScreenFit.h"
#include "platform/Stage.h"

TApplication* Application = nullptr;

namespace {

// The one top-level window: borderless, covering the display, above other
// windows, holding every screen as a page. It cannot be closed by the window manager: the test is
// ended only from its finish screen.
class StageWindow : public QWidget {
 public:
  StageWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (Application && Application->Terminated()) event->accept();
    else event->ignore();
  }
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children())
      if (auto* page = qobject_cast<QWidget*>(child)) page->setGeometry(rect());
  }
};

char qtPlatformOption[] = "-platform";
char qtX11First[] = "xcb;wayland";
char qtWaylandFirst[] = "wayland;xcb";

// Where the session has an X display, the program runs on X11 (in a Wayland
// session through Xwayland): there it can hold the keyboard, come back from
// being minimised and be on every workspace, none of which a Wayland client
// can ask for. Natively on Wayland it runs only where there is no X display (a
// kiosk compositor), and falls back to X11 where Qt's Wayland platform is not
// installed or cannot connect. A platform chosen in QT_QPA_PLATFORM is left
// alone. Adds the choice to Qt's command line.
void ChooseWindowSystem(char** argv, int& argc) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  argv[argc++] = qtPlatformOption;
  argv[argc++] = qEnvironmentVariableIsEmpty("DISPLAY") ? qtWaylandFirst : qtX11First;
}

}  // namespace

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* Owner) : TComponent(Owner), page_(new QWidget(Application->Stage())) {
  page_->setAutoFillBackground(true);
  page_->setGeometry(Application->Stage()->rect());
  page_->hide();
  SetColor(clBtnFace);
}

TForm::~TForm() {
  // Controls first (their widgets are children of the page), then the page.
  DestroyOwned();
  if (Application) Application->Unregister(this);
  delete page_;
}

void TForm::SetColor(TColor color) {
  color_ = color;
  QPalette palette = page_->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  page_->setPalette(palette);
  for (TControl* control : controls_) control->ParentColorChanged();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void TForm::Show() {
  AwaitFontConfiguration();
  if (visible_) {
    Application->Raise(this);
    return;
  }
  if (OnShow) {
    try {
      OnShow(this);
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
  }
  visible_ = true;
  Application->Raise(this);
  FocusFirst();
  // A screen shown while a box is open lies beneath the box, which keeps the
  // focus.
  if (MessageBoxWidget::Current()) MessageBoxWidget::RaiseAll();
}

void TForm::Close() {
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (!visible_) return;
  visible_ = false;
  Application->Lower(this);
}

void TForm::AddControl(TControl* control) { controls_.push_back(control); }

void TForm::MakeWidgets() {
  for (TControl* control : controls_) control->Widget();
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

std::vector<TWinControl*> TForm::TabOrderList() const {
  std::vector<TWinControl*> list;
  for (TControl* control : controls_)
    if (auto* win = dynamic_cast<TWinControl*>(control)) list.push_back(win);
  std::stable_sort(list.begin(), list.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  return list;
}

void TForm::FocusFirst() {
  std::vector<TWinControl*> list = TabOrderList();
  QWidget* previous = nullptr;
  for (TWinControl* control : list) {
    if (!control->TabStop()) continue;
    if (previous) QWidget::setTabOrder(previous, control->Widget());
    previous = control->Widget();
  }
  for (TWinControl* control : list) {
    if (control->CanFocus()) {
      control->SetFocus();
      return;
    }
  }
  Application->Stage()->setFocus(Qt::OtherFocusReason);
}

TWinControl* TForm::ActiveControl() const {
  QWidget* focus = Application->Stage()->focusWidget();
  for (QWidget* w = focus; w && w != page_; w = w->parentWidget())
    if (auto* control = dynamic_cast<TWinControl*>(TControl::FromWidget(w)))
      return control->Form() == this ? control : nullptr;
  return nullptr;
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  AwaitFontConfiguration();
  accessibility::AwaitBusConnection();
  // Screens are destroyed with the application, newest first.
  DestroyOwned();
  for (TForm** reference : references_) *reference = nullptr;
  delete stage_;
  // Pixmaps the style cached for this application's palette are of no use to
  // a later one.
  if (QApplication::instance()) QPixmapCache::clear();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // Reading the font configuration (dozens of XML files and the font caches)
  // is the longest single step of the start; it runs while the window system
  // connection is made and the first screens are created, until a font is
  // first needed (see StartFontConfiguration).
  if (!QApplication::instance()) {
    StartFontConfiguration();
    qtArgv0_ = name_.isEmpty() ? QByteArray(program_invocation_short_name) : name_.toLocal8Bit();
    qtArgv_[0] = qtArgv0_.data();
    ChooseWindowSystem(qtArgv_, qtArgc_);
    ownQApp_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
  } else if (!name_.isEmpty()) {
    QApplication::setApplicationName(name_);
  }
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
  QPalette palette = QApplication::style()->standardPalette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace));
  palette.setColor(QPalette::Button, ToQColor(clBtnFace));
  palette.setColor(QPalette::Base, ToQColor(clWindow));
  palette.setColor(QPalette::Text, ToQColor(clWindowText));
  palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
  palette.setColor(QPalette::ButtonText, ToQColor(clBtnText));
  QApplication::setPalette(palette);
  InstallFontSubstitutes();
  InstallGermanTranslations();
  accessibility::Install();
  // The screens' own font is the application's default too, so that a widget
  // made before its control's font is set (an edit box lays out its text as
  // it is made) loads no font engine that no screen uses.
  QApplication::setFont(TFont().ToQFont());
  stage_ = new StageWindow();
  stage_->setWindowIcon(QIcon(ProgramIcon(64)));
  SetTitle(title_);
  if (QScreen* screen = QGuiApplication::primaryScreen()) stage_->setGeometry(screen->geometry());
}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  if (!stage_) return;
  if (!title_.isEmpty()) QApplication::setApplicationDisplayName(title_);
  stage_->setWindowTitle(title_);
}

void TApplication::Register(TForm* form, TForm** reference) {
  if (!mainForm_) mainForm_ = form;
  forms_.push_back(form);
  references_.push_back(reference);
  if (form->OnCreate) form->OnCreate(form);
}

void TApplication::Unregister(TForm* form) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), form), zOrder_.end());
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::StartFailed(const std::exception& error) {
  startFailed_ = true;
  exitCode_ = 1;
  HandleException(error);
}

void TApplication::Run() {
  if (startFailed_ || !mainForm_) {
    exitCode_ = startFailed_ ? 1 : 0;
    return;
  }
  AwaitFontConfiguration();
  if (!ScreenHoldsTheDesign(title_)) {
    exitCode_ = 1;
    return;
  }
  KeepFullScreen(stage_);
  ShowStageFullScreen(stage_);
  mainForm_->Show();
  MakeWidgetsAfterFirstPaint();
  if (!terminated_) {
    running_ = true;
    QApplication::exec();
    running_ = false;
  }
  stage_->hide();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (running_) QCoreApplication::exit(exitCode_);
}

void TApplication::HandleException(const std::exception& error) {
  AwaitFontConfiguration();
  QString text;
  if (auto* e = dynamic_cast<const Exception*>(&error)) text = e->Message();
  else text = QString::fromLocal8Bit(error.what());
  MessageBoxWidget::Exec(title_, text, MessageBoxWidget::Kind::Error);
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

TForm* TApplication::TopForm() const { return zOrder_.empty() ? nullptr : zOrder_.back(); }

void TApplication::Raise(TForm* form) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), form), zOrder_.end());
  zOrder_.push_back(form);
  UpdateStage();
}

void TApplication::Lower(TForm* form) {
  auto it = std::remove(zOrder_.begin(), zOrder_.end(), form);
  if (it == zOrder_.end()) return;
  zOrder_.erase(it, zOrder_.end());
  // In a hand-over the next screen is shown in the same handler: the screen
  // beneath comes up only if none has been shown when the handler returns,
  // so that it does not flash up in between (neither on the display nor to
  // assistive technology).
  form->page_->hide();
  QTimer::singleShot(0, stage_, [this] { UpdateStage(); });
}

namespace {
// Runs `then` once, after the first paint of `widget` has been handled.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), then_(std::move(then)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      object->removeEventFilter(this);
      QTimer::singleShot(0, parent(), then_);
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> then_;
};
}  // namespace

// The title screen is painted first; the widgets of the screens not yet shown
// are made afterwards, one screen per pass of the event loop, so that each is
// ready before the student gets there.
void TApplication::MakeWidgetsAfterFirstPaint() {
  if (mainForm_) new AfterFirstPaint(mainForm_->page_, [this] { MakeWidgetsOf(0); });
}

void TApplication::MakeWidgetsOf(std::size_t index) {
  if (index >= forms_.size()) return;
  forms_[index]->MakeWidgets();
  QTimer::singleShot(0, stage_, [this, index] { MakeWidgetsOf(index + 1); });
}

// Only the top screen's page is shown: the pages cover the whole stage, so the
// ones beneath could not be seen anyway, and a page that is not shown costs
// no painting (its clips decode nothing).
void TApplication::UpdateStage() {
  TForm* top = TopForm();
  // The pages that go are hidden before the one on top is shown, so that
  // assistive technology hears of them in that order.
  for (TForm* form : forms_)
    if (form != top && !form->page_->isHidden()) form->page_->hide();
  if (top) {
    top->wasShown_ = true;
    top->MakeWidgets();
    top->page_->setGeometry(stage_->rect());
    top->page_->show();
    top->page_->raise();
    if (MessageBoxWidget::Current()) MessageBoxWidget::RaiseAll();
  }
  if (top && !stage_->isVisible() && !terminated_) ShowStageFullScreen(stage_);
  accessibility::TopFormChanged();
}
