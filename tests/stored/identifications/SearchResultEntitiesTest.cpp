// Search results, protein and peptide identifications: names and counters, m/z and mass
// deviation, fragment ion data, the deletion of a protein, validation and copies.
#include <chrono>
#include <cmath>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "stored/DataLibraryChanged.h"
#include "stored/identifications/FragmentIonData.h"
#include "stored/identifications/PeptideMassConstants.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Checks the stored entities directly: what a search result, protein or peptide answers from its
// stored values, what it derives, and what saving, deleting and copying do to the objects linked
// to it. The fixture adds nothing to its base, which supplies the store and the helpers that
// insert linked objects. Tests of a single peptide pass null for its owner and protein, since
// those links do not matter there. Deletion and copying are tested on small graphs in which one
// peptide belongs to two proteins, because sharing decides what is removed or duplicated.
class SearchResultEntitiesTest : public testing::IdentificationStoreTest {};

TEST_F(SearchResultEntitiesTest, NameCountsMembersLiveWhileDescriptionsReadStoredCounters) {
  DatabaseSearchResult* search = result();
  ProteinID* first = protein(search, "P1");
  ProteinID* second = protein(search, "P2");
  for (const char* sequence : {"PEPTIDE", "PEPTIDES", "PEPTIDER"}) peptide(search, first, sequence);
  for (const char* sequence : {"ELVIS", "LIVES"}) peptide(search, second, sequence);

  EXPECT_EQ(search->databaseSearchResultName(), "");
  // With an empty stored name the displayed name is just the counts, without a leading space.
  EXPECT_EQ(search->name(), "(2 proteins, 5 peptides)");
  EXPECT_EQ(search->shortObjectDescription(), "(0 proteins, 0 peptides)") << "counters not refreshed yet";
  search->setDatabaseSearchResultName("Run A");
  EXPECT_EQ(search->name(), "Run A (2 proteins, 5 peptides)");

  // One call on the result also updates the counter of its proteins, which is why first reads 3
  // afterwards.
  search->refreshMembersCount();
  EXPECT_EQ(search->numberOfProteins(), 2);
  EXPECT_EQ(search->numberOfPeptides(), 5);
  EXPECT_EQ(first->numberOfPeptides(), 3);
}

TEST_F(SearchResultEntitiesTest, SettingAnEqualNameTellsNoObserver) {
  DatabaseSearchResult* search = result();
  int nameChanges = 0;
  int objectNameChanges = 0;
  // The two observers tell the stored property from the derived one: a change to the stored name
  // must reach both.
  Subscription name = search->observe("databaseSearchResultName", [&](const Change&) { ++nameChanges; });
  Subscription objectName = search->observe("objectName", [&](const Change&) { ++objectNameChanges; });
  search->setDatabaseSearchResultName("Run A");
  search->setDatabaseSearchResultName("Run A");
  EXPECT_EQ(nameChanges, 1);
  EXPECT_EQ(objectNameChanges, 1) << "objectName depends on the stored name";
  // An empty string differs from "Run A", so clearing the name counts as a change.
  search->setDatabaseSearchResultName(std::string());
  EXPECT_EQ(nameChanges, 2);
}

TEST_F(SearchResultEntitiesTest, MeasuredMzWinsOverTheReportedOne) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  identification->setMzValue(500.5);
  EXPECT_EQ(identification->mz(), 500.5) << "no measured value";
  identification->setMzMeasured(0.0);
  EXPECT_EQ(identification->mz(), 500.5) << "a measured 0.0 counts as none";
  identification->setMzMeasured(501.25);
  EXPECT_EQ(identification->mz(), 501.25);
}

// The mass deviation uses the proton mass in double precision and has no value without a
// positive charge.
TEST_F(SearchResultEntitiesTest, MassDeviationUsesTheProtonMassAndNeedsAPositiveCharge) {
  struct Case {
    const char* what;
    std::optional<std::int32_t> charge;
    std::optional<double> deviation;
  };
  // Expected is (m/z - proton mass) * charge - calculated mass. For charge 2 that is
  // 499.492723533188 * 2 - 998.9, about 0.0854. The comparison is exact, so the expressions follow
  // the order of the calculation; rearranging it could change the last bits.
  const Case cases[] = {
      {"charge 2", 2, (500.5 - 1.007276466812) * 2 - 998.9},
      {"charge 1", 1, (500.5 - 1.007276466812) - 998.9},
      {"charge 0", 0, std::nullopt},
      {"charge -2", -2, std::nullopt},
      {"no charge", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE", c.charge);
    identification->setMzValue(500.5);
    identification->setCalculatedMass(998.9);
    EXPECT_EQ(identification->massDeviation(), c.deviation) << c.what;
  }
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE", 2);
  identification->setMzValue(500.5);
  EXPECT_EQ(identification->massDeviation(), std::nullopt) << "without a calculated mass";
  // Set while there is no calculated mass, so 0.25 can only be the stored value.
  identification->setMassDeviation(0.25);
  EXPECT_EQ(identification->massDeviation(), 0.25) << "a value set from outside is answered";
  // Clearing the stored value lets the calculation take over again once a calculated mass is
  // there.
  identification->setMassDeviation(std::nullopt);
  identification->setCalculatedMass(998.9);
  // The literal is rounded to ten decimals, so this comparison needs a tolerance.
  EXPECT_NEAR(*identification->massDeviation(), 0.0854470664, 1e-9);
}

// Lays the values end to end in the machine's own byte order, eight bytes each, so three values
// give 24 bytes. memcpy writes them without asking for any alignment of the buffer.
Data packedDoubles(std::initializer_list<double> values) {
  Data data(values.size() * sizeof(double));
  std::size_t at = 0;
  for (double value : values) {
    std::memcpy(data.data() + at, &value, sizeof(double));
    at += sizeof(double);
  }
  return data;
}

TEST_F(SearchResultEntitiesTest, IonDataHoldsWholeSixteenByteRecordsOnly) {
  // One byte short of a record gives no peak at all, not a partly filled one.
  EXPECT_TRUE(fragmentIonsFromIonData(Data(15, 0xFF)).empty());
  EXPECT_TRUE(fragmentIonsFromIonData(Data()).empty());
  // Five doubles are 40 bytes: two records of m/z and intensity, and 8 bytes left over.
  Data forty = packedDoubles({100.5, 10.0, 200.25, 20.0, 300.0});
  const std::vector<FragmentIonPeak> ions = fragmentIonsFromIonData(forty);
  EXPECT_EQ(ions, (std::vector<FragmentIonPeak>{{100.5, 10.0}, {200.25, 20.0}})) << "the last 8 bytes belong to none";

  // Each peak moves as a pair. Sorting the m/z values alone would give intensities to the wrong
  // peaks.
  const Data written = ionDataFromFragmentIons({{300.0, 3.0}, {100.0, 1.0}, {200.0, 2.0}});
  EXPECT_EQ(written, packedDoubles({100.0, 1.0, 200.0, 2.0, 300.0, 3.0})) << "sorted by m/z, intensities follow";
}

TEST_F(SearchResultEntitiesTest, SwappingIonDataTwiceRestoresItLessTheRemainder) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  identification->swapBytesOfIonData();
  EXPECT_FALSE(identification->ionData().has_value()) << "no ion data stays none";

  // Three doubles and three extra bytes make 27. Swapping works on eight-byte values, so 24 bytes
  // are kept, although that is no whole number of sixteen-byte records, and the 3 bytes of
  // remainder are dropped.
  Data original = packedDoubles({100.5, 10.0, 200.25});
  Data withRemainder = original;
  withRemainder.insert(withRemainder.end(), {1, 2, 3});
  identification->setIonData(withRemainder);
  identification->swapBytesOfIonData();
  ASSERT_EQ(identification->ionData()->size(), 24u);
  // Within each value the byte order is reversed, so the first byte is now the eighth of the
  // original.
  EXPECT_EQ((*identification->ionData())[0], original[7]);
  identification->swapBytesOfIonData();
  EXPECT_EQ(identification->ionData(), original);
}

TEST_F(SearchResultEntitiesTest, DeletingAProteinTakesOnlyItsOwnPeptides) {
  DatabaseSearchResult* search = result();
  ProteinID* doomed = protein(search, "P1");
  ProteinID* survivor = protein(search, "P2");
  PeptideID* own = peptide(search, doomed, "OWN");
  PeptideID* shared = peptide(search, doomed, "SHARED");
  // The second protein is what keeps this peptide alive when the first one is deleted.
  ASSERT_TRUE(survivor->mutablePeptideID().insert(shared).has_value());
  save();
  // Kept because own is deleted along with its protein, and the store can then be asked only by
  // ID.
  const ManagedObjectID ownID = own->objectID();

  ASSERT_TRUE(context().deleteObject(doomed).has_value());
  save();

  EXPECT_THAT(search->proteinID(), UnorderedElementsAre(survivor));
  EXPECT_THAT(search->peptideID(), UnorderedElementsAre(shared));
  EXPECT_FALSE(context().existingObjectWithID(ownID).has_value());
  // The shared peptide also loses its link to the deleted protein.
  EXPECT_THAT(shared->proteinID(), UnorderedElementsAre(survivor));
}

TEST_F(SearchResultEntitiesTest, ValidationPassesEverythingWhileImporting) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  ProteinID* identified = protein(nullptr, "P1");
  // Text where the charge expects a number, so validation has a reason to refuse it.
  const PropertyValue text = std::string("not a number");
  EXPECT_FALSE(identification->validateValue("charge", text).has_value());
  Expected<void> refused = identified->validateValue("databaseSearchResult", PropertyValue(static_cast<ManagedObject*>(identification)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message(), HasSubstr("databaseSearchResult"));
  EXPECT_TRUE(identification->validateValue("charge", PropertyValue(std::int64_t{3})).has_value());

  context().setImporting(true);
  EXPECT_TRUE(identification->validateValue("charge", text).has_value());
  // While importing, even a key the entity does not have is let through, so importing code gets no
  // check from validation.
  EXPECT_TRUE(identified->validateValue("noSuchKey", text).has_value());
  // The flag belongs to the context and not to one call, so it is put back before the test ends.
  context().setImporting(false);
}

TEST_F(SearchResultEntitiesTest, CopyOfAResultCopiesProteinsWithTheirPeptides) {
  DatabaseSearchResult* source = result("Run A");
  source->setRawFileName("run.raw");
  ProteinID* first = protein(source, "P1");
  ProteinID* second = protein(source, "P2");
  PeptideID* shared = peptide(source, first, "SHARED");
  ASSERT_TRUE(second->mutablePeptideID().insert(shared).has_value());
  peptide(source, second, "OWN");
  // Belongs to the result but to no protein. Peptides are copied by way of their proteins, so this
  // one is left out of the copy.
  peptide(source, nullptr, "ORPHAN");
  source->setNumberOfProteins(2);
  // The result has three peptides. The wrong number makes it visible whether the copy takes the
  // counter over or counts again.
  source->setNumberOfPeptides(7);  // stale
  save();

  std::vector<std::string> posted;
  // Subscribed before the copy is made, so its notification cannot be missed. The handler writes
  // to posted, which is declared first and so outlives the subscription.
  Subscription changed = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr, [&](const Notification& notification) {
        for (const Value& uri : *notification.userInfo.dictionaryValue()->at(std::string(insertedObjectIDsKey)).arrayValue())
          posted.push_back(*uri.stringValue());
      });
  Expected<DatabaseSearchResult*> copied = source->objectStoreCopy();
  ASSERT_TRUE(copied.has_value()) << copied.error().description();
  DatabaseSearchResult* copy = *copied;

  EXPECT_EQ(copy->databaseSearchResultName(), "Run A copy");
  EXPECT_EQ(copy->rawFileName(), "run.raw");
  EXPECT_EQ(copy->idTag(), source->idTag()) << "the copy carries its source's tag";
  EXPECT_EQ(copy->numberOfProteins(), 2);
  EXPECT_EQ(copy->numberOfPeptides(), 7) << "the source's counters, not recounted";
  EXPECT_EQ(copy->proteinID().size(), 2u);
  std::vector<std::string> sequences;
  for (const PeptideID* peptide : copy->peptideID()) sequences.push_back(peptide->sequence().value_or(""));
  // P1 brings SHARED, P2 brings SHARED and OWN. That is three again, but not the same three as in
  // the source.
  EXPECT_THAT(sequences, UnorderedElementsAre("SHARED", "SHARED", "OWN")) << "a shared peptide is copied per protein";
  for (const ProteinID* protein : copy->proteinID())
    for (const PeptideID* peptide : protein->peptideID()) EXPECT_EQ(peptide->proteinID().size(), 1u);
  EXPECT_EQ(source->proteinID().size(), 2u);
  EXPECT_EQ(source->peptideID().size(), 3u);
  save();

  // The notification arrives by way of the main queue, so the test runs the queue until something
  // was posted and gives up after 60 seconds.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !posted.empty(); }, std::chrono::seconds(60)));
  // Only the copied result is announced as inserted, not the proteins and peptides copied with it.
  EXPECT_THAT(posted, UnorderedElementsAre(copy->objectID().uriRepresentation()));
}

TEST_F(SearchResultEntitiesTest, InsertedResultsGetTheirOwnTag) {
  DatabaseSearchResult* first = result();
  DatabaseSearchResult* second = result();
  ASSERT_TRUE(first->idTag().has_value());
  // Two separately inserted results must differ in their tags, unlike a result and its copy.
  EXPECT_NE(first->idTag(), second->idTag());
}

}  // namespace
}  // namespace tessivane
