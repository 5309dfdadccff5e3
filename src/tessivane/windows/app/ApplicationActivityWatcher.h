// ApplicationActivityWatcher - tells when the application goes to the background: when it stops
// being the active application, and when one of its windows is minimised. Installed on the
// application object for its lifetime. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QObject>

namespace tessivane {

class ApplicationActivityWatcher final : public QObject {
public:
  explicit ApplicationActivityWatcher(std::function<void()> wentToBackground);
  ~ApplicationActivityWatcher() override;
  ApplicationActivityWatcher(const ApplicationActivityWatcher&) = delete;
  ApplicationActivityWatcher& operator=(const ApplicationActivityWatcher&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void()> wentToBackground_;
};

}  // namespace tessivane
