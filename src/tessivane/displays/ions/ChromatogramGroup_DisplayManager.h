// ChromatogramGroup_DisplayManager - the manager of the chromatogram group pane
// ("ChromatogramGroupView"): the runs of one ChromatogramGroup as the rows of a table, the group
// named by URI in the pane's archive ("chromatogramGroupURI") and its drag
// ("ChromatogramGroupLinkage"), the selected rows dragged as "ChromatogramGroupChromatograms", and
// the alignment of the group's runs in the background with its report. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "stored/groups/GroupDisplayServices.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/graph/AlignmentGraphSource.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QMimeData;

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class ChromatogramGroup_Display;
class Operation;

class ChromatogramGroup_DisplayManager : public DisplayPane_DisplayManager, public AlignmentGraphSource {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view className = "ChromatogramGroup_DisplayManager";
  static constexpr std::string_view chromatogramGroupViewNib = "ChromatogramGroupView";
  static constexpr std::string_view chromatogramGroupURIKey = "chromatogramGroupURI";
  static constexpr std::string_view linkageTypeName = "ChromatogramGroupLinkage";
  static constexpr std::string_view nameColumn = "chromatogramName";
  static constexpr std::string_view rawFileColumn = "rawFile";

  explicit ChromatogramGroup_DisplayManager(ChromatogramGroup* group = nullptr);
  ~ChromatogramGroup_DisplayManager() override;

  ChromatogramGroup* chromatogramGroup() const;
  // Shows group (or nothing): the rows are read anew and the saved panes go stale.
  void setChromatogramGroup(ChromatogramGroup* group);
  Rows& chromatogramTableController() { return rows_; }
  Chromatogram* chromatogramAtRow(std::size_t row) const;
  // The group's runs, less those marked for deletion and those in leaving.
  void readRows(const std::vector<ManagedObject*>& leaving = {});
  std::vector<ColumnDescriptor> columns();
  ChromatogramGroup_Display* groupDisplay() const;

  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  std::string kindOfObject() const override;
  std::string objectName() const override;
  // Runs about to be deleted leave the table at once.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  // The selected rows as a drag carries them; nullptr for no rows.
  std::unique_ptr<QMimeData> pasteboardWriterForRows(const std::vector<std::size_t>& rows) const;

  // ---- Alignment
  // option and control: the modifiers held with the click on the align control.
  void alignChromatograms(bool option, bool control);
  // The series of every alignment of the group (anchors and transformation), alignment after
  // alignment; what a data graph pane draws for the group.
  std::vector<GraphSeries> dataGraphObjectsForChromatogramAlignments() const;
  // The same as the objects of the graph the pane is dropped on, each alignment in a colour of the
  // graph's own, its curve drawn after its anchors.
  std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForChromatogramAlignmentsForGraph(
      DataGraph_DisplayManager& graph) override;
  // A graph pane of those series; nothing without alignments or a window.
  void displayAxisAlignment();

  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return linkageTypeName; }
  Data pasteboardData() const override;

protected:
  DisplayPane* makeView() override;

private:
  void finishAlignment(const Operation& operation, bool success);

  Rows rows_;
  Subscription infoObservation_;
  Subscription membersObservation_;
};

}  // namespace tessivane
