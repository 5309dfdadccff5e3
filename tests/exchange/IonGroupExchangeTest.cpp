// Ion groups and normalised ion groups in both exchange formats: the documents written, round trips
// of groups made by the ion group code into a second store, and the ion lines of bad documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "XMLImportTestSupport.h"
#include "platform/core/Base64.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/IonGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/TessivaneModel.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/ions/ChromatographicIonArchive.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/IonGroupExchange.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

using ::testing::SizeIs;

// Ion groups are built in the delegate's store, written to a text or XML document, and read back
// into a second store, where their names, numbers, ids and group references are compared with the
// originals. Other tests hand the text reader documents put together by hand, to fix which ion
// lines it refuses and which cells it reads as zero. Both stores belong to the fixture and last
// for one test. The read helpers fetch whatever groups of an entity the second store holds, so a
// test that reads more than once must delete or roll back the earlier result before it expects
// exactly one group.
std::string ionGroupFileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class IonGroupExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The delegate's store has to be open and the exchange family registered before the services
    // are lent to the second coordinator. The second store uses the same model and gets the same
    // services, so a document written from one can be read into the other. A failed load ends the
    // setup with a fatal failure, and the test body is then skipped.
    delegate_.openStore(tessivaneModel());
    registerEntityExchangeFamily(delegate_.services());
    second_ = std::make_unique<PersistentContainer>("Second", tessivaneModel());
    second_->setPersistentStoreDescription({.url = folder_.path() / "second.store"});
    ASSERT_TRUE(second_->loadPersistentStores().has_value());
    delegate_.services().lendTo(*second_->persistentStoreCoordinator());
  }
  // Work still waiting on the main queue is run here, while both stores still exist. The members
  // are destroyed after TearDown.
  void TearDown() override { testing::DataLibraryChangedRecorder().drainMainQueue(); }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }

  // Builds a group in the first store whose ions have predictable but awkward numbers. The ion
  // class follows the group class, and an ionCount of 0 still passes an empty set to addIons. The
  // ion with i = 4, for example, gets m/z 401.333..., charge 1 and elution time 10.4.
  template <typename Group>
  Group* makeGroup(std::string_view entityName, std::string name, int ionCount) {
    auto* group = *context().insertNewObject<Group>(entityName);
    group->setIonGroupName(std::move(name));
    ChromatographicIonSet ions;
    for (int i = 0; i < ionCount; ++i) {
      std::shared_ptr<ChromatographicIon> ion;
      if constexpr (std::is_same_v<Group, NormIonGroup>) {
        // Thirds and sevenths have no finite decimal or binary form, so a document that rounded
        // them would fail the exact comparison in expectSameNumbers. The charge runs through 1 to
        // 4.
        auto norm = std::make_shared<ChromatographicNormIon>(400.0 + i / 3.0, 1 + i % 4, 10.0 + i * 0.1);
        norm->setNormQuantity(1000.0 * (i + 1) / 7.0);
        ion = norm;
      } else {
        ion = std::make_shared<ChromatographicIon>(400.0 + i / 3.0, 1 + i % 4, 10.0 + i * 0.1);
      }
      // The two remainders together give the four mixes of missing and present measured values
      // within the first four ions: i = 0 has neither, i = 1 has both, i = 2 has only the time
      // (10.25) and i = 3 only the m/z (401.00001).
      ion->setMzMeasured(i % 2 == 0 ? 0.0 : 400.0 + i / 3.0 + 1e-5);
      ion->setElutionTimeMeasured(i % 3 == 0 ? 0.0 : 10.05 + i * 0.1);
      ions.push_back(ion);
    }
    // The ions are complete before the group receives them, and they arrive in one call rather
    // than 1000 single ones.
    group->addIons(ions);
    return group;
  }

  std::filesystem::path path(std::string_view name) const { return folder_.path() / name; }

  // The groups of entityName (without sub-entities) in the second store after reading path.
  Expected<ObjectList> readRuvTxt(const std::filesystem::path& document, std::string_view entityName = "IonGroup") {
    // The document is read straight into the view context and not saved, so the fetch has to find
    // the pending objects.
    RuvTxtImporter importer(document, second_->viewContext());
    // Objects made before the error stay in the view context. One test inspects them there,
    // another clears them with a rollback.
    if (Expected<void> read = importer.readDocument(); !read) return unexpected(read.error());
    return second_->viewContext().executeFetchRequest(
        {.entityName = std::string(entityName), .includesSubentities = false});
  }

  Expected<ObjectList> readRuvXML(const std::filesystem::path& document, std::string_view entityName = "IonGroup") {
    // The XML reader works in a child context that ends with this function. The groups returned
    // are therefore fetched from the parent, so that they outlive it.
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&second_->viewContext());
    XMLImporter importer(document, fileContext);
    if (Expected<void> parsed = importer.parse(); !parsed) return unexpected(parsed.error());
    // Set only after a successful parse; after a failed one the name of an earlier document would
    // still stand here.
    importedName_ = importer.importedObjectName();
    return second_->viewContext().executeFetchRequest(
        {.entityName = std::string(entityName), .includesSubentities = false});
  }

  std::filesystem::path ruvTxtDocumentOf(std::string_view text, std::string_view name = "bad.ruvTxt") {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it. Binary mode keeps the carriage returns that separate the
    // lines.
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_;
  // Members are destroyed in reverse order: this container goes before the folder that holds its
  // store file, and before the delegate whose services were lent to it. Keep the declarations in
  // this order.
  std::unique_ptr<PersistentContainer> second_;
  std::optional<std::string> importedName_;
};

// The ions as the group's stored archive holds them, read in the group's store.
Expected<ChromatographicIonSet> archivedIons(const IonGroup& group) {
  // Starts from the archived bytes and not from ionSet(), so a test sees what would be stored even
  // if the ions in memory differ. A group without an archive is an error here, which is different
  // from an archive of no ions.
  std::optional<ArchivedBytes> archive = group.ions();
  if (!archive) return unexpected(Error::notFound("no archive"));
  // Object references in the archive are resolved against the coordinator of this scope, so it
  // must be the one of the group's own store. The scope has to stay alive until the ions are
  // unarchived.
  ArchivedObjectURIScope scope(group.managedObjectContext()->persistentStoreCoordinator());
  return unarchivedIonSet(archive->bytes);
}

// The ions of a group by nominal m/z, for comparing sets whose order is not fixed.
ChromatographicIonSet ionsByMz(const IonGroup& group) {
  // A copy is sorted, so the group's own order is left alone; the ions themselves are shared. The
  // order is unique only if no two ions have the same m/z, which holds for the groups of
  // makeGroup.
  ChromatographicIonSet ions = group.ionSet();
  std::ranges::sort(ions, [](const auto& a, const auto& b) { return a->mzValue() < b->mzValue(); });
  return ions;
}

// Pairs the ions by m/z and compares their numbers exactly, without a tolerance. Ids are left out
// because the two formats treat them differently. The assertions end only this function, and the
// calling test goes on after a failure.
void expectSameNumbers(const IonGroup& read, const IonGroup& written) {
  ChromatographicIonSet got = ionsByMz(read);
  ChromatographicIonSet want = ionsByMz(written);
  // The loop indexes both sets with one counter, so unequal sizes must stop here.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]->chargeState(), want[i]->chargeState()) << i;
    EXPECT_EQ(got[i]->mzValue(), want[i]->mzValue()) << i;
    EXPECT_EQ(got[i]->mzMeasured(), want[i]->mzMeasured()) << i;
    EXPECT_EQ(got[i]->elutionTime(), want[i]->elutionTime()) << i;
    EXPECT_EQ(got[i]->elutionTimeMeasured(), want[i]->elutionTimeMeasured()) << i;
    auto* gotNorm = dynamic_cast<ChromatographicNormIon*>(got[i].get());
    auto* wantNorm = dynamic_cast<ChromatographicNormIon*>(want[i].get());
    // Both ions must be normalised or both plain. Without this check, a normalised ion read back
    // as a plain one would skip the comparison of quantities and pass.
    ASSERT_EQ(gotNorm != nullptr, wantNorm != nullptr) << i;
    if (gotNorm != nullptr) {
      EXPECT_EQ(gotNorm->normQuantity(), wantNorm->normQuantity()) << i;
    }
  }
}

TEST_F(IonGroupExchangeTest, RuvTxtDocumentOfAGroupWithOneIon) {
  IonGroup* group = makeGroup<IonGroup>("IonGroup", "Liver", 0);
  // The ion is added after the group was made empty, and refreshMembersCount then brings
  // numberOfIons to the 1 expected in the document.
  group->addIon(std::make_shared<ChromatographicIon>(500.25, 2, 12.5));
  group->refreshMembersCount();
  ASSERT_TRUE(writeRuvTxtDocument(*group, path("one.ruvTxt")).has_value());
  // The ion columns follow the group's columns in one shared header. An ion line leaves the three
  // group cells empty, so its charge 2 falls in the seventh column, under chargeState. Measured
  // values that were not set are written as 0, and a row of empty cells closes the document.
  EXPECT_EQ(ionGroupFileText(path("one.ruvTxt")),
            "Object\tContainer\tContainer-Object Relationship\tionGroupName\tnumberOfIons\tobjectStoreMember\t"
            "chargeState\telutionTime\telutionTimeMeasured\tmzMeasured\tmzValue\r"
            "IonGroup\t\t\tLiver\t1\tfalse\r"
            "ChromatographicIon\tIonGroup\tions\t\t\t\t2\t12.5\t0\t0\t500.25\r"
            "\t\t\t\r");

  IonGroup* empty = makeGroup<IonGroup>("IonGroup", "Empty", 0);
  empty->refreshMembersCount();
  ASSERT_TRUE(writeRuvTxtDocument(*empty, path("empty.ruvTxt")).has_value());
  // With no ions to describe, the header ends after the group's own columns.
  EXPECT_EQ(ionGroupFileText(path("empty.ruvTxt")),
            "Object\tContainer\tContainer-Object Relationship\tionGroupName\tnumberOfIons\tobjectStoreMember\r"
            "IonGroup\t\t\tEmpty\t0\tfalse\r"
            "\t\t\t\r");
}

TEST_F(IonGroupExchangeTest, RuvTxtRoundTripGivesNewIonsOfTheNewGroup) {
  // No ions, a single one and many. The empty group matters because its document has no ion
  // columns at all.
  for (int ionCount : {0, 1, 1000}) {
    SCOPED_TRACE(ionCount);
    IonGroup* group = makeGroup<IonGroup>("IonGroup", "Group " + std::to_string(ionCount), ionCount);
    const std::filesystem::path document = path("group" + std::to_string(ionCount) + ".ruvTxt");
    ASSERT_TRUE(writeRuvTxtDocument(*group, document).has_value());
    Expected<ObjectList> groups = readRuvTxt(document);
    ASSERT_TRUE(groups.has_value()) << groups.error().message();
    ASSERT_THAT(*groups, SizeIs(1));
    auto* read = dynamic_cast<IonGroup*>(groups->front());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ionGroupName(), group->ionGroupName());
    expectSameNumbers(*read, *group);
    for (const std::shared_ptr<ChromatographicIon>& ion : read->ionSet()) {
      // Ids are looked up in the original group, so a reader that carried them over would be
      // caught even if the order of the ions changed.
      EXPECT_EQ(group->ionWith(ion->id()), nullptr) << "every ion read gets a new id";
      EXPECT_EQ(ion->ionGroupID(), read->objectID());
      EXPECT_FALSE(ion->peptideID().has_value());
    }
    // Both groups go before the next pass. A group left in the second store would be fetched again
    // and break the expected size of one.
    ASSERT_TRUE(context().deleteObject(group).has_value());
    ASSERT_TRUE(second_->viewContext().deleteObject(read).has_value());
  }
}

TEST_F(IonGroupExchangeTest, TwoEqualIonsTravelAsTwoLinesAndComeBackAsTwoIons) {
  IonGroup* group = makeGroup<IonGroup>("IonGroup", "Twins", 0);
  // The two ions differ in nothing but their ids. A writer or reader that merged ions by their
  // values would bring back one.
  group->addIons(
      {std::make_shared<ChromatographicIon>(500.25, 2, 12.5), std::make_shared<ChromatographicIon>(500.25, 2, 12.5)});
  ASSERT_TRUE(writeRuvTxtDocument(*group, path("twins.ruvTxt")).has_value());
  Expected<ObjectList> groups = readRuvTxt(path("twins.ruvTxt"));
  ASSERT_TRUE(groups.has_value()) << groups.error().message();
  ASSERT_THAT(*groups, SizeIs(1));
  const ChromatographicIonSet& ions = dynamic_cast<IonGroup*>(groups->front())->ionSet();
  ASSERT_THAT(ions, SizeIs(2));
  EXPECT_NE(ions[0]->id(), ions[1]->id());
  EXPECT_EQ(ions[0]->mzValue(), ions[1]->mzValue());
}

TEST_F(IonGroupExchangeTest, RuvXMLRoundTripKeepsIdsAndPointsTheIonsAtTheNewGroup) {
  // The peptide lives in the first store only, so its id means nothing in the second. The ions
  // refer to it to show that the reader drops the reference.
  auto* peptide = *context().insertNewObject<Peptide>("Peptide");
  for (int ionCount : {0, 1, 1000}) {
    SCOPED_TRACE(ionCount);
    IonGroup* group = makeGroup<IonGroup>("IonGroup", "Group " + std::to_string(ionCount), ionCount);
    for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet()) ion->setPeptideID(peptide->objectID());
    // The ions were changed one by one through their pointers. Passing the set to the group again
    // lets it take up the changed ions before the document is written.
    group->setIonSet(group->ionSet());
    // True for the pass with one ion and false for the other two, so both values of the flag make
    // the round trip.
    group->setObjectStoreMember(ionCount == 1);
    const std::filesystem::path document = path("group" + std::to_string(ionCount) + ".ruvXML");
    ASSERT_TRUE(writeRuvXMLDocument(*group, document).has_value());
    Expected<ObjectList> groups = readRuvXML(document);
    ASSERT_TRUE(groups.has_value()) << groups.error().message();
    ASSERT_THAT(*groups, SizeIs(1));
    auto* read = dynamic_cast<IonGroup*>(groups->front());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(importedName_, group->ionGroupName());
    EXPECT_EQ(read->objectStoreMember(), ionCount == 1) << "a plain group's own end leaves it as written";
    expectSameNumbers(*read, *group);
    // expectSameNumbers looked at the ions in memory. The checks from here on look at the archive,
    // whose ids and group references could be wrong although the numbers agree.
    Expected<ChromatographicIonSet> stored = archivedIons(*read);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), static_cast<std::size_t>(ionCount));
    for (const std::shared_ptr<ChromatographicIon>& ion : *stored) {
      // Unlike the text format, the XML format carries the ids along, so each stored ion can be
      // found in the original group by its id.
      EXPECT_NE(group->ionWith(ion->id()), nullptr) << "the archive keeps the ids";
      EXPECT_EQ(ion->ionGroupID(), read->objectID()) << "the stored ions name the new group";
      EXPECT_FALSE(ion->peptideID().has_value()) << "the peptide belongs to the other store";
    }
    ASSERT_TRUE(context().deleteObject(group).has_value());
    ASSERT_TRUE(second_->viewContext().deleteObject(read).has_value());
    // Saving makes each pass end with the deletion carried out in the second store as well, not
    // just pending in its context.
    ASSERT_TRUE(second_->viewContext().save().has_value());
  }
}

TEST_F(IonGroupExchangeTest, NormIonGroupRoundTripsInBothFormats) {
  NormIonGroup* group = makeGroup<NormIonGroup>("NormIonGroup", "Norm", 25);
  group->setNormTotalIonCount(12345.5);
  group->setTotalIonCountNormalization(true);
  // Written as false on purpose: the true expected after reading can then come only from the
  // import and not from the document.
  group->setObjectStoreMember(false);
  ASSERT_TRUE(writeRuvTxtDocument(*group, path("norm.ruvTxt")).has_value());
  const std::string text = ionGroupFileText(path("norm.ruvTxt"));
  // The carriage return after normQuantity shows that it is the last header column. The next check
  // wants the container cell to name the normalised entity and not IonGroup.
  EXPECT_THAT(text, ::testing::HasSubstr("\tnormQuantity\r"));
  EXPECT_THAT(text, ::testing::HasSubstr("\rChromatographicNormIon\tNormIonGroup\tions\t"));
  ASSERT_TRUE(writeRuvXMLDocument(*group, path("norm.ruvXML")).has_value());

  for (const char* document : {"norm.ruvTxt", "norm.ruvXML"}) {
    SCOPED_TRACE(document);
    const bool isXML = std::string_view(document).ends_with("XML");
    // The entity name is passed because the fetch leaves out sub-entities: a document read back as
    // a plain IonGroup would give an empty list here.
    Expected<ObjectList> groups =
        isXML ? readRuvXML(path(document), "NormIonGroup") : readRuvTxt(path(document), "NormIonGroup");
    ASSERT_TRUE(groups.has_value()) << groups.error().message();
    ASSERT_THAT(*groups, SizeIs(1));
    auto* read = dynamic_cast<NormIonGroup*>(groups->front());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ionGroupName(), "Norm");
    EXPECT_EQ(read->normTotalIonCount(), 12345.5);
    EXPECT_EQ(read->totalIonCountNormalization(), true);
    EXPECT_TRUE(read->objectStoreMember()) << "a normalised group is listed";
    expectSameNumbers(*read, *group);
    Expected<ChromatographicIonSet> stored = archivedIons(*read);
    ASSERT_TRUE(stored.has_value());
    for (const std::shared_ptr<ChromatographicIon>& ion : *stored) EXPECT_EQ(ion->ionGroupID(), read->objectID());
    // The second document is read into the same store, so the group from the first must be gone.
    ASSERT_TRUE(second_->viewContext().deleteObject(read).has_value());
  }
  const XMLExportable* exportable = xmlExportable(*group);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(*group), "Norm");
  EXPECT_EQ(exportable->kindOfObject(*group), "Normalization Ion Group");
}

TEST_F(IonGroupExchangeTest, ADamagedIonArchiveGivesAGroupWithoutIons) {
  // Valid Base64 whose five bytes are no archive. The second value of the loop fails one step
  // earlier, in the decoding itself, and both must end in the same result.
  const std::string notAnArchive = encodeBase64(Data{1, 2, 3, 4, 5});
  for (const std::string& ions : {notAnArchive, std::string("!!not base64!!")}) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<ruvXML documentType=\"Tessivane XML\">\n"
        "    <IonGroup objectStoreMember=\"true\">\n"
        "        <ionGroupName>Damaged</ionGroupName>\n"
        "        <ions>" +
        ions +
        "</ions>\n"
        "    </IonGroup>\n</ruvXML>";
    std::ofstream(path("damaged.ruvXML"), std::ios::binary) << document;
    Expected<ObjectList> groups = readRuvXML(path("damaged.ruvXML"));
    ASSERT_TRUE(groups.has_value()) << groups.error().message();
    ASSERT_THAT(*groups, SizeIs(1));
    auto* read = dynamic_cast<IonGroup*>(groups->front());
    EXPECT_EQ(read->ionGroupName(), "Damaged");
    // archivedIons reports an error when there is no archive, so a value here proves that an
    // archive of no ions was written in place of the damaged one.
    Expected<ChromatographicIonSet> stored = archivedIons(*read);
    ASSERT_TRUE(stored.has_value()) << "the damaged archive is replaced by an empty set";
    EXPECT_TRUE(stored->empty());
    ASSERT_TRUE(second_->viewContext().deleteObject(read).has_value());
  }
}

// Thirteen columns: three fixed ones, three of the group, five of the ion, then id and
// peptideObjectURI, which the reader must refuse when an ion line fills them. The tab counts in
// the lines below depend on this order.
constexpr std::string_view ionGroupTestHeader =
    "Object\tContainer\tContainer-Object Relationship\tionGroupName\tnumberOfIons\tobjectStoreMember\t"
    "chargeState\telutionTime\telutionTimeMeasured\tmzMeasured\tmzValue\tid\tpeptideObjectURI";

std::string ionGroupTestDocument(std::initializer_list<std::string_view> lines) {
  std::string text(ionGroupTestHeader);
  // The separator comes before each line, so an empty string in the list gives two carriage
  // returns in a row, which is an empty line. The parentheses are needed because assignment
  // operators group from the right.
  for (std::string_view line : lines) (text += '\r') += line;
  return text + "\r\t\t\t\r";
}

TEST_F(IonGroupExchangeTest, BadIonLinesAreRefusedWithTheObjectTheyName) {
  struct Case {
    const char* name;
    std::string document;
    std::int64_t code;
    const char* messagePart;
  };
  // A cell's column is found by counting tabs. In the first case the 2 stands in column 7, four
  // tabs later the 500 in column 11, and the X in column 12, under id. In the last case the line
  // itself is well placed, but a plain ion is not accepted below a normalised group.
  const Case cases[] = {
      {"a value under \"id\"",
       ionGroupTestDocument({"IonGroup\t\t\tG", "ChromatographicIon\tIonGroup\tions\t\t\t\t2\t\t\t\t500\tX"}), 159,
       "attribute id to the object ChromatographicIon"},
      {"a value under \"peptideObjectURI\"",
       ionGroupTestDocument({"IonGroup\t\t\tG", "ChromatographicIon\tIonGroup\tions\t\t\t\t\t\t\t\t\t\tx-uri"}), 159,
       "attribute peptideObjectURI to the object ChromatographicIon"},
      {"a value under a group column in an ion line",
       ionGroupTestDocument({"IonGroup\t\t\tG", "ChromatographicIon\tIonGroup\tions\tName"}), 159,
       "attribute ionGroupName to the object ChromatographicIon"},
      {"a value under an ion column in the group line", ionGroupTestDocument({"IonGroup\t\t\tG\t\t\t2"}), 159,
       "attribute chargeState to the object IonGroup"},
      {"a value beyond the header",
       ionGroupTestDocument({"IonGroup\t\t\tG", "ChromatographicIon\t\t\t\t\t\t\t\t\t\t\t\t\t\t7"}), 160,
       "column beyond the last header column"},
      {"an ion line after a normalised group",
       ionGroupTestDocument({"NormIonGroup\t\t\tN", "ChromatographicIon\tIonGroup\tions\t\t\t\t2"}), 158,
       "\"ChromatographicIon\" which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expected<ObjectList> read = readRuvTxt(ruvTxtDocumentOf(c.document));
    ASSERT_FALSE(read.has_value());
    // The reader wraps the reason in an error of its own, so the code and message are checked on
    // the inner one.
    const Error* reason = RuvTxtImporterError::underlyingError(read.error());
    ASSERT_NE(reason, nullptr) << read.error().message();
    EXPECT_TRUE(reason->is("Tessivane_Error", c.code)) << reason->code() << " " << reason->message();
    EXPECT_THAT(reason->message(), ::testing::HasSubstr(c.messagePart));
    // A case can fail after its group line was already read. The rollback removes that group, so
    // the next case starts from an empty context.
    second_->viewContext().rollback();
  }
}

TEST_F(IonGroupExchangeTest, AnErrorOnAnIonLineLeavesTheGroupWithoutAnyOfItsIons) {
  // The first ion line is good and the second has an X under id. The group is kept but has no
  // ions, so the reader must not hand over ions line by line: they may reach the group only once
  // their lines have been read without error.
  Expected<ObjectList> read = readRuvTxt(ruvTxtDocumentOf(
      ionGroupTestDocument({"IonGroup\t\t\tG", "ChromatographicIon\tIonGroup\tions\t\t\t\t2\t12.5\t\t\t500.25",
                            "ChromatographicIon\tIonGroup\tions\t\t\t\t3\t\t\t\t600\tX"})));
  ASSERT_FALSE(read.has_value());
  Expected<ObjectList> groups = second_->viewContext().executeFetchRequest({.entityName = "IonGroup"});
  ASSERT_TRUE(groups.has_value());
  ASSERT_THAT(*groups, SizeIs(1));
  EXPECT_TRUE(dynamic_cast<IonGroup*>(groups->front())->ionSet().empty());
}

TEST_F(IonGroupExchangeTest, LenientIonCellsAndWhereReadingEnds) {
  Expected<ObjectList> groups = readRuvTxt(ruvTxtDocumentOf(ionGroupTestDocument({
      "IonGroup\t\t\tG",
      "ChromatographicIon\tIonGroup\tions",                                  // three cells: zeros
      "ChromatographicIon\tIonGroup\tions\t\t\t\t2.0\t12.5\t\t\t500.25abc",  // neither number reads
      "ChromatographicIon\tIonGroup\tions\t\t\t\t3\t1e1\t\t-0.5\t+7",
      "IonGroup\t\t\tAfter the ions",  // not read
  })));
  ASSERT_TRUE(groups.has_value()) << groups.error().message();
  ASSERT_THAT(*groups, SizeIs(1));
  auto* group = dynamic_cast<IonGroup*>(groups->front());
  EXPECT_EQ(group->ionGroupName(), "G");
  ChromatographicIonSet ions = group->ionSet();
  // The elution times 0, 10 and 12.5 fix the order: index 0 is the line with three cells, index 1
  // the last ion line (1e1) and index 2 the one with the unreadable numbers.
  std::ranges::sort(ions, [](const auto& a, const auto& b) { return a->elutionTime() < b->elutionTime(); });
  ASSERT_THAT(ions, SizeIs(3));
  EXPECT_EQ(ions[0]->chargeState(), 0);
  EXPECT_EQ(ions[0]->mzValue(), 0.0);
  // A cell that does not read becomes zero on its own. The 12.5 in the same line is kept, and the
  // document is not refused.
  EXPECT_EQ(ions[2]->chargeState(), 0) << "\"2.0\" is no integer";
  EXPECT_EQ(ions[2]->elutionTime(), 12.5);
  EXPECT_EQ(ions[2]->mzValue(), 0.0) << "letters after the number";
  EXPECT_NE(ions[0]->id(), ions[2]->id());
  EXPECT_EQ(ions[1]->chargeState(), 3);
  // Exponents and leading signs are accepted: 1e1 reads as 10, and +7 as 7.
  EXPECT_EQ(ions[1]->elutionTime(), 10.0);
  EXPECT_EQ(ions[1]->mzMeasured(), -0.5);
  EXPECT_EQ(ions[1]->mzValue(), 7.0);

  // An empty line ends the ion lines; the ions after it are not read.
  ASSERT_TRUE(second_->viewContext().deleteObject(group).has_value());
  groups = readRuvTxt(
      ruvTxtDocumentOf(ionGroupTestDocument({"IonGroup\t\t\tAlone", "ChromatographicIon\tIonGroup\tions\t\t\t\t2", "",
                                             "ChromatographicIon\tIonGroup\tions\t\t\t\t4"})));
  ASSERT_TRUE(groups.has_value()) << groups.error().message();
  ASSERT_THAT(*groups, SizeIs(1));
  ASSERT_THAT(dynamic_cast<IonGroup*>(groups->front())->ionSet(), SizeIs(1));
  // Charge 2 is the ion before the empty line. The one with charge 4 stands after it.
  EXPECT_EQ(dynamic_cast<IonGroup*>(groups->front())->ionSet().front()->chargeState(), 2);
}

}  // namespace
}  // namespace tessivane
