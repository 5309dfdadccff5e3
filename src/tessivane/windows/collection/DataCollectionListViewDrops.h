// DataCollectionListViewDrops - drops of stored objects onto the rows of a collection's list: the
// hint while dragging, reading the dragged object back from its reference, and the links,
// quantifications, precursor searches and marker characterisations a drop onto a chromatogram, a
// chromatogram group or a search group starts. Which drop does what is decided by
// CollectionListDrops. Owned by its list; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "tessivane/windows/collection/rules/CollectionListDrops.h"

class QLabel;
class QObject;
class QSplitter;

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollectionListViewController;
class DatabaseSearchJoin;
class Error;
class ManagedObjectHandle;
class ManagedObject;
class ManagedObjectContext;
class MarkerFragmentGroup;
class MainQueue;
class PaneArrangement;
class PaneRequests;
struct DragInfo;

class DataCollectionListViewDrops {
public:
  // arrangement and view: the list's own, which outlive the role.
  DataCollectionListViewDrops(DataCollectionListViewController& list, const std::shared_ptr<PaneArrangement>& arrangement,
                              const QPointer<QSplitter>& view);

  // While a drag moves over proposedRow of table: copy when the row takes what is dragged, with
  // the hint shown below it; else none and no hint. A drag between rows (aboveRow) takes nothing.
  std::uint32_t validateDrop(const QObject* table, const DragInfo& info, long long proposedRow, bool aboveRow);
  // The drop onto row of table: starts what the row does with the dragged object; false when
  // nothing was taken.
  bool acceptDrop(const QObject* table, const DragInfo& info, long long row, bool aboveRow);
  // Closes the hint when it is shown (the drag left the table).
  void closeDropHint();
  // The hint while it is shown, else nullptr.
  QLabel* dropHint() const;

private:
  struct DropTarget {
    ManagedObject* object = nullptr;
    CollectionListDrops::Target kind = CollectionListDrops::Target::other;
    int row = -1;
  };
  // The list's requests, which outlive every question a drop asks.
  const PaneRequests& requests() const;
  std::optional<DropTarget> dropTargetOf(const QObject* table, long long proposedRow);
  void showDropHint(const QObject* table, int row, const std::string& text);
  // The dragged object of kind in the target's context; nullptr after telling the user (or, for a
  // reference to no object of the store, silently).
  ManagedObject* readDraggedObject(const DragInfo& info, CollectionListDrops::DraggedKind kind,
                                   ManagedObjectContext& context);
  void showListAlert(const std::string& message, const std::string& informative);
  // Asks whether retention times are measured or kept static; link runs with the answer unless
  // the user cancels.
  void askRetentionTimes(std::function<void(bool keepRetentionTimesStatic)> link);
  bool dropOntoChromatogram(Chromatogram& chromatogram, const DragInfo& info, ManagedObjectContext& context);
  // Asks about retention times, then quantifies the peptides of object (a search result, search
  // group or protein group) in run.
  void quantifyPeptidesInRun(const ManagedObjectHandle& run, const ManagedObjectHandle& object, bool deleting);
  // Asks for the number of precursors, then searches the precursors of fragments in chromatogram.
  void askPrecursorCount(Chromatogram& chromatogram, MarkerFragmentGroup& fragments);
  bool dropOntoChromatogramGroup(ChromatogramGroup& group, const DragInfo& info, ManagedObjectContext& context);
  bool dropOntoSearchGroup(DatabaseSearchJoin& join, const DragInfo& info, ManagedObjectContext& context);
  void addChromatogramsToGroup(ChromatogramGroup& group, const DragInfo& info, ManagedObjectContext& context);
  // A search result or search group onto a chromatogram group: read, checked, asked and linked; the
  // errors met are shown in one alert for activity.
  void linkSearchToChromatogramGroup(ChromatogramGroup& group, CollectionListDrops::DraggedKind kind,
                                     const DragInfo& info, ManagedObjectContext& context, bool deleting);
  void showErrors(const std::vector<Error>& errors, std::string_view activity);
  // The main queue of the arrangement's environment, on which the drops' results are told.
  MainQueue& mainQueue() const;

  DataCollectionListViewController& list_;
  const std::shared_ptr<PaneArrangement>& arrangement_;
  const QPointer<QSplitter>& view_;
  QPointer<QLabel> dropHint_;
};

}  // namespace tessivane
