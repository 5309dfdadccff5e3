// Precursor_Display - the precursor table pane: the table of one run's fragment spectra that its
// manager serves, the filter strip above it when open, the pane control at the top right, the
// drops that feed it (a chromatogram pane's run, a fragment spectrum pane to link, a marker
// fragment group to filter by, a map of the same run to link), the context menu, the help entries,
// the row selection in the window state, and the export of the listed precursor ions as text.
//
// Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QProgressBar>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/ChromatogramPaneAccess.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"
#include "tessivane/ui/RestorableResponder.h"

namespace tessivane {

class ArrayControllerModel;
class MainQueue;
class MarkerFragmentGroup;
class Precursor_DisplayManager;
class RestorableTableView;
struct DragInfo;

class Precursor_Display : public DisplayPane, public RestorableResponder, public ChromatogramPaneAccess {
public:
  static constexpr std::string_view rowSelectionKey = "rowSelection";
  static constexpr std::string_view exportDisplayedPrecursorsSelector = "exportDisplayedPrecursors:";
  static constexpr std::string_view createFilterViewSelector = "createFilterView:";
  static constexpr std::string_view chromatogramLinkageType = "ChromatogramLinkage";
  static constexpr std::string_view fragmentLinkageType = "FragmentLinkage";
  static constexpr std::string_view mapLinkageType = "MapLinkage";
  static constexpr std::string_view markerFragmentGroupType = "MarkerFragmentGroup";
  static constexpr int activityIndicatorSide = 26;
  static constexpr double controlOffsetWithoutStrip = 22.0;
  static constexpr double controlOffsetWithStrip = 37.0;

  // Follows the environmental changes from the next turn of mainQueue on.
  explicit Precursor_Display(MainQueue& mainQueue, QWidget* parent = nullptr);
  ~Precursor_Display() override;

  RestorableTableView* precursorTable() const { return table_; }
  ArrayControllerModel* tableModel() const { return model_.get(); }
  Precursor_DisplayManager* precursorDisplayManager() const;
  Precursor_DisplayFilter* filterView() const { return filterView_; }
  void setFilterView(Precursor_DisplayFilter* strip) { filterView_ = strip; }
  QProgressBar* activityIndicator() const { return activityIndicator_; }
  void setActivityIndicator(QProgressBar* indicator) { activityIndicator_ = indicator; }

  // Shows manager's rows and sets the pane up (the strip of a restored filter included).
  void awakeFromNib(Precursor_DisplayManager& manager);
  void detachTable();
  // The cells are asked again (the filter or the identifications changed).
  void reloadTable();

  // Opens the filter strip of the run's kind (the existing one again when there is one).
  void createFilterView();
  // Opens the marker fragment strip for group and filters by it; nothing without group.
  void filterForFragmentIons(MarkerFragmentGroup* group);
  // The strip was closed: the table takes the whole pane again.
  void filterViewClosed();

  // The spinner centred in the pane while a filter runs: made once, then only shown and hidden.
  void startActivityIndicator();
  void stopActivityIndicator();

  // A click in the table makes the pane its window's active pane.
  void mouseClickedInTable();
  void restorableStateChanged() { invalidateRestorableState(*this); }

  // ---- Drops
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  // ---- Export of the listed precursor ions
  // Asks for a ".txt" file in a save panel on the window, then writes the listed spectra's ions.
  void exportDisplayedPrecursors();
  // Writes them to file; a failure is told in an alert on the window. False on failure.
  bool exportDisplayedPrecursorsTo(const std::filesystem::path& file);

  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // "Precursor Chromatogram" and "Filter", then the base items.
  QMenu* addToContextMenu(QMenu* menu) override;
  // "Filter", which the View menu offers as well.
  std::vector<MenuCommand> paneCommands() const override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  void resetToolTipRects() override;

  std::string_view paneClassName() const override { return "Precursor_Display"; }
  // The filter button reads "All" while the manager holds any filter, "Identified" while none; a
  // pane without a manager shows none.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  Kind chromatogramPaneKind() const override { return Kind::precursor; }
  Chromatogram* paneChromatogram() const override;
  ChromatogramGroup* paneChromatogramGroup() const override { return nullptr; }
  ChromatogramAlignment* alignmentForNewAlignmentDisplay() const override { return nullptr; }

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void placeStrip();
  void applyStoredFilterToStrip();

  RestorableTableView* table_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
  QPointer<Precursor_DisplayFilter> filterView_;
  QPointer<QProgressBar> activityIndicator_;
  bool restoredFromWindow_ = false;
  PaneEnvironmentalChanges environmentalChanges_;
};

}  // namespace tessivane
