// MarkerFragmentGroupRuvTxtReader - a marker fragment group's line and its fragment lines.
#include "exchange/MarkerFragmentGroupRuvTxtReader.h"

#include <memory>

#include "platform/core/Uuid.h"
#include "platform/store/ManagedObject.h"
#include "stored/MarkerFragmentGroup.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/MarkerFragmentGroupExchange.h"

namespace tessivane {
namespace {

// Reads the fragment lines below a marker fragment group's line, then hands the line it stopped on
// to the next object. readChildValueRows gathers the fragments in a local set and passes them to
// the group only after the last of them, so an early return on an error adds none.
// adjustContainerStackForNextObject clears finished containers off the stack, so that the next
// object finds its own holder on top.
void popMarkerEntityIfOnTop(Stack<ManagedObject*>& stack, std::string_view entityName) {
  if (!stack.items.empty() && stack.items.back()->entity().name() == entityName)
    stack.pop();  // read to its end: the next line belongs to an object above it
}

// A fragment of group from the texts of its line; nullptr when the group has no context.
std::shared_ptr<MarkerFragment> fragmentFromRuvTxtTexts(const std::vector<AttributeText>& texts,
                                                        MarkerFragmentGroup& group) {
  ManagedObjectContext* context = group.managedObjectContext();
  if (context == nullptr) return nullptr;
  double mz = 0;
  // No break here: if two entries carry the column's name, the later one wins.
  for (const AttributeText& text : texts)
    if (text.name == markerFragmentMzColumn) mz = parseExchangeNumber(text.text).value_or(0.0);
  return std::make_shared<MarkerFragment>(mz, context, Uuid::random(), group.objectID());
}

}  // namespace

// Since linkedAndPushed puts the group on the stack, adjustContainerStackForNextObject can begin
// with a pop that checks nothing.
MarkerFragmentGroupRuvTxtReader::MarkerFragmentGroupRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::linkedAndPushed, .skipsUnknownAttributes = true}) {}

void MarkerFragmentGroupRuvTxtReader::adjustContainerStackForNextObject(std::string_view nextEntityName,
                                                                        Stack<ManagedObject*>& stack) const {
  stack.pop();  // the group: its lines have ended
  // Example with the stack marker group, set, marker after the pop above: a next "MolecularMarker"
  // leaves marker group, set; a next "MarkerSet" leaves the marker group alone.
  if (nextEntityName == "MolecularMarker") {
    popMarkerEntityIfOnTop(stack, "MolecularMarker");
  } else if (nextEntityName == "MarkerSet") {
    // The marker lies above its set, so it must go first; the other way round the set would not be
    // on top and would stay.
    popMarkerEntityIfOnTop(stack, "MolecularMarker");
    popMarkerEntityIfOnTop(stack, "MarkerSet");
  }
}

std::optional<std::string_view> MarkerFragmentGroupRuvTxtReader::childValueRowName() const {
  return markerFragmentRowName;
}

Expected<void> MarkerFragmentGroupRuvTxtReader::readChildValueRows(ManagedObject& object,
                                                                   RuvTxtImporterProtocol& importer) const {
  // The model is needed only for the hand-on at the end, but is fetched first so that a failure
  // comes before any fragment is read.
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  Expected<RuvTxtCells> first = currentCells(importer);
  if (!first) return unexpected(first.error());
  auto* group = dynamic_cast<MarkerFragmentGroup*>(&object);
  const auto isFragmentAttribute = [](std::string_view name) { return name == markerFragmentMzColumn; };
  MarkerFragmentSet fragments;
  // Past the last line moveToNextLine answers no cells, which ends the fragment lines.
  RuvTxtCells cells = std::move(*first);
  for (; !cells.empty() && cells[0] == markerFragmentRowName; cells = moveToNextLine(importer)) {
    Expected<std::vector<AttributeText>> texts =
        attributeTexts(cells, importer.headerComponents(), isFragmentAttribute, markerFragmentRowName, false);
    if (!texts) return unexpected(texts.error());
    // Skipped only after attributeTexts has checked the line, so a wrong column is an error even
    // when the object is no fragment group.
    if (group == nullptr) continue;
    if (std::shared_ptr<MarkerFragment> fragment = fragmentFromRuvTxtTexts(*texts, *group))
      fragments.push_back(std::move(fragment));
  }
  if (group != nullptr) group->addMarkerFragments(fragments);
  // The end of the document, or a line with an empty Object cell, ends the reading here as a
  // success.
  if (cells.empty() || cells[0].empty()) return {};
  return handOnToNextObject(importer, **model, cells[0]);
}

}  // namespace tessivane
