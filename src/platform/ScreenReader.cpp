#include "platform/ScreenReader.h"

#include <QCoreApplication>
#include <QDBusArgument>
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

// The registry on the accessibility bus, which keeps the events each client
// listens for.
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kRegistryInterface = QStringLiteral("org.a11y.atspi.Registry");
const QString kListenersConnection = QStringLiteral("einstufung-a11y-listeners");

// Whether a client listening for `event` follows where the caret is, as a
// screen reader does (a magnifier that follows text too): the caret's
// event itself, or a whole class of events that holds it. The registry keeps
// events in the bus's spelling ("Object:TextCaretMoved:"), clients may name
// them in the library's ("object:text-caret-moved").
bool FollowsCaret(QString event) {
  event = event.toLower().remove(QLatin1Char('-'));
  while (event.endsWith(QLatin1Char(':'))) event.chop(1);
  return event.isEmpty() || event == QLatin1String("object") || event == QLatin1String("object:textcaretmoved");
}

struct RegisteredEvent {
  QString client;
  QString event;
};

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
    QObject::connect(
        watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) { SetFlag(owner.isEmpty() ? false : Read()); });
    bool answered = false;
    flag_ = Read(&answered);
    enabled_ = flag_;
    // A launcher too busy to answer in time is asked again without waiting:
    // its answer, when it comes, is told like any change.
    if (!answered) ReadLater();
    WatchListeners();
  }

  bool enabled() const { return enabled_; }
  void Add(QObject* context, std::function<void(bool)> changed) { listeners_.push_back({context, std::move(changed)}); }

  // Called by the bus connection through its slot name.
 public slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != kStatus) return;
    auto it = changed.find(kProperty);
    if (it != changed.end()) SetFlag(it->toBool());
  }
  // A client of the accessibility bus began or ended listening for events,
  // or a client came or went.
  void ListenersChanged() { ReadListeners(); }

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
      if (!w->isError()) SetFlag(Value(w->reply()));
    });
  }

  // A screen reader that runs without saying so on the session bus (Orca
  // started by hand sets no ScreenReaderEnabled) is still found: it has the
  // registry send it the events it follows. The registry's list is read
  // whenever a client begins or ends listening, or comes or goes, on a
  // connection of its own; all of it without waiting.
  void WatchListeners() {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetAddress"));
    get.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusMessage reply = w->reply();
      if (w->isError() || reply.arguments().isEmpty()) return;
      const QString address = reply.arguments().first().toString();
      if (address.isEmpty()) return;
      QDBusConnection::disconnectFromBus(kListenersConnection);
      QDBusConnection a11y = QDBusConnection::connectToBus(address, kListenersConnection);
      if (!a11y.isConnected()) return;
      for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"})
        a11y.connect(kRegistry, kRegistryPath, kRegistryInterface, QString::fromLatin1(signal), this,
                     SLOT(ListenersChanged()));
      a11y.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                   SLOT(ListenersChanged()));
      ReadListeners();
    });
  }

  void ReadListeners() {
    QDBusConnection a11y(kListenersConnection);
    if (!a11y.isConnected()) return;
    QDBusMessage get = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistryInterface,
                                                      QStringLiteral("GetRegisteredEvents"));
    get.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(a11y.asyncCall(get), this);
    const QString self = a11y.baseService();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, self](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (w->isError() || w->reply().arguments().isEmpty()) return;
      const QDBusArgument list = qvariant_cast<QDBusArgument>(w->reply().arguments().first());
      bool listening = false;
      list.beginArray();
      while (!list.atEnd()) {
        RegisteredEvent e;
        list.beginStructure();
        list >> e.client >> e.event;
        list.endStructure();
        if (e.client != self && FollowsCaret(e.event)) listening = true;
      }
      list.endArray();
      SetListening(listening);
    });
  }

  void SetFlag(bool flag) {
    flag_ = flag;
    Set(flag_ || listening_);
  }
  void SetListening(bool listening) {
    listening_ = listening;
    Set(flag_ || listening_);
  }

  void Set(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    std::erase_if(listeners_, [](const Listener& l) { return l.context.isNull(); });
    const std::vector<Listener> now = listeners_;
    for (const Listener& l : now)
      if (l.context) l.changed(enabled);
  }

  bool flag_ = false;       // the session bus's ScreenReaderEnabled
  bool listening_ = false;  // a client follows the caret through the registry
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
