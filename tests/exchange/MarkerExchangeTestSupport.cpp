// What the tests of the marker entities in the exchange formats share.
#include "MarkerExchangeTestSupport.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "XMLImportTestSupport.h"
#include "platform/core/Uuid.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/TessivaneModel.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/XMLImporter.h"

namespace tessivane::testing {
namespace {

// Sets up two stores for the marker tests, makes marker entities in the first, reads documents
// into the second, and turns marker groups into text for comparison. The dumps contain no object
// ids and are sorted, so groups from different stores give the same text when their contents
// agree, whatever order their members come in. The read functions share a record of the objects
// already returned, so a test can read several documents in a row and get just the new objects.
std::string markerDumpText(const std::optional<std::string>& text) {
  // The quotes keep a missing text, a bare dash, apart from an empty text and from a text that is
  // itself a dash.
  return text ? "\"" + *text + "\"" : "-";
}

template <typename Number>
std::string markerDumpNumber(const std::optional<Number>& number) {
  if (!number) return "-";
  // Floating-point values go through the number text of the exchange formats; std::to_string would
  // cut them to six decimals and hide small differences.
  if constexpr (std::is_floating_point_v<Number>)
    return exchangeNumberText(*number);
  else
    return std::to_string(*number);
}

std::string markerDump(const MolecularMarker& marker) {
  std::string text = fmt::format(
      "marker {} info={} mz={} charge={} time={} measured={} sequence={} group={}\n", markerDumpText(marker.name()),
      markerDumpText(marker.info()), markerDumpNumber(marker.mzValue()), markerDumpNumber(marker.charge()),
      markerDumpNumber(marker.elutionTime()), markerDumpNumber(marker.elutionTimeMeasured()),
      markerDumpText(marker.sequence()),
      marker.molecularMarkerGroup() != nullptr ? markerDumpText(marker.molecularMarkerGroup()->name()) : "none");
  // A marker without a fragment group and one with an empty group give different lines, so a
  // reader that confuses the two is noticed.
  if (const MarkerFragmentGroup* fragments = marker.markerFragmentGroup())
    text += "  " + canonicalFragmentGroupDump(*fragments);
  else
    text += "  no fragment group\n";
  return text;
}

std::string markerListDump(const std::vector<MolecularMarker*>& markers) {
  std::vector<std::string> dumps;
  for (const MolecularMarker* marker : markers) dumps.push_back(markerDump(*marker));
  // The finished texts are sorted rather than the markers, so no order of the markers has to be
  // defined, and two equal markers still appear twice.
  std::ranges::sort(dumps);
  std::string text;
  for (const std::string& dump : dumps) text += dump;
  return text;
}

}  // namespace

void MarkerExchangeTest::SetUp() {
  delegate_.openStore(tessivaneModel());
  registerEntityExchangeFamily(delegate_.services());
  second_ = std::make_unique<PersistentContainer>("Second", tessivaneModel());
  // The store file lies in the fixture's temporary folder, so each test begins with an empty
  // second store. The services are lent after loading, when the delegate has already registered
  // the exchange family.
  second_->setPersistentStoreDescription({.url = folder_.path() / "second.store"});
  ASSERT_TRUE(second_->loadPersistentStores().has_value());
  delegate_.services().lendTo(*second_->persistentStoreCoordinator());
}

void MarkerExchangeTest::TearDown() {
  DataLibraryChangedRecorder().drainMainQueue();
}

std::filesystem::path MarkerExchangeTest::writeDocument(std::string_view text, std::string_view name) {
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

Expected<ObjectList> MarkerExchangeTest::readRuvTxt(const std::filesystem::path& document,
                                                    std::string_view entityName) {
  RuvTxtImporter importer(document, secondContext());
  Expected<void> read = importer.readDocument();
  // Called before the error is looked at, so that objects left behind by a failed reading are
  // recorded as seen and do not turn up in the result of the next one.
  Expected<ObjectList> made = newObjects(entityName);
  if (!read) return unexpected(read.error());
  return made;
}

Expected<ObjectList> MarkerExchangeTest::readRuvXML(const std::filesystem::path& document,
                                                    std::string_view entityName) {
  ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  // The document is read in a child of the second context. The result is fetched from that parent,
  // because the child is gone when this function returns.
  fileContext.setParentContext(&secondContext());
  XMLImporter importer(document, fileContext);
  Expected<void> parsed = importer.parse();
  // Taken over even if the parse failed, so a test can look at the name in both cases.
  importedName_ = importer.importedObjectName();
  if (!parsed) return unexpected(parsed.error());
  return newObjects(entityName);
}

// Returns the objects of one entity that no earlier call has returned. If a first reading made two
// markers and a second makes three, the fetch finds five and the second call returns three.
// Objects of other entities are not recorded by the call.
Expected<ObjectList> MarkerExchangeTest::newObjects(std::string_view entityName) {
  Expected<ObjectList> all = secondContext().executeFetchRequest({.entityName = std::string(entityName)});
  if (!all) return all;
  ObjectList made;
  // The insertion reports whether the URI is new, so testing and recording are one step.
  for (ManagedObject* object : *all)
    if (seenObjects_.insert(object->objectID().uriRepresentation()).second) made.push_back(object);
  return made;
}

MarkerFragmentGroup& MarkerExchangeTest::makeFragmentGroup(std::optional<std::string> name,
                                                           std::initializer_list<double> mzValues) {
  auto* group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  group->setName(std::move(name));
  MarkerFragmentSet fragments;
  for (double mz : mzValues)
    fragments.push_back(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID()));
  // With no m/z values the group is left as inserted, without a call that would add an empty set.
  if (!fragments.empty()) group->addMarkerFragments(fragments);
  return *group;
}

MolecularMarkerGroup& MarkerExchangeTest::makeMarkerGroup(std::string name) {
  auto* group = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  group->setName(std::move(name));
  return *group;
}

MarkerSet& MarkerExchangeTest::makeMarkerSet(MolecularMarkerGroup& group, std::string name,
                                             std::optional<std::string> info) {
  auto* set = *context().insertNewObject<MarkerSet>("MarkerSet");
  set->setName(std::move(name));
  set->setInfo(std::move(info));
  // The set is linked from its own side, and the tests rely on the group then listing it. Markers
  // are added to the set by the tests themselves.
  set->setMolecularMarkerGroup(&group);
  return *set;
}

// Derives the values from the name, so equal names give equal markers in different tests. Beta has
// the seed 4 + 97 = 101, which gives m/z 433.667, charge 1, time 24.43 and, for its even length,
// measured time 0. Alpha has the seed 102, m/z 434, charge 2 and measured time 25.07. The name
// must not be empty, because its last character is read.
MolecularMarker& MarkerExchangeTest::makeMarker(MolecularMarkerGroup& group, std::string name,
                                                std::optional<std::initializer_list<double>> fragments) {
  auto* marker = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  const double seed = static_cast<double>(name.size()) + static_cast<double>(name.back());
  marker->setMzValue(400.0 + seed / 3.0);
  marker->setCharge(static_cast<std::int32_t>(name.size() % 4) + 1);
  marker->setElutionTime(10.0 + seed / 7.0);
  marker->setElutionTimeMeasured(name.size() % 2 == 0 ? 0.0 : 10.5 + seed / 7.0);
  marker->setSequence("PEPTIDE" + name);
  marker->setInfo("info of " + name);
  marker->setMolecularMarkerGroup(&group);
  // No list means no fragment group at all, while an empty list gives a group without fragments.
  if (fragments) marker->setMarkerFragmentGroup(&makeFragmentGroup(std::nullopt, *fragments));
  // The name is moved away here, so this must stay after the lines that build the sequence and
  // info from it.
  marker->setName(std::move(name));
  return *marker;
}

// Names the holder and lists the m/z values in rising order. The text for a nameless group of the
// marker Alpha starts with: fragment group - held by marker "Alpha". A marker takes precedence
// over a precursor list group.
std::string canonicalFragmentGroupDump(const MarkerFragmentGroup& group) {
  std::string holder = "alone";
  if (group.molecularMarker() != nullptr)
    holder = "marker " + markerDumpText(group.molecularMarker()->name());
  else if (group.precursorListGroup() != nullptr)
    holder = "precursor list group";
  std::vector<double> mzValues = group.markerFragmentsMZValues();
  std::ranges::sort(mzValues);
  std::string text = fmt::format("fragment group {} held by {}:", markerDumpText(group.name()), holder);
  for (double mz : mzValues) text += " " + exchangeNumberText(mz);
  return text + "\n";
}

// A marker that belongs to two sets is dumped under both, so its memberships are part of the
// comparison. Markers in no set follow at the end and are not lost.
std::string canonicalMarkerGroupDump(MolecularMarkerGroup& group) {
  std::string text = "marker group " + markerDumpText(group.name()) + "\n";
  std::vector<std::string> sets;
  for (const MarkerSet* set : group.markerSets())
    sets.push_back(fmt::format("set {} info={}\n", markerDumpText(set->name()), markerDumpText(set->info())) +
                   markerListDump(set->molecularMarkers()));
  // Each entry already contains its markers, so sets with the same name and info are still put in
  // a definite order by their content.
  std::ranges::sort(sets);
  for (const std::string& set : sets) text += set;
  std::vector<MolecularMarker*> setless;
  for (MolecularMarker* marker : group.molecularMarkers())
    if (marker->markerSets().empty()) setless.push_back(marker);
  return text + "in no set\n" + markerListDump(setless);
}

}  // namespace tessivane::testing
