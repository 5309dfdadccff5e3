// MarkerSetExchange - marker sets in the exchange formats.
#include "exchange/MarkerSetExchange.h"

#include <memory>
#include <string>

#include <fmt/core.h>

#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MolecularMarkerExchange.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

// A marker read inside a set's element: a member of the set and of the set's group.
Expected<void> linkMarkerIntoSet(ManagedObject& container, ManagedObject& child) {
  // Both casts are checked before anything is changed, so a refused pair leaves the two objects as
  // they were.
  auto* set = dynamic_cast<MarkerSet*>(&container);
  auto* marker = dynamic_cast<MolecularMarker*>(&child);
  if (set == nullptr || marker == nullptr)
    return unexpected(
        Error::internal(fmt::format("a {} cannot hold a {}", container.entity().name(), child.entity().name())));
  // The group is copied from the set, so the set must already be linked into its group when its
  // markers are read.
  marker->setMolecularMarkerGroup(set->molecularMarkerGroup());
  // The outcome of the insert is the answer of the whole link, so its error reaches the caller.
  return set->mutableMolecularMarkers().insert(marker);
}

// Tables do the work here: ruvXMLContainers pairs the relationship with its wrapper element, and
// childElements names the function that links each marker read back.
ExchangeEntity markerSetExchangeEntity() {
  return ExchangeEntity{
      .ruvXMLContainers = {{std::string(MarkerSet::Keys::molecularMarkers), "molecularMarkers"}},
      .ruvXMLReading =
          RuvXMLEntityReading{.childElements = {{"MolecularMarker", "MolecularMarker", &linkMarkerIntoSet}}},
      .rowProvider = &appendMarkerSetRuvTxtRows,
  };
}

}  // namespace

void registerMarkerSetExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity("MarkerSet", markerSetExchangeEntity());
  // When one set's line directly follows another's, as after a set without markers, the first
  // comes off the stack before the second is linked: marker group, A becomes marker group, B. With
  // fragment lines in between, MarkerFragmentGroupRuvTxtReader takes the set off.
  readers.registerReader("MarkerSet", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                                          .containment = RuvTxtEntityReader::Containment::linkedAndPushed,
                                          .skipsUnknownAttributes = true,
                                          .popsWhenNextObjectIs = {"MarkerSet"}}));
}

void appendMarkerSetRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  // Written before the cast, so an object of another class gets this line too, and nothing below
  // it.
  appendRuvTxtObjectLine(object, nullptr,
                         RuvTxtContainment{"MolecularMarkerGroup", MolecularMarkerGroup::Keys::markerSets}, blocks);
  auto* set = dynamic_cast<MarkerSet*>(&object);
  if (set == nullptr) return;
  // The empty containment is enough, because the marker's row function works out its cells from
  // the marker's own sets.
  for (MolecularMarker* marker : set->molecularMarkers())
    appendMolecularMarkerRuvTxtRows(*marker, RuvTxtContainment{}, blocks);
}

}  // namespace tessivane
