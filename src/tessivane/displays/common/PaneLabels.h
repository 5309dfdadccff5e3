// PaneLabels - the movable labels a pane keeps as its children (SpectrumLabel or one of its kinds):
// those on the pane, their records for the pane's archive, placing them again after a layout and
// removing them all; a change of the labels changes the pane's state. The label roles of the
// spectrum and map panes build on it with the labels they make and what else the labels ask of
// their pane (LabelHost). Main thread only.
#pragma once

#include <vector>

#include <QtCore/QObject>
#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

namespace tessivane {

template <class Label>
class PaneLabels : public LabelHost {
public:
  // The labels on the pane.
  std::vector<Label*> all() const {
    std::vector<Label*> found;
    for (QObject* child : labelPane_.children())
      if (auto* label = dynamic_cast<Label*>(child)) found.push_back(label);
    return found;
  }

  LabelRecords collectLabels() const {
    LabelRecords records;
    for (const Label* label : all()) records.push_back(label->record());
    return records;
  }

  void removeAllLabels() {
    const std::vector<Label*> present = all();
    if (present.empty()) return;
    for (Label* label : present) {
      label->hide();
      label->deleteLater();
      label->setParent(nullptr);
    }
    labelManager_.invalidateState();
  }

  // Places every label again (after a layout).
  void moveLabelsToLocations() {
    for (Label* label : all()) label->moveToLocation();
  }

  void labelsChanged() override { labelManager_.invalidateState(); }

protected:
  PaneLabels(QWidget& pane, DisplayPane_DisplayManager& manager) : labelPane_(pane), labelManager_(manager) {}

private:
  QWidget& labelPane_;
  DisplayPane_DisplayManager& labelManager_;
};

}  // namespace tessivane
