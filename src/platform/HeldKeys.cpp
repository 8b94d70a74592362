/*
 * Two filters on the application work together to drop the repeats of a held answer key. The
 * native filter sees the display's events first and follows the presses and releases of each key.
 * The Qt event filter learns which key codes stand for Space, Return and Enter, and the native
 * filter drops repeats of those codes alone.
 */
#include "platform/HeldKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <xcb/xcb.h>

#include <unordered_set>

namespace heldkeys {

bool Presses::Repeat(unsigned key, std::uint32_t time) {
  State& s = keys_[key];
  // Unsigned subtraction holds across the wrap: released at 4294967290 and pressed at 5 gives 11,
  // a repeat. Without `released`, a first press at time 10 would pass for one.
  const bool repeat = s.down || (s.released && std::uint32_t(time - s.releasedAt) < kRepeatGapMs);
  s.down = true;
  return repeat;
}

void Presses::Released(unsigned key, std::uint32_t time) {
  State& s = keys_[key];
  s.down = false;
  s.released = true;
  s.releasedAt = time;
}

namespace {

// The display's key codes of the keys that answer, learned from Qt's key
// events as each is first pressed (a first press is never a repeat).
class AnswerKeys : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->nativeScanCode() != 0)
      codes.insert(key->nativeScanCode());
    return false;
  }
  std::unordered_set<unsigned> codes;
};

class RepeatFilter : public QAbstractNativeEventFilter {
 public:
  RepeatFilter(AnswerKeys* keys, std::function<bool()> active) : keys_(keys), active_(std::move(active)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client.
    const auto kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_RELEASE) {
      auto* e = reinterpret_cast<xcb_key_release_event_t*>(event);
      presses_.Released(e->detail, e->time);
      return false;
    }
    if (kind != XCB_KEY_PRESS) return false;
    auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Recorded for every key, even while `active_()` is false, so the state is right once it turns
    // true.
    const bool repeat = presses_.Repeat(e->detail, e->time);
    return repeat && keys_->codes.count(e->detail) && active_();
  }

 private:
  AnswerKeys* keys_;
  std::function<bool()> active_;
  Presses presses_;
};

}  // namespace

void Install(std::function<bool()> active) {
  auto* app = QCoreApplication::instance();
  auto* keys = new AnswerKeys();
  keys->setParent(app);
  app->installEventFilter(keys);
  // Qt does not own native filters, so this pointer does; a further call starts with no presses
  // recorded.
  static RepeatFilter* filter = nullptr;
  if (filter) app->removeNativeEventFilter(filter);
  delete filter;
  filter = new RepeatFilter(keys, std::move(active));
  app->installNativeEventFilter(filter);
}

}  // namespace heldkeys
