#include "platform/Stage.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/Forms.h"

namespace {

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

// The window's properties that window managers read to decide what a user may
// do with it (Motif hints, the extended window-manager hints).
class X11Hints {
 public:
  explicit X11Hints(xcb_connection_t* c)
      : c_(c), motif_(Atom(c, "_MOTIF_WM_HINTS")), type_(Atom(c, "_NET_WM_WINDOW_TYPE")),
        typeNormal_(Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL")),
        typeOverride_(Atom(c, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")), desktop_(Atom(c, "_NET_WM_DESKTOP")),
        state_(Atom(c, "_NET_WM_STATE")), sticky_(Atom(c, "_NET_WM_STATE_STICKY")),
        showingDesktop_(Atom(c, "_NET_SHOWING_DESKTOP")), activeWindow_(Atom(c, "_NET_ACTIVE_WINDOW")) {}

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

  // A window the window manager has hidden (by "show desktop", by
  // minimising) is asked back as a pager would: out of the desktop view, onto
  // the screen and active. Qt itself asks nothing for a window it does not
  // know to be minimised.
  void AskBack(xcb_window_t w, xcb_window_t root) const {
    SendToRoot(root, root, showingDesktop_, {0, 0, 0, 0, 0});
    xcb_map_window(c_, w);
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

  xcb_atom_t DesktopAtom() const { return desktop_; }
  xcb_atom_t StateAtom() const { return state_; }

 private:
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
  xcb_atom_t motif_, type_, typeNormal_, typeOverride_, desktop_, state_, sticky_, showingDesktop_, activeWindow_;
};

class FullScreenKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit FullScreenKeeper(QWidget* stage) : QObject(stage), stage_(stage) {
    if (OnX11()) {
      if (xcb_connection_t* c = XConnection()) {
        hints_ = std::make_unique<X11Hints>(c);
        hints_->Write(static_cast<xcb_window_t>(stage->winId()));
        QCoreApplication::instance()->installNativeEventFilter(this);
      }
    }
    stage->installEventFilter(this);
    check_.setInterval(kCheckMs);
    QObject::connect(&check_, &QTimer::timeout, this, [this] { Check(); });
    check_.start();
  }
  ~FullScreenKeeper() override {
    if (hints_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == stage_) {
      switch (event->type()) {
        case QEvent::Show:
          // The window system's own hints are written when the window is
          // made; ours go over them before it is mapped.
          if (hints_) hints_->Write(static_cast<xcb_window_t>(stage_->winId()));
          break;
        case QEvent::WindowStateChange:
          SoonCheck();
          break;
        default:
          break;
      }
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !stage_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (notify->window == static_cast<xcb_window_t>(stage_->winId()) &&
          (notify->atom == hints_->DesktopAtom() || notify->atom == hints_->StateAtom()))
        SoonCheck(true);
    }
    return false;
  }

 private:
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

  // Whether the stage is on show but no longer covers the screen.
  bool Lost() const {
    const Qt::WindowStates state = stage_->windowState();
    if ((state & Qt::WindowMinimized) || !(state & Qt::WindowFullScreen)) return true;
    QWindow* window = stage_->windowHandle();
    if (window && !window->isExposed()) return true;
    if (QScreen* screen = stage_->screen(); screen && stage_->geometry() != screen->geometry()) return true;
    return false;
  }

  // desktops: the window manager has just changed the window's desktop or
  // state, so the desktop is read again (and asked back where it moved).
  void Check(bool desktops = false) {
    if (!stage_ || !stage_->isVisible() || (Application && Application->Terminated())) return;
    xcb_window_t w = 0, root = 0;
    if (hints_) {
      w = static_cast<xcb_window_t>(stage_->winId());
      root = xcb_setup_roots_iterator(xcb_get_setup(XConnection())).data->root;
      if (desktops && !hints_->OnAllDesktops(w)) hints_->AskForAllDesktops(w, root);
    }
    if (!Lost()) return;
    ShowStageFullScreen(stage_);
    if (hints_ && stage_->windowHandle() && !stage_->windowHandle()->isExposed()) hints_->AskBack(w, root);
  }

  QPointer<QWidget> stage_;
  std::unique_ptr<X11Hints> hints_;
  QTimer check_;
  bool soon_ = false;
  bool soonDesktops_ = false;
};

}  // namespace

void KeepFullScreen(QWidget* stage) { new FullScreenKeeper(stage); }

void ShowStageFullScreen(QWidget* stage) {
  // Out of a maximised state the window first goes back to normal: asked for
  // full screen while still maximised, a Wayland compositor may configure it
  // at no size at all (weston does, then refuses the maximised buffer and ends
  // the connection). The keeper asks for full screen once the window is
  // normal.
  if (stage->windowState() & Qt::WindowMaximized) {
    stage->setWindowState(Qt::WindowNoState);
    return;
  }
  stage->setWindowState((stage->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                        Qt::WindowFullScreen);
  stage->show();
  stage->raise();
  stage->activateWindow();
}
