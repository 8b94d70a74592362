#include "platform/ScreenReader.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <vector>

namespace screenreader {
namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kProperty = QStringLiteral("ScreenReaderEnabled");
// How long the first reading may hold up the start where the bus is slow.
constexpr int kReadTimeoutMs = 500;

struct Listener {
  QPointer<QObject> context;
  std::function<void(bool)> changed;
};

class Status : public QObject {
  Q_OBJECT

 public:
  Status() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The bus launcher sends PropertiesChanged when a reader sets the flag.
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    // A launcher that starts or ends with the session's reader changes it too.
    auto* watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& owner) {
                       Set(owner.isEmpty() ? false : Read());
                     });
    bool answered = false;
    enabled_ = Read(&answered);
    // A launcher too busy to answer in time is asked again without waiting:
    // its answer, when it comes, is told like any change.
    if (!answered) ReadLater();
  }

  bool enabled() const { return enabled_; }
  void Add(QObject* context, std::function<void(bool)> changed) {
    listeners_.push_back({context, std::move(changed)});
  }

  // Called by the bus connection through its slot name.
 public slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != kStatus) return;
    auto it = changed.find(kProperty);
    if (it != changed.end()) Set(it->toBool());
  }

 private:
  static QDBusMessage GetMessage() {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kStatus << kProperty;
    get.setAutoStartService(false);
    return get;
  }
  static bool Value(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
  }

  // Asks the launcher; a service that is not there is not started for it.
  // `answered` (if given) says whether the launcher answered in time (or is
  // not there, which is an answer too).
  static bool Read(bool* answered = nullptr) {
    if (answered) *answered = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.interface() || !bus.interface()->isServiceRegistered(kService)) return false;
    const QDBusMessage reply = bus.call(GetMessage(), QDBus::Block, kReadTimeoutMs);
    if (answered && reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"))
      *answered = false;
    return Value(reply);
  }

  void ReadLater() {
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(GetMessage());
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (!w->isError()) Set(Value(w->reply()));
    });
  }

  void Set(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    std::erase_if(listeners_, [](const Listener& l) { return l.context.isNull(); });
    const std::vector<Listener> now = listeners_;
    for (const Listener& l : now)
      if (l.context) l.changed(enabled);
  }

  bool enabled_ = false;
  std::vector<Listener> listeners_;
};

Status* Instance() {
  static QPointer<Status> status;
  if (!status && QCoreApplication::instance()) {
    status = new Status();
    status->setParent(QCoreApplication::instance());
  }
  return status;
}

}  // namespace

bool Enabled() {
  Status* status = Instance();
  return status && status->enabled();
}

void Follow(QObject* context, std::function<void(bool)> changed) {
  if (Status* status = Instance()) status->Add(context, std::move(changed));
}

}  // namespace screenreader

#include "ScreenReader.moc"
