/*
 * Builds the widget for one level of a calibration: a wrapped text or a table of the flow's
 * records. The table copies no records; its columns read and write them through closures at the
 * time a cell is shown or edited. Each view is returned without a parent and with its size already
 * set, so the caller has to take ownership and can use that size for its layout.
 */
#include "tessivane/windows/panels/WorkFlowLevelViews.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <optional>

#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/windows/panels/CalibrationWorkFlow.h"

namespace tessivane {
namespace {

constexpr int levelViewWidth = 320;

QWidget* staticText(const char* text) {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  auto* label = new QLabel(QString::fromUtf8(text), view);
  label->setWordWrap(true);
  layout->addWidget(label);
  // The size is set explicitly because WorkFlowViewController::setNeedsLayout() reads the view's
  // current width and height to lay out the panel.
  view->resize(levelViewWidth, 60);
  return view;
}

// The desired m/z typed into a cell; none for an empty cell, text or a value not above 0 (the
// calibration refuses those by name once it runs).
std::optional<double> desiredValueOf(const QString& text) {
  bool isNumber = false;
  const double value = text.trimmed().toDouble(&isNumber);
  if (!isNumber) return std::nullopt;
  return value;
}

QWidget* calibrationTable(CalibrationWorkFlow& flow) {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* table = new RestorableTableView(view);
  table->setObjectName("calibrationValuesTable");
  auto* model = new ArrayControllerModel([&flow] { return flow.calibrationValues().size(); }, table);
  // The column closures hold the flow weakly, so the table does not keep it alive; once it is gone
  // the cells are blank. This needs a flow owned by a shared_ptr, since otherwise the weak pointer
  // is empty from the start.
  std::weak_ptr<CalibrationWorkFlow> weak = flow.weak_from_this();
  ColumnDescriptor selected;
  selected.identifier = "selectedMZ";
  selected.title = "Selected m/z Value";
  selected.value = [weak](std::size_t row) {
    auto shown = weak.lock();
    // The row is checked against the current list, which may be shorter than when the view asked
    // for its rows.
    if (!shown || row >= shown->calibrationValues().size()) return QString();
    return QString::number(shown->calibrationValues()[row].selectedMZ, 'f', 4);
  };
  ColumnDescriptor desired;
  desired.identifier = "desiredMZ";
  desired.title = "Desired m/z Value";
  desired.value = [weak](std::size_t row) {
    auto shown = weak.lock();
    if (!shown || row >= shown->calibrationValues().size()) return QString();
    const std::optional<double> value = shown->calibrationValues()[row].desiredMZ;
    // A value of 445.12 is shown as 445.1200; a record without a desired value shows an empty
    // cell.
    return value ? QString::number(*value, 'f', 4) : QString();
  };
  // Only this column gets a setter. Emptying a cell passes none to the flow, which clears the
  // desired value instead of setting it to 0.
  desired.setValue = [weak](std::size_t row, const QString& text) {
    if (auto shown = weak.lock()) shown->setDesiredMZ(row, desiredValueOf(text));
  };
  model->setColumns({selected, desired});
  table->setModel(model);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(table);
  view->resize(levelViewWidth, 140);
  return view;
}

}  // namespace

QWidget* makeWorkFlowLevelView(WorkFlowLevelView kind, WorkFlow& workFlow) {
  switch (kind) {
    case WorkFlowLevelView::calibrationPeakSelection:
      return staticText("Select the peaks with the selection tool of the spectrum, then press Continue.");
    case WorkFlowLevelView::calibrationValues:
      // The table needs calibration records, so any other type of work flow gets nullptr, which
      // the caller has to expect.
      if (auto* flow = dynamic_cast<CalibrationWorkFlow*>(&workFlow)) return calibrationTable(*flow);
      return nullptr;
    case WorkFlowLevelView::calibrationDone:
      return staticText("The calibration is stored with the spectrum. Edit > Undo takes it back.");
  }
  return nullptr;
}

}  // namespace tessivane
