// PortalColorScheme - the desktop's light or dark preference, read from the desktop portal's
// setting "color-scheme" of "org.freedesktop.appearance" over the session bus, and followed as it
// changes.
//
// The first reading is asked without waiting; the handler hears the answer (none when there is no
// session bus or no portal) and then every change. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QObject>

class QDBusVariant;
class QString;
class QVariant;

namespace tessivane {

class PortalColorScheme final : public QObject {
  // Q_OBJECT for the slot: the bus connects its signals to slots by name only.
  Q_OBJECT

public:
  using Handler = std::function<void(std::optional<std::uint32_t> colorScheme)>;

  static constexpr int readTimeoutMs = 2000;

  explicit PortalColorScheme(Handler handler);
  ~PortalColorScheme() override;

  // The scheme in a reply of the portal, which wraps it in one or two variants; none when the
  // reply holds no unsigned number.
  static std::optional<std::uint32_t> colorSchemeFromReply(const QVariant& reply);

private slots:
  void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
  void readScheme();

  Handler handler_;
};

}  // namespace tessivane
