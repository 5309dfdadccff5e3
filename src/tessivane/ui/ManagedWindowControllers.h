// ManagedWindowControllers - the window controllers the application keeps by key while they are
// shown ("dataEntryWindowController" and the like). An entry whose controller was deleted reads as
// none. Owners that are no Qt objects (a progress manager whose window shows work in progress) are
// kept alive by their entry until it is removed. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace tessivane {

class ManagedWindowControllers {
public:
  inline static constexpr std::string_view dataEntryWindowControllerKey = "dataEntryWindowController";

  // Keeps controller under key, in place of the one kept before; nullptr removes the entry.
  void setController(std::string_view key, QObject* controller);
  // The controller kept under key, or nullptr.
  QObject* controller(std::string_view key) const;
  // Keeps owner (alive) under key, in place of what was kept there before; nullptr removes it.
  void setOwner(std::string_view key, std::shared_ptr<void> owner);
  // The owner kept under key, or nullptr.
  std::shared_ptr<void> owner(std::string_view key) const;

private:
  std::map<std::string, QPointer<QObject>, std::less<>> controllers_;
  std::map<std::string, std::shared_ptr<void>, std::less<>> owners_;
};

}  // namespace tessivane
