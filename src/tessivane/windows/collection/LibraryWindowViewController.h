// LibraryWindowViewController - the content of the viewer window, the library of stored objects:
// a collection's content that also shows library folders. While a folder is selected the data view
// has no style to switch: the strip's group has no style button and toggleStyleOfView does
// nothing. It stands beside the collection's content it extends; the viewer window is built on it
// by the library window. Main thread.
#pragma once

#include "tessivane/windows/collection/DataCollectionViewController.h"

namespace tessivane {

class LibraryWindowViewController final : public DataCollectionViewController {
public:
  explicit LibraryWindowViewController(CollectionWindowEnvironment environment)
      : DataCollectionViewController(std::move(environment), StyleSwitch::shown) {}

  // True while the selected library entry is a data collection, false while it is a folder; false
  // at first. A change drops the window's bar, so that the strip shows the group anew.
  bool enableDataViewStyleButton() const { return enableDataViewStyleButton_; }
  void setEnableDataViewStyleButton(bool enabled);

  void toggleStyleOfView(QObject* sender) override;
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;

private:
  bool enableDataViewStyleButton_ = false;
};

}  // namespace tessivane
