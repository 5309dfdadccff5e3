// PrecursorListRuvTxtReader - a precursor list's line and its candidate lines.
#include "exchange/PrecursorListRuvTxtReader.h"

#include "platform/store/ManagedObject.h"
#include "stored/PrecursorList.h"
#include "exchange/CorrelatedPrecursorRuvTxtRecord.h"

namespace tessivane {

// Reads a precursor list together with the candidate lines behind it, then hands the importer on
// to the object of the next line. The containment option links the list and pushes it on the
// container stack, and adjustContainerStackForNextObject takes it off again, so the pop depends on
// that push. In between, readChildValueRows gathers the candidates in a local array and gives them
// to the list in a single setter call.
PrecursorListRuvTxtReader::PrecursorListRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::linkedAndPushed}) {}

void PrecursorListRuvTxtReader::adjustContainerStackForNextObject(std::string_view, Stack<ManagedObject*>& stack) const {
  stack.pop();  // the list: its lines have ended
}

std::optional<std::string_view> PrecursorListRuvTxtReader::childValueRowName() const {
  return correlatedPrecursorRowName;
}

Expected<void> PrecursorListRuvTxtReader::readChildValueRows(ManagedObject& object,
                                                             RuvTxtImporterProtocol& importer) const {
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  Expected<RuvTxtCells> first = currentCells(importer);
  if (!first) return unexpected(first.error());
  auto* list = dynamic_cast<PrecursorList*>(&object);
  ManagedObjectContext* context = list != nullptr ? list->managedObjectContext() : nullptr;
  CorrelatedPrecursorArray candidates;
  std::size_t unlinked = 0;
  // Past the last line moveToNextLine answers no cells, which ends the candidate lines.
  RuvTxtCells cells = std::move(*first);
  // The step to the next line is in the loop header, so the continue below advances too.
  for (; !cells.empty() && cells[0] == correlatedPrecursorRowName; cells = moveToNextLine(importer)) {
    Expected<std::vector<AttributeText>> texts = attributeTexts(
        cells, importer.headerComponents(), isCorrelatedPrecursorRuvTxtKey, correlatedPrecursorRowName, false);
    if (!texts) return unexpected(texts.error());
    // Without a context no candidate can be made, but the line has already been checked by
    // attributeTexts, so malformed lines are still reported.
    if (context == nullptr) continue;
    if (std::shared_ptr<CorrelatedPrecursor> candidate =
            correlatedPrecursorFromRuvTxtValues(*texts, *context, list->objectID()))
      candidates.push_back(std::move(candidate));
    else
      ++unlinked;
  }
  // A context was only taken from a list that exists, so this test also covers a null list.
  if (context != nullptr) {
    // Candidates the list already holds stay in front: 2 held and 3 read give 5, with the new ones
    // at the end.
    CorrelatedPrecursorArray held = list->correlatedPrecursors().value_or(CorrelatedPrecursorArray());
    held.insert(held.end(), candidates.begin(), candidates.end());
    list->setCorrelatedPrecursors(std::move(held));
  }
  if (unlinked > 0) importer.addWarning(RuvTxtReadWarning::correlatedPrecursorWithoutSelection, unlinked);
  // No cells or an empty row name means no further object follows, and the read ends successfully.
  // Otherwise the first cell names the entity to go on with.
  if (cells.empty() || cells[0].empty()) return {};
  return handOnToNextObject(importer, **model, cells[0]);
}

}  // namespace tessivane
