// PrecursorListGroupRuvTxtReader - a precursor list group's line with its chromatogram column.
#include "exchange/PrecursorListGroupRuvTxtReader.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "exchange/PrecursorListGroupExchange.h"

namespace tessivane {
namespace {

// The chromatogram the URI names in the group's store; none when it names nothing there.
void linkGroupChromatogram(PrecursorListGroup& group, std::string_view uri) {
  ManagedObjectContext* context = group.managedObjectContext();
  const PersistentStoreCoordinator* coordinator = context != nullptr ? context->persistentStoreCoordinator() : nullptr;
  // A group without a context or coordinator has no store to search, so the URI is dropped without
  // an error.
  if (coordinator == nullptr) return;
  // The coordinator turns the URI into an object ID first, then the lookup fetches the
  // chromatogram. A null result leaves the group's chromatogram untouched.
  if (Chromatogram* chromatogram = existingChromatogram(*context, coordinator->managedObjectIDForURIRepresentation(uri)))
    group.setChromatogram(chromatogram);
}

}  // namespace

// Naming the chromatogram as an extra column lets the line carry it although it is not an
// attribute of the group.
PrecursorListGroupRuvTxtReader::PrecursorListGroupRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::root,
                                 .extraColumns = {std::string(precursorListGroupChromatogramColumn)}}) {}

Expected<void> PrecursorListGroupRuvTxtReader::didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                                    RuvTxtImporterProtocol& importer) const {
  auto* group = dynamic_cast<PrecursorListGroup*>(&object);
  if (group == nullptr) return {};
  const std::span<const std::string_view> header = importer.headerComponents();
  // The first three cells hold the row name, Container and Relationship, so values start at index
  // 3. Cells and header names are matched by position, and the shorter of the two ends the loop: 6
  // cells under 5 names check indexes 3 and 4.
  for (std::size_t index = 3; index < cells.size() && index < header.size(); ++index)
    if (header[index] == precursorListGroupChromatogramColumn && !cells[index].empty())
      linkGroupChromatogram(*group, cells[index]);
  // An unresolved chromatogram is no failure, so every path through this method reports success.
  return {};
}

}  // namespace tessivane
