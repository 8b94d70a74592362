#include "platform/FullScreen.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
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
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// How soon the keeper looks again while it has not got everything back: a
// grab another client holds (the shell's, while its overview closes), or a
// request the window manager has not yet answered with an event. Nothing
// tells when another client's grab ends where the focus is not the stage's,
// and until the stage has the keys again the desktop has them (an Alt+F2
// then opens GNOME's run dialog). Measured on GNOME Shell 43 (X11): its
// overview's grab was gone 29 to 41 ms after the shell was asked to close
// it, so a look 50 ms after the failed one mostly finds the keys free. The
// looks run only while something is not back, and after kTries (2 s) the
// keeper waits for the next event.
constexpr int kRetryMs = 50;
constexpr int kTries = 40;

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

// The running window manager's name (its check window's _NET_WM_NAME), empty
// where none runs.
QByteArray WindowManagerName(xcb_connection_t* c) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, RootOf(c), Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t check = XCB_WINDOW_NONE;
  if (reply && xcb_get_property_value_length(reply) == 4)
    check = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  free(reply);
  if (check == XCB_WINDOW_NONE) return {};
  reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, check, Atom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
  QByteArray name;
  if (reply && reply->format == 8)
    name = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  free(reply);
  return name;
}

// The window's properties that window managers read to decide what a user may
// do with it (Motif hints, the extended window-manager hints), and the
// requests by which a client asks a window manager for a state.
class X11Hints {
 public:
  explicit X11Hints(xcb_connection_t* c)
      : c_(c),
        motif_(Atom(c, "_MOTIF_WM_HINTS")),
        type_(Atom(c, "_NET_WM_WINDOW_TYPE")),
        typeNormal_(Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL")),
        typeOverride_(Atom(c, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")),
        desktop_(Atom(c, "_NET_WM_DESKTOP")),
        state_(Atom(c, "_NET_WM_STATE")),
        sticky_(Atom(c, "_NET_WM_STATE_STICKY")),
        above_(Atom(c, "_NET_WM_STATE_ABOVE")),
        below_(Atom(c, "_NET_WM_STATE_BELOW")),
        showingDesktop_(Atom(c, "_NET_SHOWING_DESKTOP")),
        activeWindow_(Atom(c, "_NET_ACTIVE_WINDOW")),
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
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, desktop_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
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
  xcb_atom_t motif_, type_, typeNormal_, typeOverride_, desktop_, state_, sticky_, above_, below_, showingDesktop_,
      activeWindow_, wmCheck_;
};

// The stage's hold on the keyboard and the pointer (X11): active grabs on the
// stage, so that every key and every click goes to the program's windows and
// none to the window manager or the desktop's shell (their keys and mouse
// bindings, Super or Alt with a click, a drag or the wheel, are passive
// grabs, which an active grab outranks). The program's own windows get their
// events as usual (owner events); what falls outside them is dropped.
// Another client's grab (a menu the shell had open) makes taking them fail;
// the grabs end by themselves when the stage is unmapped, and when the
// program's own popup menu ends its grabs.
class InputHold {
 public:
  explicit InputHold(xcb_connection_t* c) : c_(c) {}

  // Takes both grabs, or takes them again (one round trip): true when the
  // stage holds the keyboard and the pointer.
  bool Take(xcb_window_t w) {
    const xcb_grab_keyboard_cookie_t keys =
        xcb_grab_keyboard(c_, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const xcb_grab_pointer_cookie_t pointer =
        xcb_grab_pointer(c_, 1, w, 0 /* nothing selected beyond what the windows select */, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    keys_ = Granted(xcb_grab_keyboard_reply(c_, keys, nullptr));
    pointer_ = Granted(xcb_grab_pointer_reply(c_, pointer, nullptr));
    return Held();
  }

  void Release() {
    if (keys_) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    if (pointer_) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    if (keys_ || pointer_) xcb_flush(c_);
    keys_ = pointer_ = false;
  }

  // The grabs may have ended (the X server told of a grab ending or
  // starting): they are taken again at the next look.
  void Forget() { keys_ = pointer_ = false; }

  bool Held() const { return keys_ && pointer_; }
  bool Keys() const { return keys_; }

 private:
  template <typename Reply>
  static bool Granted(Reply* reply) {
    const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return granted;
  }

  xcb_connection_t* c_;
  bool keys_ = false;
  bool pointer_ = false;
};

// GNOME's shell draws its overview (with its search and the grid of every
// installed program) over all windows, and opens it by itself at login, so a
// test started then would stay a thumbnail in it. The shell tells on the
// session bus when its overview opens (OverviewActive) and closes it when
// asked; the watch is a match rule on the bus, which costs nothing where no
// GNOME shell runs. Questions are not waited for.
class GnomeOverview : public QObject {
  Q_OBJECT

 public:
  GnomeOverview(QObject* parent, std::function<void()> opened) : QObject(parent), opened_(std::move(opened)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
      bus.connect(kShell, kShellPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
  }

  // Asks the shell to close its overview (where none runs, the bus answers
  // that nobody has the name). `often`: asked by a look that may come again
  // soon, at most three times a second.
  void Close(bool often = false) {
    if (often && asked_.isValid() && asked_.elapsed() < 300) return;
    asked_.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage set = QDBusMessage::createMethodCall(kShell, kShellPath, kProperties, QStringLiteral("Set"));
    set << kShell << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
    set.setAutoStartService(false);
    bus.send(set);
  }

 public slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != kShell) return;
    auto it = changed.find(QStringLiteral("OverviewActive"));
    if (it != changed.end() && it->toBool()) opened_();
  }

 private:
  const QString kShell = QStringLiteral("org.gnome.Shell");
  const QString kShellPath = QStringLiteral("/org/gnome/Shell");
  const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
  std::function<void()> opened_;
  QElapsedTimer asked_;
};

// Says once, on standard error, that the desktop lets keys and clicks past the
// stage's hold, and which setting makes it honour the hold: GNOME on Wayland
// grants an Xwayland program's grabs only with the package's settings, and
// the X server grants them all the same, so the program can learn it only
// from those settings or from the shell's overview opening while it holds
// the keys.
void SayHoldNotHonoured() {
  static bool said = false;
  if (std::exchange(said, true)) return;
  std::fputs(
      "englisch-einstufung: GNOME unter Wayland lässt die Tasten des Desktops (Super, Alt+F2, Druck …) "
      "am Test vorbei. Abhilfe: die Einstellungen des Pakets installieren "
      "(/usr/share/glib-2.0/schemas/50_englisch-einstufung.gschema.override, danach "
      "glib-compile-schemas /usr/share/glib-2.0/schemas) oder im Konto des Schülers "
      "org.gnome.mutter.wayland xwayland-allow-grabs auf true setzen und englisch-einstufung in "
      "xwayland-grab-access-rules aufnehmen. Bis dahin schließt der Test die Übersicht, sobald sie sich "
      "öffnet.\n",
      stderr);
  std::fflush(stderr);
}

// Whether mutter, running the session on Wayland, honours the grabs of this
// program's Xwayland windows: its settings are read once (through the
// desktop's own gsettings, without waiting), and where they do not allow
// them the program says so.
void CheckMutterGrabSettings(QObject* context) {
  auto* gsettings = new QProcess(context);
  QObject::connect(gsettings, &QProcess::finished, context, [gsettings](int code, QProcess::ExitStatus status) {
    gsettings->deleteLater();
    if (status != QProcess::NormalExit || code != 0) return;  // no such schema: not mutter's session
    bool allowed = false, listed = false;
    for (const QByteArray& line : gsettings->readAllStandardOutput().split('\n')) {
      const QList<QByteArray> words = line.split(' ');
      if (words.size() < 3) continue;
      const QByteArray value = line.mid(words[0].size() + words[1].size() + 2);
      if (words[1] == "xwayland-allow-grabs") allowed = value.trimmed() == "true";
      if (words[1] == "xwayland-grab-access-rules") listed = value.contains("'englisch-einstufung'");
    }
    if (!allowed || !listed) SayHoldNotHonoured();
  });
  QObject::connect(gsettings, &QProcess::errorOccurred, gsettings, &QObject::deleteLater);
  gsettings->start(QStringLiteral("gsettings"),
                   {QStringLiteral("list-recursively"), QStringLiteral("org.gnome.mutter.wayland")});
}

// Whether a popup of the program's own is open (a menu, which holds the
// keyboard and the pointer itself while it is open, or a tooltip): the
// stage neither covers it nor takes the grabs back from it.
bool OwnPopupOpen() { return QApplication::activePopupWidget() || QToolTip::isVisible(); }

bool IsPopup(QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && widget->isWindow() && (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip);
}

// Keeps one window covering its screen: the stage on the primary screen, or a
// curtain on another one. The stage also holds the keyboard and the pointer
// (unless a screen reader runs: the reader's own keys must reach it) and is
// made the active window whenever another one has become active; a curtain
// takes neither keys nor the focus.
//
// The keeper learns what takes the screen away from events: Qt's (state,
// move, resize, exposure, activation, the program's popups opening and
// closing) and the X server's (focus moving or a grab starting or ending,
// visibility, configuration and unmapping of the window, its desktop and
// state, the window manager's stacking and its coming or going), and the
// screen reader's and the shell's signals on the bus. It looks again by
// itself only while it has not got back what was lost (see kRetryMs); on a
// screen where nothing moves it wakes for nothing.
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
        stacking_ = Atom(c, "_NET_CLIENT_LIST_STACKING");
        wmCheck_ = Atom(c, "_NET_SUPPORTING_WM_CHECK");
        if (stage_) {
          hold_ = std::make_unique<InputHold>(c);
          holdWanted_ = !screenreader::Enabled();
          screenreader::Follow(this, [this](bool reader) {
            holdWanted_ = !reader;
            if (reader && hold_) hold_->Release();
            SoonCheck();
          });
        }
        SelectVisibility();
        QCoreApplication::instance()->installNativeEventFilter(this);
        // The program's popups, and its windows' exposure.
        if (stage_) QCoreApplication::instance()->installEventFilter(this);
      }
    }
    if (stage_)
      overview_ = new GnomeOverview(this, [this] {
        // The overview opened while the stage is on show: closed at once,
        // whether the stage holds the keys or not (a screen reader's session).
        if (!window_ || !window_->isVisible() || Ending()) return;
        overview_->Close();
        // Opened while the stage holds the keys: the desktop let them past.
        if (hold_ && hold_->Keys() && OnXwayland()) SayHoldNotHonoured();
      });
    window->installEventFilter(this);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { Check(); });
  }
  ~FullScreenKeeper() override {
    if (hold_) hold_->Release();
    if (hints_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (hold_ && hold_->Keys() && DesktopKey(watched, event)) return true;
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != window_ && IsPopup(watched)) {
      // A menu of the program's own holds the keyboard and the pointer while
      // it is open and ends both grabs as it closes: they are the stage's
      // again then.
      if (type == QEvent::Hide && hold_) hold_->Forget();
      SoonCheck();
      return false;
    }
    if (type == QEvent::Expose && window_ && watched == window_->windowHandle()) {
      SoonCheck();
      return false;
    }
    if (watched == window_) {
      switch (type) {
        case QEvent::Show:
          // The window system's own hints are written when the window is
          // made; ours go over them before it is mapped.
          if (hints_) {
            hints_->Write(Id());
            SelectVisibility();
          }
          if (stage_) {
            // An overview open when the stage comes (GNOME opens it at
            // login) is closed also where the stage does not hold the keys.
            overview_->Close();
            if (!settingsRead_ && OnXwayland()) {
              settingsRead_ = true;
              const QByteArray wm = WindowManagerName(XConnection());
              if (wm.contains("Mutter") || wm.contains("GNOME")) CheckMutterGrabSettings(this);
            }
          }
          if (!hints_ && window_->windowHandle()) window_->windowHandle()->installEventFilter(this);
          SoonCheck();
          break;
        case QEvent::Hide:
          if (hold_) hold_->Release();
          retry_.stop();
          break;
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: SoonCheck(); break;
        default: break;
      }
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_ || !window_->testAttribute(Qt::WA_WState_Created)) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->window == Id() && (notify->atom == hints_->DesktopAtom() || notify->atom == hints_->StateAtom()))
          SoonCheck(true);
        // The window manager restacked its windows, or came or went.
        else if (stage_ && (notify->atom == stacking_ || notify->atom == wmCheck_) &&
                 notify->window == RootOf(XConnection()))
          SoonCheck(notify->atom == wmCheck_, true);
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
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT: {
        // A grab starting elsewhere takes the focus away (mode "grab"), and
        // one ending gives it back (mode "ungrab": the stage's own grabs end
        // so when it is unmapped or the program's menu closes); a window
        // manager's focus change comes with the normal mode.
        auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
        if (focus->event != Id()) break;
        const bool out = (event->response_type & 0x7F) == XCB_FOCUS_OUT;
        if (hold_ && ((out && focus->mode == XCB_NOTIFY_MODE_GRAB) || focus->mode == XCB_NOTIFY_MODE_UNGRAB))
          hold_->Forget();
        SoonCheck();
        break;
      }
      case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == Id()) {
          if (hold_) hold_->Forget();
          SoonCheck();
        }
        break;
      case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == Id()) SoonCheck();
        break;
      default: break;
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

  // On X11 inside a Wayland session (Xwayland under GNOME or KDE).
  bool OnXwayland() const { return hints_ && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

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

  // desktops: desktop and state are read again; stacking: the window
  // manager's stacking order is read again.
  void SoonCheck(bool desktops = false, bool stacking = false) {
    soonDesktops_ = soonDesktops_ || desktops;
    soonStacking_ = soonStacking_ || stacking;
    if (!soon_) {
      soon_ = true;
      QTimer::singleShot(0, this, [this] {
        soon_ = false;
        Check(std::exchange(soonDesktops_, false), std::exchange(soonStacking_, false));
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
    // (A kiosk compositor may lay the window over all its outputs.)
    if (QScreen* screen = Screen(); screen && !window_->geometry().contains(screen->geometry())) return true;
    return false;
  }

  // Whether a window of another program lies above the stage in the window
  // manager's stacking order (which it keeps where it composites, and the
  // X server's visibility events then tell nothing).
  bool BelowAnother(xcb_window_t w, xcb_window_t root) const {
    xcb_connection_t* c = XConnection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, stacking_, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    bool below = false;
    if (reply && reply->format == 32) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      const int n = xcb_get_property_value_length(reply) / 4;
      const auto* at = std::find(ids, ids + n, w);
      for (const auto* above = at == ids + n ? at : at + 1; above < ids + n; ++above) {
        QWidget* own = QWidget::find(static_cast<WId>(*above));
        if (!own) {
          below = true;
          break;
        }
      }
    }
    free(reply);
    return below;
  }

  // desktops: the window manager has just changed the window's desktop or
  // state, so desktop and state are read again (and asked back where they
  // moved). stacking: it has just restacked its windows.
  void Check(bool desktops = false, bool stacking = false) {
    if (!window_ || !window_->isVisible() || Ending()) return;
    // What is asked of the window manager comes back as events; what it
    // ignores, or a grab another client holds, is looked at again after
    // kRetryMs, and so is a look that would ask again sooner than that.
    if (acted_.isValid() && acted_.elapsed() < kRetryMs) {
      soonDesktops_ = soonDesktops_ || desktops;
      soonStacking_ = soonStacking_ || stacking;
      if (!retry_.isActive() && tries_ < kTries)
        retry_.start(std::max<int>(1, static_cast<int>(kRetryMs - acted_.elapsed())));
      return;
    }
    desktops = std::exchange(soonDesktops_, false) || desktops;
    stacking = std::exchange(soonStacking_, false) || stacking;
    bool again = false;  // not all back yet: look again
    bool acted = false;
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
      if (stacking && windowManager && BelowAnother(w, root)) covered_ = true;
      // A grab the shell holds (its overview, a menu) keeps the stage from
      // taking the keyboard: the overview is closed, and the grabs are taken
      // at the next look. A menu of the program's own holds them itself
      // while it is open.
      if (hold_ && holdWanted_ && !hold_->Held() && !OwnPopupOpen() && !hold_->Take(w)) {
        overview_->Close(true);
        again = true;
      }
    }
    const bool lost = Lost();
    if (lost) {
      acted = again = true;
      ShowFullScreen(window_, stage_);
      if (QScreen* screen = Screen(); hints_ && !windowManager && screen && window_->geometry() != screen->geometry()) {
        // With no window manager nobody else puts the window back: asking
        // for the full-screen state again changes nothing when it is set.
        const QRect g = screen->geometry();
        const uint32_t values[] = {static_cast<uint32_t>(g.x()), static_cast<uint32_t>(g.y()),
                                   static_cast<uint32_t>(g.width()), static_cast<uint32_t>(g.height())};
        xcb_configure_window(
            XConnection(), w,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(XConnection());
      }
    }
    if (hints_) {
      const bool over = (obscured_ || covered_) && !(stage_ && OwnPopupOpen());
      if (over && (stage_ || !host || !host->Window() || !window_->geometry().intersects(host->Window()->geometry()))) {
        // Another window lies over this one: back on top (with no window
        // manager the request is done at once; a window manager is asked). A
        // curtain never climbs over the stage, and the stage never over the
        // program's own popups.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(XConnection(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(XConnection());
        acted = again = true;
        covered_ = false;
      }
      const bool exposed = window_->windowHandle() && window_->windowHandle()->isExposed();
      if (lost && !exposed) hints_->AskBack(w, root);
      else if (stage_ && windowManager && (over || !window_->isActiveWindow())) {
        hints_->AskActive(w, root);
        overview_->Close(true);
        acted = again = true;
      }
    }
    if (acted) acted_.start();
    if (!again) tries_ = 0;
    else if (!retry_.isActive() && tries_ < kTries) {
      ++tries_;
      retry_.start(kRetryMs);
    }
  }

  QPointer<QWidget> window_;
  const bool stage_;
  QPointer<QScreen> screen_;
  std::unique_ptr<X11Hints> hints_;
  std::unique_ptr<InputHold> hold_;
  bool holdWanted_ = false;
  GnomeOverview* overview_ = nullptr;
  bool settingsRead_ = false;
  xcb_atom_t stacking_ = XCB_ATOM_NONE, wmCheck_ = XCB_ATOM_NONE;
  bool obscured_ = false;  // the X server says another window covers it
  bool covered_ = false;   // the window manager stacks another window above it
  QTimer retry_;
  int tries_ = 0;  // looks in a row that found the screen not yet back
  QElapsedTimer acted_;
  bool soon_ = false;
  bool soonDesktops_ = false;
  bool soonStacking_ = false;
};

// A window that covers one screen beside the stage's in the colour of the
// screen on show, so that no other monitor shows the desktop. It draws
// nothing else, does nothing on a click and never takes the focus.
class Curtain : public QWidget {
 public:
  explicit Curtain(QScreen* screen)
      : QWidget(nullptr,
                Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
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
// They come and go with the stage and take its colour when its page
// changes (StageColourChanged).
class Curtains : public QObject {
 public:
  explicit Curtains(QWidget* stage) : QObject(stage), stage_(stage) {
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { Follow(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { Follow(); });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { Follow(); });
    stage->installEventFilter(this);
    curtains = this;
    Follow();
  }
  ~Curtains() override {
    if (curtains == this) curtains = nullptr;
    curtains_.clear();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == stage_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) Paint();
    return false;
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
      if (!curtain->isVisible() && !Ending()) ShowFullScreen(curtain.get(), false);
    }
  }

  static inline Curtains* curtains = nullptr;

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
      if (s == primary || std::any_of(curtains_.begin(), curtains_.end(), [s](auto& k) { return k->Of() == s; }))
        continue;
      curtains_.push_back(std::make_unique<Curtain>(s));
    }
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

  QPointer<QWidget> stage_;
  std::vector<std::unique_ptr<Curtain>> curtains_;
};

}  // namespace

void KeepFullScreen(QWidget* stage) {
  new FullScreenKeeper(stage, nullptr);
  // Natively on Wayland, and on the Xwayland of a wlroots compositor (the
  // kiosk's cage, whose window manager is "wlroots wm"), every window is laid
  // out by the compositor as it likes: cage would lay a curtain over the
  // test on all its outputs. There the stage is the one window.
  if (OnX11() && WindowManagerName(XConnection()) != "wlroots wm") new Curtains(stage);
}

bool MenusOnStage() {
  if (!OnX11() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return false;
  xcb_connection_t* c = XConnection();
  if (!c) return false;
  const QByteArray wm = WindowManagerName(c);
  return wm == "KWin" || wm == "wlroots wm" || wm == "Mutter" || wm == "GNOME Shell";
}

void StageColourChanged() {
  if (Curtains::curtains) Curtains::curtains->Paint();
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
  window->setWindowState((window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
  window->show();
  window->raise();
  if (activate) window->activateWindow();
}

#include "FullScreen.moc"
