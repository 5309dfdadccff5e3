// DataCollectionViewController: the window's bar on the touch strip and the three view toggles its
// buttons send.
#include "tessivane/windows/collection/DataCollectionViewController.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>

#include "tessivane/windows/collection/rules/CollectionSplitRules.h"
#include "tessivane/windows/collection/rules/WindowTouchBar.h"
#include "tessivane/windows/library/UtilityViewController.h"

namespace tessivane {

std::optional<TouchBar> DataCollectionViewController::makeTouchBar() { return WindowTouchBar::mainBar(); }

std::optional<TouchBarItem> DataCollectionViewController::touchBarMakeItemForIdentifier(const TouchBar& /*bar*/,
                                                                                      std::string_view identifier) {
  // The selected segment is read at each call, so an item made later shows the style chosen by
  // then. The last argument tells whether there is a style switch.
  return WindowTouchBar::item(identifier, selectedStyleSegment(), styleButtons_ != nullptr);
}

int DataCollectionViewController::selectedStyleSegment() const {
  // QButtonGroup gives -1 while no button is checked, so a missing group and an empty selection
  // both come out as noSegment.
  if (styleButtons_ == nullptr || styleButtons_->checkedId() < 0) return WindowTouchBar::noSegment;
  return styleButtons_->checkedId();
}

void DataCollectionViewController::toggleStyleOfView(QObject* /*sender*/) {
  if (styleButtons_ == nullptr) return;
  if (QAbstractButton* button = styleButtons_->button(WindowTouchBar::toggledStyleSegment(selectedStyleSegment())))
    button->setChecked(true);
  // Checking a button from code emits no click, so the chosen style has to be presented here
  // explicitly.
  dataViewStyleButtonClicked();
}

void DataCollectionViewController::toggleAssistantView(QObject* /*sender*/) {
  // The content is built on the first call, so the utility pane is in the split view before its
  // width is read.
  view();
  if (CollectionSplitRules::isUtilityPaneOpen(utility_->view()->width()))
    closeDataCollectionAssistantView();
  else
    openDataCollectionAssistantView();
}

void DataCollectionViewController::toggleHiddenViews(QObject* /*sender*/) {
  // hiddenViewsPane_ is null until the content is built, and the next step reads its width. A pane
  // 5 wide still counts as closed and is opened; one 6 wide is closed.
  view();
  if (CollectionSplitRules::isHiddenViewsPaneOpen(hiddenViewsPane_->width()))
    closeHiddenViewsPane();
  else
    openHiddenViewsPane();
}

}  // namespace tessivane
