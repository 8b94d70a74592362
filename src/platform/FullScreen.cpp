#include "platform/FullScreen.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ScreenReader.h"

namespace {
const FullScreenHost* host = nullptr;
}  // namespace

FullScreenHost::FullScreenHost() { host = this; }
FullScreenHost::~FullScreenHost() {
  if (host == this) host = nullptr;
}
const FullScreenHost* FullScreenHost::Current() { return host; }

namespace {

bool Ending() { return host && host->Ending(); }

// How often the keeper looks whether the stage still covers the screen, for
// the ways out that no event tells of.
constexpr int kCheckMs = 200;

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

xcb_connection_t* XConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return atom;
}

xcb_window_t RootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The window's properties that window managers read to decide what a user may
// do with it (Motif hints, the extended window-manager hints), and the
// requests by which a client asks a window manager for a state.
class X11Hints {
 public:
  explicit X11Hints(xcb_connection_t* c)
      : c_(c), motif_(Atom(c, "_MOTIF_WM_HINTS")), type_(Atom(c, "_NET_WM_WINDOW_TYPE")),
        typeNormal_(Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL")),
        typeOverride_(Atom(c, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")), desktop_(Atom(c, "_NET_WM_DESKTOP")),
        state_(Atom(c, "_NET_WM_STATE")), sticky_(Atom(c, "_NET_WM_STATE_STICKY")),
        above_(Atom(c, "_NET_WM_STATE_ABOVE")), below_(Atom(c, "_NET_WM_STATE_BELOW")),
        showingDesktop_(Atom(c, "_NET_SHOWING_DESKTOP")), activeWindow_(Atom(c, "_NET_ACTIVE_WINDOW")),
        wmCheck_(Atom(c, "_NET_SUPPORTING_WM_CHECK")) {}

  // Written on the window, mapped or not: no functions and no decorations in
  // the Motif hints (so no minimise, maximise, move, resize or close), a
  // normal window that KDE's window manager leaves undecorated, and all
  // desktops as its desktop.
  void Write(xcb_window_t w) const {
    // flags (functions, decorations), functions, decorations, input mode, status
    const uint32_t motif[5] = {1u | 2u, 0, 0, 0, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, motif_, motif_, 32, 5, motif);
    const xcb_atom_t types[2] = {typeOverride_, typeNormal_};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, type_, XCB_ATOM_ATOM, 32, 2, types);
    const uint32_t all = 0xFFFFFFFFu;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, desktop_, XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_flush(c_);
  }

  // On a mapped window desktop and state are the window manager's: they are
  // asked for by messages to the root window.
  void AskForAllDesktops(xcb_window_t w, xcb_window_t root) const {
    SendToRoot(w, root, desktop_, {0xFFFFFFFFu, 1, 0, 0, 0});
    SendToRoot(w, root, state_, {1 /* add */, sticky_, 0, 1, 0});
    xcb_flush(c_);
  }

  // Above other windows, never below them: a window manager's menu may have
  // put the window below the others (KDE's "keep below"), or taken "above"
  // away. Asks only for what the window's state lacks.
  void AskForAbove(xcb_window_t w, xcb_window_t root) const {
    const std::vector<xcb_atom_t> state = State(w);
    auto has = [&state](xcb_atom_t a) { return std::find(state.begin(), state.end(), a) != state.end(); };
    if (has(below_)) SendToRoot(w, root, state_, {0 /* remove */, below_, 0, 1, 0});
    if (!has(above_)) SendToRoot(w, root, state_, {1 /* add */, above_, 0, 1, 0});
    xcb_flush(c_);
  }

  // A window the window manager has hidden (by "show desktop", by
  // minimising), or another window has come in front of, is asked back as a
  // pager would: out of the desktop view, onto the screen and active. Qt
  // itself asks nothing for a window it does not know to be minimised.
  void AskBack(xcb_window_t w, xcb_window_t root) const {
    SendToRoot(root, root, showingDesktop_, {0, 0, 0, 0, 0});
    xcb_map_window(c_, w);
    AskActive(w, root);
  }

  void AskActive(xcb_window_t w, xcb_window_t root) const {
    SendToRoot(w, root, activeWindow_, {2 /* from a pager */, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(c_);
  }

  bool OnAllDesktops(xcb_window_t w) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, desktop_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool all = true;  // no desktops at all (no window manager): nothing to ask for
    if (reply && xcb_get_property_value_length(reply) == 4)
      all = *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == 0xFFFFFFFFu;
    free(reply);
    return all;
  }

  // Whether a window manager runs: it names its check window on the root.
  bool WindowManagerRuns(xcb_window_t root) const {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, root, wmCheck_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) == 4 &&
                      *static_cast<const xcb_window_t*>(xcb_get_property_value(reply)) != XCB_WINDOW_NONE;
    free(reply);
    return runs;
  }

  xcb_atom_t DesktopAtom() const { return desktop_; }
  xcb_atom_t StateAtom() const { return state_; }

 private:
  std::vector<xcb_atom_t> State(xcb_window_t w) const {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, state_, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return atoms;
  }

  void SendToRoot(xcb_window_t w, xcb_window_t root, xcb_atom_t type, std::initializer_list<uint32_t> data) const {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    int i = 0;
    for (uint32_t d : data) event.data.data32[i++] = d;
    xcb_send_event(c_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }

  xcb_connection_t* c_;
  xcb_atom_t motif_, type_, typeNormal_, typeOverride_, desktop_, state_, sticky_, above_, below_,
      showingDesktop_, activeWindow_, wmCheck_;
};

// The stage's hold on the keyboard (X11): an active grab on the stage, so that
// every key goes to the program's controls and none to the window manager or
// the desktop's shell (their keys are passive grabs, which an active grab
// outranks). Another client's grab (a menu the shell had open) makes taking it
// fail; the keeper tries again at its next look. The grab ends by itself when
// the stage is unmapped.
class KeyboardHold {
 public:
  explicit KeyboardHold(xcb_connection_t* c) : c_(c) {}

  // Takes the grab, or takes it again: true when the stage holds the keyboard.
  bool Take(xcb_window_t w) {
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 1 /* the program's own windows get their keys as usual */, w,
                              XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return held_;
  }

  void Release() {
    if (!held_) return;
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    held_ = false;
  }

  bool Held() const { return held_; }

 private:
  xcb_connection_t* c_;
  bool held_ = false;
};

// GNOME's shell draws its overview (with its search and the grid of every
// installed program) over all windows, and opens it by itself at login, so a
// test started then would stay a thumbnail in it. The shell closes its
// overview when asked on the session bus; the question goes out at most
// three times a second and is not waited for (where no GNOME shell runs, the bus answers
// that nobody has the name).
class GnomeOverview {
 public:
  void Close() {
    if (asked_.isValid() && asked_.elapsed() < 300) return;
    asked_.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
        << QVariant::fromValue(QDBusVariant(false));
    set.setAutoStartService(false);
    bus.send(set);
  }

 private:
  QElapsedTimer asked_;
};

// Keeps one window covering its screen: the stage on the primary screen, or a
// curtain on another one. The stage also holds the keyboard (unless a screen
// reader runs: the reader's own keys must reach it) and is made the active
// window whenever another one has become active; a curtain takes neither keys
// nor the focus.
class FullScreenKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  // screen: the screen the window is to cover; null for the stage, which
  // covers the primary one.
  FullScreenKeeper(QWidget* window, QScreen* screen)
      : QObject(window), window_(window), stage_(screen == nullptr), screen_(screen) {
    if (OnX11()) {
      if (xcb_connection_t* c = XConnection()) {
        hints_ = std::make_unique<X11Hints>(c);
        hints_->Write(Id());
        if (stage_) {
          hold_ = std::make_unique<KeyboardHold>(c);
          holdWanted_ = !screenreader::Enabled();
          screenreader::Follow(this, [this](bool reader) {
            holdWanted_ = !reader;
            if (reader && hold_) hold_->Release();
            SoonCheck();
          });
        }
        SelectVisibility();
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (stage_) QCoreApplication::instance()->installEventFilter(this);
      }
    }
    window->installEventFilter(this);
    check_.setInterval(kCheckMs);
    QObject::connect(&check_, &QTimer::timeout, this, [this] { Check(); });
    check_.start();
  }
  ~FullScreenKeeper() override {
    if (hold_) hold_->Release();
    if (hints_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (hold_ && hold_->Held() && DesktopKey(watched, event)) return true;
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
          // The window system's own hints are written when the window is
          // made; ours go over them before it is mapped.
          if (hints_) {
            hints_->Write(Id());
            SelectVisibility();
            // An overview open when the stage comes (GNOME opens it at
            // login) is closed also where the stage does not hold the keys.
            if (stage_) overview_.Close();
          }
          SoonCheck();
          break;
        case QEvent::Hide:
          if (hold_) hold_->Release();
          break;
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowDeactivate:
          SoonCheck();
          break;
        default:
          break;
      }
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->window == Id() && (notify->atom == hints_->DesktopAtom() || notify->atom == hints_->StateAtom()))
          SoonCheck(true);
        break;
      }
      case XCB_VISIBILITY_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
        if (notify->window == Id()) {
          obscured_ = notify->state != XCB_VISIBILITY_UNOBSCURED;
          if (obscured_) SoonCheck();
        }
        break;
      }
      case XCB_FOCUS_OUT: {
        // The grab ends (mode "ungrab") when the stage is unmapped or another
        // grab has just ended; a window manager's focus change comes the same way.
        auto* focus = reinterpret_cast<xcb_focus_out_event_t*>(event);
        if (focus->event == Id()) SoonCheck();
        break;
      }
      default:
        break;
    }
    return false;
  }

  QWidget* Window() const { return window_; }

 private:
  // Keys with Alt or the logo key (Super, Meta) held are the desktop's: its
  // window manager takes them before any program does. While the stage holds
  // the keyboard they come to the program instead, where a control would take
  // them for the plain key (Alt+Space pressing the focused button); they do
  // nothing.
  bool DesktopKey(QObject* watched, QEvent* event) const {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    return static_cast<QKeyEvent*>(event)->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
  }

  xcb_window_t Id() const { return static_cast<xcb_window_t>(window_->winId()); }

  // Asks the X server to tell when another window covers this one (whether
  // through a window manager or, with none, straight from another client).
  void SelectVisibility() {
    xcb_connection_t* c = XConnection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, Id()), nullptr);
    if (!reply) return;
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(reply);
    xcb_change_window_attributes(c, Id(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
  }

  void SoonCheck(bool desktops = false) {
    soonDesktops_ = soonDesktops_ || desktops;
    if (!soon_) {
      soon_ = true;
      QTimer::singleShot(0, this, [this] {
        soon_ = false;
        Check(std::exchange(soonDesktops_, false));
      });
    }
  }

  QScreen* Screen() const { return stage_ ? QGuiApplication::primaryScreen() : screen_.data(); }

  // Whether the window is on show but no longer covers its screen.
  bool Lost() const {
    const Qt::WindowStates state = window_->windowState();
    if ((state & Qt::WindowMinimized) || !(state & Qt::WindowFullScreen)) return true;
    QWindow* window = window_->windowHandle();
    if (window && !window->isExposed()) return true;
    if (QScreen* screen = Screen(); screen && window_->geometry() != screen->geometry()) return true;
    return false;
  }

  // desktops: the window manager has just changed the window's desktop or
  // state, so desktop and state are read again (and asked back where they
  // moved).
  void Check(bool desktops = false) {
    if (!window_ || !window_->isVisible() || Ending()) return;
    xcb_window_t w = 0, root = 0;
    bool windowManager = true;
    if (hints_) {
      w = Id();
      root = RootOf(XConnection());
      windowManager = hints_->WindowManagerRuns(root);
      if (desktops && windowManager) {
        if (!hints_->OnAllDesktops(w)) hints_->AskForAllDesktops(w, root);
        hints_->AskForAbove(w, root);
      }
      // A grab the shell holds (its overview, a menu) keeps the stage from
      // taking the keyboard: the overview is closed, and the grab taken at
      // the next look.
      if (hold_ && holdWanted_ && !hold_->Take(w)) overview_.Close();
    }
    const bool lost = Lost();
    if (lost) {
      ShowFullScreen(window_, stage_);
      if (QScreen* screen = Screen(); hints_ && !windowManager && screen &&
                                      window_->geometry() != screen->geometry()) {
        // With no window manager nobody else puts the window back: asking
        // for the full-screen state again changes nothing when it is set.
        const QRect g = screen->geometry();
        const uint32_t values[] = {static_cast<uint32_t>(g.x()), static_cast<uint32_t>(g.y()),
                                   static_cast<uint32_t>(g.width()), static_cast<uint32_t>(g.height())};
        xcb_configure_window(XConnection(), w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(XConnection());
      }
    }
    if (!hints_) return;
    if (obscured_ && (stage_ || !host || !host->Window() ||
                      !window_->geometry().intersects(host->Window()->geometry()))) {
      // Another window lies over this one: back on top (with no window
      // manager the request is done at once; a window manager is asked). A
      // curtain never climbs over the stage.
      const uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(XConnection(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      xcb_flush(XConnection());
    }
    const bool exposed = window_->windowHandle() && window_->windowHandle()->isExposed();
    if (lost && !exposed) hints_->AskBack(w, root);
    else if (stage_ && windowManager && (obscured_ || !window_->isActiveWindow())) {
      hints_->AskActive(w, root);
      overview_.Close();
    }
  }

  QPointer<QWidget> window_;
  const bool stage_;
  QPointer<QScreen> screen_;
  std::unique_ptr<X11Hints> hints_;
  std::unique_ptr<KeyboardHold> hold_;
  bool holdWanted_ = false;
  GnomeOverview overview_;
  bool obscured_ = false;
  QTimer check_;
  bool soon_ = false;
  bool soonDesktops_ = false;
};

// A window that covers one screen beside the stage's in the colour of the
// screen on show, so that no other monitor shows the desktop. It draws
// nothing else, does nothing on a click and never takes the focus.
class Curtain : public QWidget {
 public:
  explicit Curtain(QScreen* screen)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus),
        of_(screen) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setScreen(screen);
    setGeometry(screen->geometry());
    new FullScreenKeeper(this, screen);
  }
  // The screen it covers (null once that is gone).
  QScreen* Of() const { return of_; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (host && !host->Ending()) event->ignore();
  }

 private:
  QPointer<QScreen> of_;
};

// The curtains of the stage: one on every screen but the primary one, made
// and removed as monitors come and go, in the colour of the screen on top.
class Curtains : public QObject {
 public:
  explicit Curtains(QWidget* stage) : QObject(stage), stage_(stage) {
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { Follow(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { Follow(); });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { Follow(); });
    colour_.setInterval(kCheckMs);
    connect(&colour_, &QTimer::timeout, this, [this] { Paint(); });
    Follow();
  }
  ~Curtains() override { curtains_.clear(); }

 private:
  void Follow() {
    QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<std::unique_ptr<Curtain>> kept;
    for (auto& curtain : curtains_) {
      QScreen* s = curtain->Of();
      const bool still = s && s != primary && QGuiApplication::screens().contains(s) &&
                         std::none_of(kept.begin(), kept.end(), [s](auto& k) { return k->Of() == s; });
      if (still) kept.push_back(std::move(curtain));
    }
    curtains_ = std::move(kept);
    for (QScreen* s : QGuiApplication::screens()) {
      if (s == primary ||
          std::any_of(curtains_.begin(), curtains_.end(), [s](auto& k) { return k->Of() == s; }))
        continue;
      curtains_.push_back(std::make_unique<Curtain>(s));
    }
    // With one monitor, the usual case, there is nothing to follow.
    if (curtains_.empty())
      colour_.stop();
    else if (!colour_.isActive())
      colour_.start();
    Paint();
    if (stage_ && stage_->isVisible()) {
      for (auto& curtain : curtains_)
        if (!curtain->isVisible()) ShowFullScreen(curtain.get(), false);
      // The stage itself goes to the (perhaps new) primary screen.
      if (primary && stage_->screen() != primary) {
        stage_->setScreen(primary);
        stage_->setGeometry(primary->geometry());
        ShowFullScreen(stage_, true);
      }
    }
  }

  void Paint() {
    if (!stage_) return;
    if (!stage_->isVisible()) {
      for (auto& curtain : curtains_) curtain->hide();
      return;
    }
    const QColor colour = host ? host->Colour() : QColor();
    for (auto& curtain : curtains_) {
      if (curtain->palette().color(QPalette::Window) != colour) {
        QPalette p = curtain->palette();
        p.setColor(QPalette::Window, colour);
        curtain->setPalette(p);
      }
      if (!curtain->isVisible() && !Ending())
        ShowFullScreen(curtain.get(), false);
    }
  }

  QPointer<QWidget> stage_;
  std::vector<std::unique_ptr<Curtain>> curtains_;
  QTimer colour_;
};

}  // namespace

void KeepFullScreen(QWidget* stage) {
  new FullScreenKeeper(stage, nullptr);
  new Curtains(stage);
}

void ShowStageFullScreen(QWidget* stage) { ShowFullScreen(stage, true); }

void ShowFullScreen(QWidget* window, bool activate) {
  // Out of a maximised state the window first goes back to normal: asked for
  // full screen while still maximised, a Wayland compositor may configure it
  // at no size at all (weston does, then refuses the maximised buffer and ends
  // the connection). The keeper asks for full screen once the window is
  // normal.
  if (window->windowState() & Qt::WindowMaximized) {
    window->setWindowState(Qt::WindowNoState);
    return;
  }
  window->setWindowState((window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                         Qt::WindowFullScreen);
  window->show();
  window->raise();
  if (activate) window->activateWindow();
}
