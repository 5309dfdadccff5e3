// PaneArrangementStore - how the arrangements of stored collections meet the store: the side table
// that finds the arrangement (and the proxies) of a collection by its object ID, the archives of
// the visible rows and the hidden list, and the panes rebuilt from a collection's members when its
// stored rows give none. Managers it reads come from the environment's kinds of display.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/framework/PaneEnvironment.h"

namespace tessivane {

class DataCollection;
class DisplayPane_DisplayManager;
class PaneArrangement;

class PaneArrangementStore {
public:
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;
  using Row = std::vector<Manager>;

  // Reads and writes with environment, which outlives the store.
  explicit PaneArrangementStore(const PaneEnvironment& environment);

  // The side table: a collection's arrangement, or one of its proxies, enters when made and
  // leaves when it goes.
  static void enter(const ManagedObjectID& collection, PaneArrangement& arrangement, bool proxy);
  static void leave(const ManagedObjectID& collection, const PaneArrangement& arrangement, bool proxy);
  static PaneArrangement* arrangementOf(const ManagedObjectID& collection);
  static std::vector<PaneArrangement*> proxiesOf(const ManagedObjectID& collection);

  // The archive of rows, and rows read back from one (an unreadable archive gives none).
  Data encodedRows(const std::vector<Row>& rows) const;
  std::vector<Row> decodedRows(std::span<const std::uint8_t> archive) const;
  // The archive of the hidden list (none when empty), and the list read back from one: complete
  // turns false when a manager stored in it could not be restored.
  std::optional<Data> hiddenViewsData(const Row& hidden) const;
  Row hiddenViewControllers(std::span<const std::uint8_t> archive, bool& complete) const;
  // The archive of the rows (none when every row is empty), through the transformer the store
  // knows by name.
  std::optional<Data> visibleViewControllerData(const std::vector<Row>& rows) const;
  // The rows read back from archive, without the managers that could not be restored; when they
  // give no pane, the panes rebuilt from collection's members. complete turns false for either.
  std::vector<Row> visibleViewControllers(std::span<const std::uint8_t> archive, DataCollection& collection,
                                          bool& complete) const;
  // The panes rebuilt from collection's spectrum views, sequences, maps, groups and alignments,
  // three to a row; members that can show nothing are deleted.
  std::vector<Row> recoveredViewControllerArray(DataCollection& collection) const;

private:
  const PaneEnvironment& environment_;
};

}  // namespace tessivane
