// The ruvXML reader: documents written by the exchange core read back into a second store, the
// delegate stack and the generic entity reader, the end of the document, and bad or hostile files.
#include "exchange/XMLImporter.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "XMLImportTestSupport.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/xml/XMLParser.h"
#include "stored/DataLibraryChanged.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/RuvXMLEntityReader.h"
#include "exchange/XMLImporterError.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::ruvXMLDocument;
using testing::writeTextFile;

// Fixture for reading into importContext_, a child of the main context. Objects stay in the child
// until the importer saves at the end of the document, so a look at the main context through
// storedSpecimens() tells whether that save took place. progress_ is shared by the importers of a
// test, and its counts add up over all of them.
class XMLImporterTest : public testing::ExchangeStoreTest {
protected:
  // The base class goes first because services() and context() come from it. Tests that need
  // another reading register the entity again in their body, before they parse.
  void SetUp() override {
    ExchangeStoreTest::SetUp();
    testing::registerTestXMLReading(services());
    importContext_ = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    importContext_->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
    importContext_->setParentContext(&context());
  }

  // Calls with the default name write to the same path, so the second document replaces the first.
  // A test that needs two files at a time has to pass a name.
  std::filesystem::path document(std::string_view elements, std::string_view name = "doc.ruvXML") {
    return writeTextFile(documents_.path() / name, ruvXMLDocument(elements));
  }

  // The importer refers to importContext_ and progress_ of the fixture without owning them, so it
  // must not outlive the test body. No file at all is allowed, to test that failure.
  std::unique_ptr<XMLImporter> importer(std::optional<std::filesystem::path> file, XMLImporter::Limits limits = {}) {
    auto made = std::make_unique<XMLImporter>(std::move(file), *importContext_, testing::specimenEntityTable(), limits);
    made->setProgressManager(&progress_);
    return made;
  }

  // The specimens the main context sees (the store's and those pushed into it).
  ObjectList storedSpecimens() {
    // A failed fetch is recorded as a test failure before the empty list is returned, so a check
    // for "no specimens" cannot pass silently because of it.
    Expected<ObjectList> found = context().executeFetchRequest({.entityName = "Specimen"});
    EXPECT_TRUE(found.has_value());
    return found ? *found : ObjectList{};
  }

  std::int64_t advances() const { return testing::countUpdates(progress_, ProgressUpdate::Kind::incrementIndicator); }

  testing::TemporaryFolder documents_;
  std::unique_ptr<ManagedObjectContext> importContext_;
  RecordingProgressManager progress_;
};

TEST_F(XMLImporterTest, DocumentOfTheCoreReadsBackIntoEqualObjectsInASecondStore) {
  // The values are picked to be hard to carry as text: markup characters and quotes in the label,
  // a negative number, 1 << 40 = 1099511627776, which does not fit 32 bits, a very small double,
  // the bytes 0 and 255, and a URL whose "%20" must not be decoded.
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("Liver <1> & \"2\""));
  set(specimen, "count16", std::int16_t{-7});
  set(specimen, "count64", std::int64_t{1} << 40);
  set(specimen, "intensity", 1.0e-9);
  set(specimen, "accepted", true);
  set(specimen, "measuredAt", Date{1.7e9});
  set(specimen, "payload", Data{0, 1, 2, 255});
  set(specimen, "identifier", Uuid::random());
  set(specimen, "link", Url{"file:///runs/a%20b.mzML"});
  set(specimen, "peaks", std::any(testing::PeakList{{1.5, 2.5}}));
  ManagedObject& part = insert("Part");
  set(part, "name", std::string("p1"));
  add(specimen, "parts", part);
  // A member of another entity in the same relationship: the file has to keep which entity it was,
  // as the names are compared after reading.
  ManagedObject& labelled = insert("LabelledPart");
  set(labelled, "tag", std::string("heavy"));
  add(specimen, "parts", labelled);
  // These three fragments belong to "p1", and the labelled part gets none, so the sum over both
  // parts further down must be 3.
  for (int charge : {1, 2, 3}) {
    ManagedObject& fragment = insert("Fragment");
    set(fragment, "charge", std::int32_t{charge});
    add(part, "fragments", fragment);
  }
  const std::filesystem::path file = documents_.path() / "Specimen-Liver.ruvXML";
  ASSERT_TRUE(writeRuvXMLDocument(specimen, file).has_value());

  auto second = std::make_unique<PersistentContainer>("Second", testing::exchangeTestModel());
  second->setPersistentStoreDescription({.url = documents_.path() / "second.store"});
  ASSERT_TRUE(second->loadPersistentStores().has_value());
  services().lendTo(*second->persistentStoreCoordinator());
  ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext.setParentContext(&second->viewContext());
  XMLImporter reader(file, fileContext, testing::specimenEntityTable(), {});
  // Built before the parse, because a recorder sees just what is posted after its construction.
  testing::DataLibraryChangedRecorder notices;
  Expected<void> parsed = reader.parse();
  ASSERT_TRUE(parsed.has_value()) << parsed.error().description();
  EXPECT_EQ(reader.importedObjectName(), "Liver <1> & \"2\"");

  // Forgets the objects held in memory, so the fetch has to bring them from the second store.
  // Without this the test could pass with objects that had reached the view context but not the
  // file.
  second->viewContext().reset();
  Expected<ObjectList> read = second->viewContext().executeFetchRequest({.entityName = "Specimen"});
  ASSERT_TRUE(read.has_value());
  ASSERT_THAT(*read, SizeIs(1)) << "saved through the whole chain into the second store";
  ManagedObject& copy = *read->front();
  // Runs over the attributes of the entity rather than a list of names, so an attribute added to
  // the test model is compared too, apart from transient ones and the two named here.
  for (const AttributeDescription* attribute : specimen.entity().attributes()) {
    if (attribute->isTransient() || attribute->name() == "dataFileRelativePath" || attribute->name() == "legacy") continue;
    EXPECT_TRUE(testing::sameExchangeValue(get(copy, attribute->name()), get(specimen, attribute->name())))
        << attribute->name() << ": " << testing::describeExchangeValue(get(copy, attribute->name()));
  }
  ObjectList parts = std::get<ObjectList>(get(copy, "parts"));
  ASSERT_THAT(parts, SizeIs(2));
  std::vector<std::string> entities;
  std::size_t fragments = 0;
  for (ManagedObject* member : parts) {
    entities.push_back(member->entity().name());
    fragments += std::get<ObjectList>(get(*member, "fragments")).size();
  }
  EXPECT_THAT(entities, ::testing::UnorderedElementsAre("Part", "LabelledPart"));
  EXPECT_EQ(fragments, 3u);

  ASSERT_TRUE(notices.waitForNotice());
  // The copy was fetched after the reset, so equal IDs mean that the notice carried the ID under
  // which the store knows the object, not one that was valid before the save.
  EXPECT_THAT(notices.notices(), ElementsAre(ElementsAre(copy.objectID().uriRepresentation())));
}

TEST(XMLImporterOfStoredEntities, ProteinGroupsGenericElementReadsBackInASecondStore) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  // No displayName is registered, which is why the importer has no name to report later although
  // the group itself has one.
  delegate.services().registry<ExchangeRegistry>().registerEntity("ProteinGroup", {.ruvXMLReading = RuvXMLEntityReading{.ownEndSetsObjectStoreMember = true}});
  auto* group = *delegate.managedObjectContext().insertNewObject<ProteinGroup>("ProteinGroup");
  group->setName("Liver");
  group->setO18LabellingDegree(0.975);
  testing::TemporaryFolder folder;
  ASSERT_TRUE(writeRuvXMLDocument(*group, folder.path() / "group.ruvXML").has_value());

  std::unique_ptr<PersistentContainer> second = std::make_unique<PersistentContainer>("Second", tessivaneModel());
  second->setPersistentStoreDescription({.url = folder.path() / "second.store"});
  ASSERT_TRUE(second->loadPersistentStores().has_value());
  delegate.services().lendTo(*second->persistentStoreCoordinator());
  ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext.setParentContext(&second->viewContext());
  // Built without an entity table, so the importer's default table has to list ProteinGroup for
  // the object to be read.
  XMLImporter reader(folder.path() / "group.ruvXML", fileContext);
  ASSERT_TRUE(reader.parse().has_value());
  EXPECT_EQ(reader.importedObjectName(), std::nullopt) << "a protein group shows no name";

  Expected<ObjectList> read = second->viewContext().executeFetchRequest({.entityName = "ProteinGroup"});
  ASSERT_TRUE(read.has_value());
  ASSERT_THAT(*read, SizeIs(1));
  auto* copy = dynamic_cast<ProteinGroup*>(read->front());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Liver");
  // Compared exactly, not within a tolerance: the text in the file must have enough digits to give
  // back the same double.
  EXPECT_EQ(copy->o18LabellingDegree(), 0.975);
  EXPECT_TRUE(copy->objectStoreMember()) << "set by the end of its own element";
  // The parse leaves an announcement on the main queue that nobody here waits for. Running it now
  // keeps it out of the tests that follow; the recorder is made just for this.
  testing::DataLibraryChangedRecorder().drainMainQueue();
}

// Announcements that wait together are posted as one notice that carries the IDs of all of them.
TEST_F(XMLImporterTest, CoalescedAnnouncementsKeepEveryID) {
  const ManagedObjectID first = insert("Specimen").objectID();
  const ManagedObjectID second = insert("Specimen").objectID();
  testing::DataLibraryChangedRecorder notices;
  enqueueDataLibraryChangedWhenIdle(services().dataLibrary(), {first});
  // The repeated ID checks that the union holds no duplicates and keeps the order of first
  // appearance: {first} and {second, first} become first, second.
  enqueueDataLibraryChangedWhenIdle(services().dataLibrary(), {second, first});
  notices.drainMainQueue();
  EXPECT_THAT(notices.notices(), ElementsAre(ElementsAre(first.uriRepresentation(), second.uriRepresentation())));
}

TEST_F(XMLImporterTest, UnknownTopLevelElementsAreSkippedAndTheRootIsNotLookedAt) {
  // Sample is not in the entity table, so neither its attribute nor its child leaves a trace, yet
  // the parse counts as a success.
  std::unique_ptr<XMLImporter> nothing = importer(document("<Sample label=\"x\"><label>y</label></Sample>"));
  ASSERT_TRUE(nothing->parse().has_value());
  EXPECT_EQ(nothing->rootObject(), nullptr);
  EXPECT_EQ(nothing->importedObjectName(), std::nullopt);
  EXPECT_EQ(advances(), 0) << "no object, no progress";

  // The root is called Other here and there is no XML declaration; the specimen below it is read
  // all the same.
  std::unique_ptr<XMLImporter> other = importer(
      writeTextFile(documents_.path() / "other.xml", "<Other documentType=\"x\"><Specimen><label>s</label></Specimen></Other>"));
  ASSERT_TRUE(other->parse().has_value());
  ASSERT_NE(other->rootObject(), nullptr);
  EXPECT_EQ(other->importedObjectName(), "s");
  // The total over both importers of this test: none from the skipped element, one from this
  // document.
  EXPECT_EQ(advances(), 1);
}

TEST_F(XMLImporterTest, TwoTopLevelElementsGiveTwoObjectsAndOnlyTheLastIsNamedAndAnnounced) {
  testing::DataLibraryChangedRecorder notices;
  std::unique_ptr<XMLImporter> reader =
      importer(document("<Specimen count32=\"1\"><label>first</label></Specimen>\n<Specimen><label>second</label></Specimen>"));
  ASSERT_TRUE(reader->parse().has_value());
  EXPECT_THAT(storedSpecimens(), SizeIs(2));
  EXPECT_EQ(reader->importedObjectName(), "second");
  ASSERT_TRUE(notices.waitForNotice());
  // waitForNotice() returns at the first notice. Draining afterwards lets a second one arrive, if
  // there were any, so that the check for exactly one means something.
  notices.drainMainQueue();
  EXPECT_THAT(notices.notices(), ElementsAre(ElementsAre(reader->rootObject()->objectID().uriRepresentation())));
  EXPECT_EQ(reader->delegateCount(), 0u) << "the stack is emptied after the run";
}

TEST_F(XMLImporterTest, AttributeElementsAndTheirText) {
  std::unique_ptr<XMLImporter> reader = importer(document(
      "<Specimen>\n"
      "  <label>a&lt;b&amp;c&#x20AC;d</label>\n"  // several pieces of characters
      "  <Zeta></Zeta>\n"                         // no text: the empty text
      "  <unknownAttribute>ignored</unknownAttribute>\n"
      "  <partList>text before the first part is dropped<Part mass=\"2.5\"><name>p</name></Part></partList>\n"
      "</Specimen>"));
  ASSERT_TRUE(reader->parse().has_value());
  ManagedObject* specimen = reader->rootObject();
  ASSERT_NE(specimen, nullptr);
  // The context has a private queue, so its objects are looked at inside performAndWait. An ASSERT
  // in the block leaves the block alone: it guards parts.front() below, while checked just tells
  // whether the block could run.
  Expected<void> checked = importContext_->performAndWait([&] {
    // The entities split the text into pieces that must be joined in order: "a", "<", "b", "&",
    // "c", the euro sign, "d". The expected literal is cut before "d" because a hex escape takes
    // in all hex digits that follow, and "d" is one.
    EXPECT_EQ(std::get<std::string>(get(*specimen, "label")), "a<b&c\xE2\x82\xAC" "d");
    EXPECT_EQ(std::get<std::string>(get(*specimen, "Zeta")), "");
    EXPECT_EQ(std::get<double>(get(*specimen, "intensity")), 0.5) << "the model's default without XML attributes";
    ObjectList parts = std::get<ObjectList>(get(*specimen, "parts"));
    ASSERT_THAT(parts, SizeIs(1));
    EXPECT_EQ(std::get<std::string>(get(*parts.front(), "name")), "p");
    EXPECT_EQ(std::get<double>(get(*parts.front(), "mass")), 2.5);
  });
  ASSERT_TRUE(checked.has_value());
}

// An entity that registered no reading keeps the parser at the importer: only its XML attributes
// are read, and its child elements are taken as top-level elements (unknown ones skipped).
TEST_F(XMLImporterTest, EntityWithoutReadingLeavesTheParserToTheImporter) {
  // Replaces what SetUp registered. The label element then meets the importer, which finds no such
  // name in its entity table and skips it, so label stays nil while count32 still comes from the
  // XML attribute.
  testing::registerTestExchange(services());  // no readings
  std::unique_ptr<XMLImporter> reader = importer(document("<Specimen count32=\"4\"><label>x</label></Specimen>"));
  ASSERT_TRUE(reader->parse().has_value());
  ASSERT_NE(reader->rootObject(), nullptr);
  Expected<void> checked = importContext_->performAndWait([&] {
    EXPECT_EQ(std::get<std::int32_t>(get(*reader->rootObject(), "count32")), 4);
    EXPECT_TRUE(isNil(get(*reader->rootObject(), "label")));
  });
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(reader->importedObjectName(), std::nullopt);
}

// A reader that ends the parse on purpose (the chromatogram hands its file on) sets ignoreNextError:
// the parse returns normally, the flag is cleared, and no end-of-document work runs.
TEST_F(XMLImporterTest, IgnoredAbortEndsTheParseNormallyWithoutTheEndOfTheDocument) {
  class AbortingReader : public RuvXMLEntityReader {
  public:
    using RuvXMLEntityReader::RuvXMLEntityReader;
    void startElement(XMLParser& parser, std::string_view, const XMLAttributes&) override {
      // The flag is set before the abort, so it already stands when the parser reports that it was
      // stopped.
      importer().setIgnoreNextError(true);
      parser.abortParsing();
    }
  };
  // makeReader puts a reader of the test's own in place of the generic one for this entity.
  exchangeRegistry().registerEntity(
      "Specimen", {.ruvXMLReading = RuvXMLEntityReading{.makeReader = [](XMLImporter& importer, ManagedObject& object,
                                                                          const RuvXMLEntityReading& reading) {
        return std::make_unique<AbortingReader>(importer, object, reading);
      }}});
  std::unique_ptr<XMLImporter> reader = importer(document("<Specimen><label>x</label></Specimen>"));
  // A successful result therefore does not prove that anything was saved; after an ignored abort
  // the specimen is still pending in importContext_.
  ASSERT_TRUE(reader->parse().has_value());
  EXPECT_FALSE(reader->ignoreNextError());
  EXPECT_THAT(storedSpecimens(), IsEmpty()) << "not saved: the document did not end";
  EXPECT_EQ(advances(), 0);
}

TEST_F(XMLImporterTest, FilesThatCannotBeRead) {
  // An unexpected success turns into an empty optional, which equals none of the error cases. The
  // comparison then fails instead of asking a good result for its error.
  const auto failure = [](Expected<void> result) {
    return result ? std::optional<XMLImporterError>() : xmlImporterErrorCase(result.error());
  };
  EXPECT_EQ(failure(importer(documents_.path() / "missing.ruvXML")->parse()), XMLImporterError::xmlFileNotReadable);
  EXPECT_EQ(failure(importer(std::nullopt)->parse()), XMLImporterError::xmlFileNotReadable);

  // A folder is no file, whatever ignoreNextError says.
  std::unique_ptr<XMLImporter> folder = importer(documents_.path());
  folder->setIgnoreNextError(true);
  EXPECT_EQ(failure(folder->parse()), XMLImporterError::xmlFileNotReadable);

  std::unique_ptr<XMLImporter> missing = importer(documents_.path() / "missing.ruvXML");
  missing->setIgnoreNextError(true);
  EXPECT_EQ(failure(missing->parse()), XMLImporterError::xmlFileNotReadable) << "a missing file is no regular file either";
}

// Outside files are not trusted: each of these stops the parse with a parser error that says
// where, and nothing of the document reaches the parent context.
TEST_F(XMLImporterTest, HostileAndBrokenDocumentsStopWithParserErrorsAndSaveNothing) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE ruvXML [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
  // Each level names the one below it ten times, so l9 stands for 10^9 copies of l0 while the file
  // stays small. The reference sits in an element that no reader looks at, so the bound has to
  // hold for skipped content as well.
  for (int level = 1; level <= 9; ++level)
    laughs += fmt::format("<!ENTITY l{} \"{}\">\n", level, fmt::format("&l{};", level - 1) + fmt::format("&l{};", level - 1) +
                                                             fmt::format("&l{};", level - 1) + fmt::format("&l{};", level - 1) +
                                                             fmt::format("&l{};", level - 1) + fmt::format("&l{};", level - 1) +
                                                             fmt::format("&l{};", level - 1) + fmt::format("&l{};", level - 1) +
                                                             fmt::format("&l{};", level - 1) + fmt::format("&l{};", level - 1));
  laughs += "]>\n<ruvXML><Specimen><label>x</label></Specimen><Unread>&l9;</Unread></ruvXML>";
  std::string deep = "<Specimen><label>";
  // With ruvXML, Specimen and label around them, the 300 elements reach a depth of 303. They are
  // left open, but the bound of 256 is met before the parser gets to the mismatched end tag.
  for (int i = 0; i < 300; ++i) deep += "<x>";
  const struct {
    const char* description;
    std::string text;
    std::string reason;
  } cases[] = {
      {"truncated", ruvXMLDocument("<Specimen><label>cut</label><partList><Part>").substr(0, 120) , "line"},
      {"billion laughs", laughs, "entities expand too much"},
      {"external entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE ruvXML [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
       "<ruvXML><Specimen><label>&secret;</label></Specimen></ruvXML>",
       "external entity"},
      {"nested beyond the bound", ruvXMLDocument(deep), "nested more than 256"},
      {"invalid UTF-8", ruvXMLDocument("<Specimen><label>\xC3\x28</label></Specimen>"), "line 3"},
      {"an attribute text beyond the limit", ruvXMLDocument("<Specimen><label>" + std::string(5000, 'a') + "</label></Specimen>"),
       "longer than 4096 bytes"},
  };
  for (const auto& hostile : cases) {
    SCOPED_TRACE(hostile.description);
    const std::filesystem::path file = writeTextFile(documents_.path() / "hostile.ruvXML", hostile.text);
    // The low limit makes 5000 bytes of text enough to exceed it. The other cases hold short
    // texts, so they fail for their own reasons.
    std::unique_ptr<XMLImporter> reader = importer(file, {.maxValueBytes = 4096});
    Expected<void> parsed = reader->parse();
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(xmlImporterErrorCase(parsed.error()), XMLImporterError::parserError);
    // The importer's error gives the general case; the file and the reason are in the parser error
    // it carries as its cause.
    const Error* cause = xmlImporterErrorCause(parsed.error());
    ASSERT_NE(cause, nullptr);
    EXPECT_THAT(cause->message(), HasSubstr(file.string()));
    EXPECT_THAT(cause->message(), HasSubstr(hostile.reason));
    EXPECT_THAT(storedSpecimens(), IsEmpty());
    // The cases share importContext_. Rolling back drops the half-read objects of this one, so
    // they cannot be saved or counted with a later document.
    ASSERT_TRUE(importContext_->performAndWait([&] { importContext_->rollback(); }).has_value());
  }
  // Checked once after the loop, as the count covers all the cases together.
  EXPECT_EQ(advances(), 0);
}

// A document whose objects cannot be saved (here: a required attribute it does not hold) raises the
// save failure and announces nothing.
TEST(XMLImporterSaveFailure, FailedSaveAtTheEndRaisesAndAnnouncesNothing) {
  EntityDescription sample("Sample");
  // The attribute is required, and the document below has an empty Sample element. The object can
  // be created, but it fails validation when it is saved.
  sample.addAttribute("name", AttributeType::string, {.optional = false});
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(sample));
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create("1.0", std::move(entities));
  ASSERT_TRUE(model.has_value());
  testing::TemporaryFolder folder;
  PersistentContainer container("Samples", *model);
  container.setPersistentStoreDescription({.url = folder.path() / "samples.store"});
  ASSERT_TRUE(container.loadPersistentStores().has_value());
  ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext.setParentContext(&container.viewContext());

  testing::DataLibraryChangedRecorder notices;
  XMLImporter reader(writeTextFile(folder.path() / "sample.ruvXML", ruvXMLDocument("<Sample></Sample>")), fileContext,
                     {{"Sample", "Importing a Sample"}}, {});
  ::testing::internal::CaptureStderr();
  Expected<void> parsed = reader.parse();
  // Fetching the text also ends the capture. It comes before the first ASSERT that could leave the
  // test, since a capture left open would break the next test that starts one.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error: Store could not be saved after xml-import."));
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(xmlImporterErrorCase(parsed.error()), XMLImporterError::managedObjectContextCannotSave);
  EXPECT_NE(xmlImporterErrorCause(parsed.error()), nullptr);
  // Draining shows the absence of a notice at once, where waitForNotice() would have to run into
  // its timeout.
  notices.drainMainQueue();
  EXPECT_THAT(notices.notices(), IsEmpty());
}

TEST_F(XMLImporterTest, ImportersOfTheThreadAreFoundDuringTheirParseOnly) {
  EXPECT_EQ(XMLImporter::current(), nullptr);
  XMLImporter* seen = nullptr;
  // A local class cannot use the variables of the function around it, so the address of seen is
  // handed in through the constructor.
  class Spy : public RuvXMLEntityReader {
  public:
    Spy(XMLImporter& importer, ManagedObject& object, const RuvXMLEntityReading& reading, XMLImporter** seen)
        : RuvXMLEntityReader(importer, object, reading), seen_(seen) {}
    void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override {
      *seen_ = XMLImporter::current();
      // Passing the call on lets the specimen be read as usual, so the parse runs to its normal
      // end and the check after it covers an ordinary run.
      RuvXMLEntityReader::startElement(parser, name, attributes);
    }

  private:
    XMLImporter** seen_;
  };
  // The registered function keeps a reference to seen, so no specimen may be parsed with this
  // registration once the test body has ended.
  exchangeRegistry().registerEntity(
      "Specimen", {.ruvXMLReading = RuvXMLEntityReading{.makeReader = [&seen](XMLImporter& importer, ManagedObject& object,
                                                                               const RuvXMLEntityReading& reading) {
        return std::make_unique<Spy>(importer, object, reading, &seen);
      }}});
  std::unique_ptr<XMLImporter> reader = importer(document("<Specimen><label>x</label></Specimen>"));
  ASSERT_TRUE(reader->parse().has_value());
  EXPECT_EQ(seen, reader.get());
  EXPECT_EQ(XMLImporter::current(), nullptr);
  // The information line comes from the entity table given to the importer, not from the document
  // or the registry.
  EXPECT_THAT(progress_.updates(), ::testing::Contains(::testing::Field(&ProgressUpdate::text, "Importing a Specimen")));
}

}  // namespace
}  // namespace tessivane
