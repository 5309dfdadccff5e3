// PromisedMimeData - mime data whose bytes are made only when someone asks for a format: a drop in
// another program, or a paste. Drops inside the application work with the dragging source and
// never ask, so a pane's archive is not made for them.
#pragma once

#include <functional>
#include <map>

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QStringList>

namespace tessivane {

class PromisedMimeData : public QMimeData {
public:
  using Provider = std::function<QByteArray()>;

  PromisedMimeData() = default;

  // Offers format; provider makes its bytes on the first request.
  void promise(const QString& format, Provider provider);
  // How many formats were made so far.
  int deliveredCount() const { return static_cast<int>(delivered_.size()); }

  bool hasFormat(const QString& format) const override;
  QStringList formats() const override;

protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override;

private:
  QStringList formats_;
  std::map<QString, Provider> providers_;
  mutable std::map<QString, QByteArray> delivered_;
};

}  // namespace tessivane
