#include "platform/Forms.h"

#include <QApplication>
#include <QEventLoop>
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

#include "media/RegularFile.h"
#include "platform/Dialogs.h"
#include "platform/FontCheck.h"
#include "platform/ScreenFit.h"
#include "platform/Stage.h"
#include "platform/Startup.h"

TApplication* Application = nullptr;

namespace {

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
  Application->stage_->AddPage(this);
}

TForm::~TForm() {
  // Controls first (their widgets are children of the page), then the page.
  DestroyOwned();
  if (Application) {
    Application->Unregister(this);
    if (Application->stage_) Application->stage_->RemovePage(this);
  }
  delete page_;
}

void TForm::SetColor(TColor color) {
  color_ = color;
  QPalette palette = page_->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  page_->setPalette(palette);
  for (TFormControl* control : seen_) control->FormColorChanged();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void TForm::Show() {
  if (visible_) {
    Application->stage_->Raise(this);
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
  Application->stage_->Raise(this);
  FocusFirst();
  // A screen shown while a box is open lies beneath the box, which keeps the
  // focus.
  if (Application->stage_->TopBox()) Application->stage_->Restack();
}

void TForm::Close() {
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (!visible_) return;
  visible_ = false;
  Application->stage_->Lower(this);
}

void TForm::AddControl(TControl* control, TFormControl* asSeen) {
  controls_.push_back(control);
  seen_.push_back(asSeen);
}

void TForm::MakeWidgets() {
  for (TFormControl* control : seen_) control->FormWidget();
}

void TForm::ComingUp() {
  wasShown_ = true;
  MakeWidgets();
}

void TForm::RemoveControl(TControl* control) {
  const auto at = std::find(controls_.begin(), controls_.end(), control);
  if (at == controls_.end()) return;
  seen_.erase(seen_.begin() + (at - controls_.begin()));
  controls_.erase(at);
}

namespace {
// The windowed controls of a screen in tab order.
std::vector<TFormControl*> InTabOrder(const std::vector<TFormControl*>& controls) {
  std::vector<TFormControl*> list;
  for (TFormControl* control : controls)
    if (control->AsWinControl()) list.push_back(control);
  std::stable_sort(list.begin(), list.end(),
                   [](TFormControl* a, TFormControl* b) { return a->FormTabOrder() < b->FormTabOrder(); });
  return list;
}
}  // namespace

std::vector<TWinControl*> TForm::TabOrderList() const {
  std::vector<TWinControl*> list;
  for (TFormControl* control : InTabOrder(seen_)) list.push_back(control->AsWinControl());
  return list;
}

void TForm::FocusFirst() {
  const std::vector<TFormControl*> list = InTabOrder(seen_);
  QWidget* previous = nullptr;
  for (TFormControl* control : list) {
    if (!control->FormTabStop()) continue;
    if (previous) QWidget::setTabOrder(previous, control->FormWidget());
    previous = control->FormWidget();
  }
  for (TFormControl* control : list) {
    if (control->FormCanFocus()) {
      control->FormSetFocus();
      return;
    }
  }
  Application->Stage()->setFocus(Qt::OtherFocusReason);
}

TWinControl* TForm::ActiveControl() const {
  QWidget* focus = Application->Stage()->focusWidget();
  for (QWidget* w = focus; w && w != page_; w = w->parentWidget())
    for (TFormControl* control : seen_)
      if (control->AsWinControl() && control->FormWidgetIfMade() == w) return control->AsWinControl();
  return nullptr;
}

// ---------------------------------------------------------------- TApplication

namespace {
bool readingFile = false;

// A data file read while the stage is on show (a series' picture, after a
// click): the screen goes on painting and the clock ticking meanwhile, up to
// the bound of the read. The student's mouse and keys wait in the window
// system's queue until the read has ended (then they act on what the screen
// shows), and a press by assistive technology finds the program busy
// (TControl::DispatchClick): nothing re-enters the handler that reads. Before
// the stage is shown (the clips, read as the screens are made) the start just
// waits.
void WaitPainting(const media::ReadUntil& readUntil, std::chrono::steady_clock::time_point until) {
  const QWidget* stage = Application ? Application->Stage() : nullptr;
  if (!stage || !stage->isVisible() || readingFile) {
    readUntil(until);
    return;
  }
  readingFile = true;
  constexpr std::chrono::milliseconds kSlice{10};
  while (!readUntil(std::min(until, std::chrono::steady_clock::now() + kSlice)) &&
         std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  readingFile = false;
}
}  // namespace

QString NoAnswerDetail(const QString& subject) {
  return subject + QStringLiteral(
                       " antwortet nicht: sie ließ sich in %1 Sekunden nicht lesen. Vielleicht hängt "
                       "das Netzlaufwerk, auf dem sie liegt.")
                       .arg(media::kReadBound.count());
}

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

bool TApplication::ReadingFile() const { return readingFile; }

TApplication::~TApplication() {
  media::SetReadWait(nullptr);
  startup::End();
  // Screens are destroyed with the application, newest first.
  DestroyOwned();
  for (TForm** reference : references_) *reference = nullptr;
  stage_.reset();
  // Pixmaps the style cached for this application's palette are of no use to
  // a later one.
  if (QApplication::instance()) QPixmapCache::clear();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // The start-up work begins here, and only here (Startup.h): the font
  // configuration runs while the window system connection is made and the
  // first screens are created, until a font is first needed.
  if (!QApplication::instance()) {
    startup::BeginFonts();
    qtArgv0_ = name_.isEmpty() ? QByteArray(program_invocation_short_name) : name_.toLocal8Bit();
    qtArgv_[0] = qtArgv0_.data();
    ChooseWindowSystem(qtArgv_, qtArgc_);
    ownQApp_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
    startup::QtApplicationMade();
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
  startup::BeginBus();
  // The screens' own font is the application's default too, so that a widget
  // made before its control's font is set (an edit box lays out its text as
  // it is made) loads no font engine that no screen uses.
  QApplication::setFont(TFont().ToQFont());
  stage_ = std::make_unique<::Stage>();
  SetTitle(title_);
  media::SetReadWait(&WaitPainting);
}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  if (stage_) stage_->SetTitle(title_);
}

void TApplication::Register(TForm* form, TForm** reference) {
  if (!mainForm_) mainForm_ = form;
  forms_.push_back(form);
  references_.push_back(reference);
  if (form->OnCreate) form->OnCreate(form);
}

void TApplication::Unregister(TForm* form) {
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
  if (!ScreenFontsPresent(title_) || !ScreenHoldsTheDesign(title_)) {
    exitCode_ = 1;
    return;
  }
  stage_->Show();
  mainForm_->Show();
  MakeWidgetsAfterFirstPaint();
  if (!terminated_) {
    running_ = true;
    QApplication::exec();
    running_ = false;
  }
  stage_->Window()->hide();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (stage_) stage_->SetEnding();
  if (running_) QCoreApplication::exit(exitCode_);
}

void TApplication::HandleException(const std::exception& error) {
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

TForm* TApplication::TopForm() const { return stage_ && stage_->Top() ? static_cast<TForm*>(stage_->Top()) : nullptr; }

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
  QTimer::singleShot(0, stage_->Window(), [this, index] { MakeWidgetsOf(index + 1); });
}
