#include "tessivane/windows/collection/LibraryWindowViewController.h"

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

void LibraryWindowViewController::setEnableDataViewStyleButton(bool enabled) {
  if (enabled == enableDataViewStyleButton_) return;
  enableDataViewStyleButton_ = enabled;
  discardTouchBar();
}

void LibraryWindowViewController::toggleStyleOfView(QObject* sender) {
  if (!enableDataViewStyleButton_) return;
  DataCollectionViewController::toggleStyleOfView(sender);
}

std::optional<TouchBarItem> LibraryWindowViewController::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  if (identifier == TouchBarIdentifiers::toggleListView && !enableDataViewStyleButton_) return std::nullopt;
  return DataCollectionViewController::touchBarMakeItemForIdentifier(bar, identifier);
}

}  // namespace tessivane
