// PortalColorScheme - the desktop portal's colour scheme over the session bus.
#include "tessivane/ui/PortalColorScheme.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

namespace tessivane {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Without an address there is no session bus; asking for one would try to start a bus.
bool hasSessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

}  // namespace

// Without a bus the handler runs inside the constructor, so whatever it touches must be ready
// before this object is made.
PortalColorScheme::PortalColorScheme(Handler handler) : handler_(std::move(handler)) {
  if (!hasSessionBus()) {
    handler_(std::nullopt);
    return;
  }
  // Subscribing before the first read leaves no gap between the two in which a change goes
  // unheard. The slot is found by this signature text, so a change to settingChanged's name or
  // parameters has to be made here too.
  QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                                        this, SLOT(settingChanged(QString, QString, QDBusVariant)));
  readScheme();
}

PortalColorScheme::~PortalColorScheme() = default;

void PortalColorScheme::readScheme() {
  QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
  read << appearanceNamespace << colorSchemeKey;
  // The watcher is a child of this object, so destroying the object drops a pending answer before
  // it can reach the handler.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, readTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    QDBusMessage reply = finished->reply();
    // An error reply, as after a timeout, is passed on as no scheme.
    bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    handler_(answered ? colorSchemeFromReply(reply.arguments().constFirst()) : std::nullopt);
  });
}

void PortalColorScheme::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
  if (nameSpace != appearanceNamespace || key != colorSchemeKey) return;
  handler_(colorSchemeFromReply(QVariant::fromValue(value)));
}

// Each round takes off one QDBusVariant, up to three: an unsigned 1 inside two variants gives 1,
// while one inside four is still wrapped at the end and gives none. The type test is exact, so a
// signed int gives none as well.
std::optional<std::uint32_t> PortalColorScheme::colorSchemeFromReply(const QVariant& reply) {
  QVariant value = reply;
  for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    value = value.value<QDBusVariant>().variant();
  if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return value.toUInt();
}

}  // namespace tessivane
