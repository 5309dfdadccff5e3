// IsotopeDistributionWindows - the open isotope distribution windows ("isotopeDistributionWindowControllers"),
// at most one per ion container: opening again for a container brings its window forward with the
// new rows; a window leaves the set when it closes. Registered with the window services, through
// which panes open them. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QtGui/QColor>

#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"

namespace tessivane {

class IsotopeDistributionWindowController;

class IsotopeDistributionWindows final : public IsotopeDistributionWindowOpener {
public:
  static constexpr std::string_view managedWindowsKey = "isotopeDistributionWindowControllers";

  explicit IsotopeDistributionWindows(std::function<std::vector<QColor>()> colourStack);
  ~IsotopeDistributionWindows() override;

  void showIsotopeDistributions(ManagedObject& container, std::weak_ptr<IsotopeClusterDisplay> opener,
                                Rows rows) override;

  const std::vector<std::shared_ptr<IsotopeDistributionWindowController>>& windowControllers() const {
    return windowControllers_;
  }
  // The open window of container; nullptr for none.
  IsotopeDistributionWindowController* windowControllerFor(const ManagedObject* container) const;

private:
  void windowClosed(const IsotopeDistributionWindowController* controller);

  std::function<std::vector<QColor>()> colourStack_;
  std::vector<std::shared_ptr<IsotopeDistributionWindowController>> windowControllers_;
};

}  // namespace tessivane
