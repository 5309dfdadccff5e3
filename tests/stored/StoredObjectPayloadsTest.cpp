// What stored objects put on the drag and general pasteboards and what a receiver reads back: the
// types per class and pasteboard, every (class, type) as object → bytes → object, the copies that
// readers make, references to deleted, subclass and foreign objects, and peptides as text.
#include <gtest/gtest.h>

#include <map>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/store/PersistentContainer.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/Peptide.h"
#include "stored/pasteboard/PeptideText.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "support/TemporaryFolder.h"
#include "support/stored/RunStoreTest.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

using Types = std::vector<std::string_view>;
using Reading = StoredObjectPayloads::Reading;

// Builds stored objects in a context, turns them into pasteboard bytes and reads those bytes back,
// looking at which object comes out, or that none does. The first two store tests compare the
// types per class and the answer for each single type; the later ones feed bytes to the reader and
// also check what it left behind in the context. The store tests get their context from the
// fixture, make objects with make() and count them with countOf(), while the text test works on
// plain field values and needs no store. Where a stored reference matters, save() runs before the
// reference is archived.
Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }

// The defaults let a case name only its leading fields: fields("A", 1) has a sequence and a
// charge, and both times are absent, not zero. That difference counts when the parsed result is
// compared, because an empty field and the number 0 are different answers.
PeptideTextFields fields(std::optional<std::string> sequence, std::optional<std::int32_t> chargeState = std::nullopt,
                         std::optional<double> elutionTime = std::nullopt,
                         std::optional<double> measured = std::nullopt) {
  return PeptideTextFields{std::move(sequence), chargeState, elutionTime, measured};
}

class StoredObjectPayloadsTest : public testing::RunStoreTest {
protected:
  // The new object is only pending until a test calls save(). A failed insertion is recorded as a
  // non-fatal failure and answered with null, since ASSERT macros cannot be used in a function
  // that returns a value; a loop that goes on to use the object stops itself with ASSERT_NE.
  ManagedObject* make(std::string_view entity) {
    Expected<ManagedObject*> made = context().insertNewObjectForEntityForName(entity);
    EXPECT_TRUE(made.has_value()) << entity;
    return made.value_or(nullptr);
  }
  // Counts unsaved insertions too: the pasted-text test expects its two new peptides here without
  // saving. Sub-entities are not treated specially, and a failed fetch gives 0, the same as no
  // objects.
  std::size_t countOf(std::string_view entity) {
    Expected<ObjectList> all = context().executeFetchRequest(FetchRequest{.entityName = std::string(entity)});
    return all ? all->size() : 0;
  }
};

TEST_F(StoredObjectPayloadsTest, EachClassWritesFillsAndAnnouncesItsTypesOnItsPasteboardsOnly) {
  struct Case {
    std::string_view className;
    // The order of the members is the order of the braces in each row. The lists are compared as
    // vectors, so the order of the types within a list is checked as well as their presence.
    Types writtenOnDrag, writtenOnGeneral, providedOnDrag, readableOnDrag, readableOnGeneral;
  };
  // An empty list expects no type at all. The Peptide row, for example, writes its URL on drag,
  // the URL and plain text on general, provides nothing, and reads both types from either
  // pasteboard. A type can be provided without being written: Sequence has empty written lists and
  // still provides ObjectStoreObjects on drag.
  const Case cases[] = {
      {"DatabaseSearchResult", {"LibraryDataObjects", "DatabaseSearchResult"}, {}, {"DatabaseSearchResult"},
       {"LibraryDataObjects"}, {}},
      {"DatabaseSearchJoin", {"ObjectStoreObjects", "DatabaseSearchJoin"}, {}, {"ObjectStoreObjects", "DatabaseSearchJoin"},
       {"ObjectStoreObjects", "LibraryDataObjects"}, {}},
      {"ProteinGroup", {"ObjectStoreObjects", "ProteinGroup"}, {}, {"ObjectStoreObjects", "ProteinGroup"},
       {"ObjectStoreObjects", "LibraryDataObjects"}, {}},
      {"Protein", {"ProteinObjects"}, {}, {"ProteinObjects"}, {"ProteinObjects"}, {}},
      {"Sequence", {}, {}, {"ObjectStoreObjects"}, {}, {}},
      {"ProteinID", {}, {}, {"ProteinIDObjects"}, {}, {}},
      {"Peptide", {"public.url"}, {"public.url", "public.utf8-plain-text"}, {}, {"public.url", "public.utf8-plain-text"},
       {"public.url", "public.utf8-plain-text"}},
      {"IonGroup", {"LibraryDataObjects", "ObjectStoreObjects", "IonGroup"}, {}, {"ObjectStoreObjects", "IonGroup"},
       {"LibraryDataObjects", "ObjectStoreObjects"}, {}},
      {"MolecularReferenceGroup", {"ObjectStoreObjects"}, {}, {"ObjectStoreObjects"}, {}, {}},
      {"MolecularMarker", {}, {"MolecularMarkerObjects"}, {}, {}, {"MolecularMarkerObjects"}},
      {"MolecularMarkerGroup", {"ObjectStoreObjects", "MolecularMarkerGroup"}, {}, {"ObjectStoreObjects", "MolecularMarkerGroup"},
       {"ObjectStoreObjects", "LibraryDataObjects"}, {}},
      {"MarkerFragmentGroup", {"ObjectStoreObjects", "LibraryDataObjects", "MarkerFragmentGroup"}, {},
       {"ObjectStoreObjects", "LibraryDataObjects", "MarkerFragmentGroup"}, {"ObjectStoreObjects"}, {}},
      {"PrecursorListGroup", {"ObjectStoreObjects", "LibraryDataObjects", "PrecursorListGroup"}, {},
       {"ObjectStoreObjects", "LibraryDataObjects", "PrecursorListGroup"}, {"ObjectStoreObjects"}, {}},
      {"Chromatogram", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredObjectPayloads::writableTypes(c.className, PasteboardKind::drag), c.writtenOnDrag) << c.className;
    EXPECT_EQ(StoredObjectPayloads::writableTypes(c.className, PasteboardKind::general), c.writtenOnGeneral) << c.className;
    EXPECT_EQ(StoredObjectPayloads::providedTypes(c.className, PasteboardKind::drag), c.providedOnDrag) << c.className;
    EXPECT_EQ(StoredObjectPayloads::readableTypes(c.className, PasteboardKind::drag), c.readableOnDrag) << c.className;
    EXPECT_EQ(StoredObjectPayloads::readableTypes(c.className, PasteboardKind::general), c.readableOnGeneral)
        << c.className;
  }
  // The table has no column for what is provided on the general pasteboard, so the marker's entry
  // is checked here. Its single type belongs to general alone, which is why the same question for
  // drag has to give an empty list.
  EXPECT_TRUE(StoredObjectPayloads::providedTypes("MolecularMarker", PasteboardKind::drag).empty());
  EXPECT_EQ(StoredObjectPayloads::providedTypes("MolecularMarker", PasteboardKind::general), Types{"MolecularMarkerObjects"});
}

TEST_F(StoredObjectPayloadsTest, WritersAnswerTheReferenceEmptyDataOrNothingPerType) {
  struct Case {
    std::string_view entity;
    std::string_view type;
    // Three different results of propertyList(): bytes that lead back to the object, a present
    // value of zero length, and no value. The last two must not be merged, because the classes
    // differ in which one they give for a type they do not fill.
    enum { reference, empty, nothing } answer;
  };
  // The answer for an unfilled type depends on the class: "Unknown" gives empty data for Protein
  // but nothing for MolecularMarker, and the class's own type gives empty data for IonGroup but
  // nothing for ProteinGroup. DatabaseSearchJoin answers LibraryDataObjects with a reference
  // although its written types do not list it, and NormIonGroup, which has no row in the type
  // table, answers as IonGroup does.
  const Case cases[] = {
      {"DatabaseSearchResult", "LibraryDataObjects", Case::reference},
      {"DatabaseSearchResult", "DatabaseSearchResult", Case::empty},
      {"DatabaseSearchResult", "Unknown", Case::empty},
      {"DatabaseSearchJoin", "LibraryDataObjects", Case::reference},
      {"DatabaseSearchJoin", "ObjectStoreObjects", Case::reference},
      {"DatabaseSearchJoin", "DatabaseSearchJoin", Case::empty},
      {"ProteinGroup", "ObjectStoreObjects", Case::reference},
      {"ProteinGroup", "ProteinGroup", Case::nothing},
      {"Protein", "ProteinObjects", Case::reference},
      {"Protein", "Unknown", Case::empty},
      {"Peptide", "public.url", Case::reference},
      {"Peptide", "Unknown", Case::empty},
      {"IonGroup", "ObjectStoreObjects", Case::reference},
      {"IonGroup", "IonGroup", Case::empty},
      {"NormIonGroup", "LibraryDataObjects", Case::reference},
      {"MolecularMarker", "MolecularMarkerObjects", Case::reference},
      {"MolecularMarker", "Unknown", Case::nothing},
      {"MolecularMarkerGroup", "MolecularMarkerGroup", Case::empty},
      {"MarkerFragmentGroup", "MarkerFragmentGroup", Case::reference},
      {"MarkerFragmentGroup", "Unknown", Case::nothing},
      {"PrecursorListGroup", "PrecursorListGroup", Case::reference},
      {"Chromatogram", "LibraryDataObjects", Case::nothing},
  };
  // The objects are not saved here, so the reference rows also cover an object that is still
  // pending: its reference has to lead back to it within the same context.
  for (const Case& c : cases) {
    ManagedObject* object = make(c.entity);
    ASSERT_NE(object, nullptr);
    const std::optional<Data> written = StoredObjectPayloads::propertyList(*object, c.type);
    switch (c.answer) {
      case Case::reference:
        ASSERT_TRUE(written.has_value()) << c.entity << " " << c.type;
        // The bytes are judged by what they resolve to, not by their layout. Equal pointers are
        // the right test because the context that resolves the reference is the one that made the
        // object.
        EXPECT_EQ(StoredObjectPasteboard::objectForArchivedReference(*written, context()), object) << c.entity;
        break;
      // An absent optional is unequal to a present empty Data, so this comparison fails if the
      // writer answers nothing.
      case Case::empty: EXPECT_EQ(written, Data{}) << c.entity << " " << c.type; break;
      case Case::nothing: EXPECT_EQ(written, std::nullopt) << c.entity << " " << c.type; break;
    }
  }
  // A provider fills only its types on its pasteboard, always with the reference.
  ManagedObject* result = make("DatabaseSearchResult");
  // The same class and type gave empty data through propertyList() in the table above. The writer
  // only announces this type, and the bytes come from the provider when they are asked for.
  const std::optional<Data> filled = StoredObjectPayloads::providedData(*result, PasteboardKind::drag, "DatabaseSearchResult");
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(StoredObjectPasteboard::objectForArchivedReference(*filled, context()), result);
  EXPECT_EQ(StoredObjectPayloads::providedData(*result, PasteboardKind::general, "DatabaseSearchResult"), std::nullopt);
  // LibraryDataObjects is written directly by this class, so the provider has to leave it alone.
  EXPECT_EQ(StoredObjectPayloads::providedData(*result, PasteboardKind::drag, "LibraryDataObjects"), std::nullopt);
  // ProteinIDJoined has no row of its own in the type table. Its objects are also ProteinID
  // objects, and the provider must accept them as such.
  ManagedObject* joined = make("ProteinIDJoined");
  EXPECT_TRUE(StoredObjectPayloads::providedData(*joined, PasteboardKind::drag, "ProteinIDObjects").has_value())
      << "a joined identification fills the type as identifications do";
}

TEST_F(StoredObjectPayloadsTest, EveryReadTypeGivesBackTheExistingObjectOrItsDocumentedCopy) {
  // The cases come from the codec table itself, so a codec added there is tested here without a
  // new row. The class name doubles as the entity name for make(), which works because each entity
  // makes objects of the class named after it.
  for (const StoredObjectPayloads::Codec& codec : StoredObjectPayloads::codecs()) {
    if (codec.reading == Reading::notRead) continue;
    ManagedObject* source = make(codec.className);
    ASSERT_NE(source, nullptr);
    // Peptide types can carry field values instead of a reference, so all four fields are set and
    // compared after the round trip.
    if (auto* peptide = dynamic_cast<Peptide*>(source)) {
      peptide->setSequence("PEPTIDEK");
      peptide->setChargeState(2);
      // The value is above 1000, where a grouping separator would appear. Written as "1,234.5" it
      // could not be read back as 1234.5.
      peptide->setElutionTime(1234.5);
      peptide->setElutionTimeMeasured(12.75);
    }
    // Saving first separates the source from the copy: the source is stored, so the rollback at
    // the end of the round removes only what the read inserted.
    save();
    const std::optional<Data> bytes = StoredObjectPayloads::propertyList(*source, codec.typeName);
    ASSERT_TRUE(bytes.has_value()) << codec.className << " " << codec.typeName;
    ManagedObject* read = StoredObjectPayloads::read(codec.className, codec.typeName, *bytes, context());
    ASSERT_NE(read, nullptr) << codec.className << " " << codec.typeName;
    EXPECT_EQ(read->entity().managedObjectClassName(), codec.className);
    // These codecs must find the source in the context. The loop goes on without a rollback, since
    // nothing was inserted.
    if (codec.reading == Reading::existingObject) {
      EXPECT_EQ(read, source) << codec.className << " " << codec.typeName << ": the very object, not a copy";
      continue;
    }
    EXPECT_NE(read, source) << codec.className << " " << codec.typeName;
    EXPECT_TRUE(read->isInserted()) << "a new object, not saved";
    if (auto* peptide = dynamic_cast<Peptide*>(read)) {
      EXPECT_EQ(peptide->sequence(), "PEPTIDEK") << codec.typeName;
      EXPECT_EQ(peptide->chargeState(), 2) << codec.typeName;
      EXPECT_EQ(peptide->elutionTime(), 1234.5) << codec.typeName << ": never read back as 0 for grouping";
      EXPECT_EQ(peptide->elutionTimeMeasured(), 12.75) << codec.typeName;
    }
    // Drops the unsaved copy. Otherwise the save() of the next round would store it together with
    // the next source.
    context().rollback();
  }
}

TEST_F(StoredObjectPayloadsTest, ReferencesToDeletedSubclassForeignOrDamagedObjectsReadAsNothing) {
  ManagedObject* ions = make("IonGroup");
  ManagedObject* normIons = make("NormIonGroup");
  ManagedObject* result = make("DatabaseSearchResult");
  ManagedObject* gone = make("ProteinGroup");
  save();
  // The reference has to be taken while the object still exists. After the deletion is saved, the
  // bytes are still well formed but name an object that is gone.
  const Data goneReference = StoredObjectPasteboard::archivedObjectReference(*gone);
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  save();

  // Declared before the container and therefore destroyed after it, so the folder outlives the
  // open store inside it.
  testing::TemporaryFolder folder{"other-store"};
  std::unique_ptr<PersistentContainer> other = testing::openStoredModelContainer(folder.path() / "Other.tessivane");
  ASSERT_NE(other, nullptr);
  // The foreign object has the very entity the IonGroup reader expects and is saved, so its store
  // is the only thing that can make the reference fail.
  ManagedObject* foreign = *other->viewContext().insertNewObjectForEntityForName("IonGroup");
  ASSERT_TRUE(other->viewContext().save().has_value());

  // A good reference to an object the context holds. The cases that pass it with a wrong type
  // therefore fail because of the type, not the bytes.
  const Data reference = StoredObjectPasteboard::archivedObjectReference(*ions);
  struct Case {
    const char* name;
    std::string_view className;
    std::string_view type;
    Data bytes;
  };
  // The cases fail at different depths. Empty, foreign and truncated data do not decode; the
  // number and the URL without a scheme are proper archives with the wrong content; the rest
  // decode to a reference whose object is gone, has another class or lies in another store, or
  // they ask for a type the class does not read. A NormIonGroup is refused for IonGroup although
  // it is a subclass, so the reader has to compare the exact class.
  const Case cases[] = {
      {"a deleted protein group", "ProteinGroup", "ObjectStoreObjects", goneReference},
      {"a subclass of the reading class", "IonGroup", "LibraryDataObjects",
       StoredObjectPasteboard::archivedObjectReference(*normIons)},
      {"another class", "ProteinGroup", "ObjectStoreObjects", StoredObjectPasteboard::archivedObjectReference(*result)},
      {"another store's object", "IonGroup", "LibraryDataObjects", StoredObjectPasteboard::archivedObjectReference(*foreign)},
      {"a type the class does not read", "IonGroup", "IonGroup", reference},
      {"a type the class does not know", "IonGroup", "ProteinObjects", reference},
      {"empty data", "IonGroup", "LibraryDataObjects", Data{}},
      {"foreign bytes", "IonGroup", "LibraryDataObjects", bytesOf("bplist00 not ours")},
      {"truncated", "IonGroup", "LibraryDataObjects", Data(reference.begin(), reference.end() - 3)},
      {"a number where the URL belongs", "IonGroup", "LibraryDataObjects", KeyedArchiver::archivedData(ArchiveValue(42.0))},
      {"a URL without scheme", "IonGroup", "LibraryDataObjects",
       KeyedArchiver::archivedData(ArchiveValue(Url{"IonGroup/p1"}))},
      {"a deleted peptide's reference", "Peptide", "public.url", goneReference},
      {"a marker group where a marker belongs", "MolecularMarker", "MolecularMarkerObjects",
       StoredObjectPasteboard::archivedObjectReference(*make("MolecularMarkerGroup"))},
      {"a precursor list group where marker fragments belong", "MarkerFragmentGroup", "ObjectStoreObjects",
       StoredObjectPasteboard::archivedObjectReference(*make("PrecursorListGroup"))},
  };
  for (const Case& c : cases) {
    // Counted within the loop, after the table has made its own marker group and precursor list
    // group. A reader that inserts an object before it finds the reference bad would still return
    // null, and only the count would show the leftover.
    const std::size_t peptides = countOf("Peptide");
    const std::size_t groups = countOf("MarkerFragmentGroup");
    EXPECT_EQ(StoredObjectPayloads::read(c.className, c.type, c.bytes, context()), nullptr) << c.name;
    EXPECT_EQ(countOf("Peptide"), peptides) << c.name << ": nothing made";
    EXPECT_EQ(countOf("MarkerFragmentGroup"), groups) << c.name << ": nothing made";
  }
}

TEST_F(StoredObjectPayloadsTest, ADroppedMarkerFragmentGroupIsANewGroupWithFragmentsOfItsOwn) {
  auto* group = static_cast<MarkerFragmentGroup*>(make("MarkerFragmentGroup"));
  group->setName("Fragments of \"A\"");
  // Each fragment carries the ID of its group beside its own random ID. A copy must keep the
  // second and change the first.
  group->setMarkerFragments(MarkerFragmentSet{
      std::make_shared<MarkerFragment>(150.0, &context(), Uuid::random(), group->objectID()),
      std::make_shared<MarkerFragment>(250.0, &context(), Uuid::random(), group->objectID())});
  save();
  const Data reference = StoredObjectPasteboard::archivedObjectReference(*group);
  auto* dropped = dynamic_cast<MarkerFragmentGroup*>(
      StoredObjectPayloads::read("MarkerFragmentGroup", "ObjectStoreObjects", reference, context()));
  ASSERT_NE(dropped, nullptr);
  ASSERT_NE(dropped, group);
  EXPECT_EQ(dropped->name(), "Fragments of \"A\"") << "the name unchanged";
  ASSERT_EQ(dropped->fragmentList().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::shared_ptr<MarkerFragment>& copy = dropped->fragmentList()[i];
    // The original is looked up by ID and not by position, so the loop does not depend on both
    // groups listing their fragments in the same order.
    const std::shared_ptr<MarkerFragment> original = group->markerFragmentWith(copy->id());
    ASSERT_NE(original, nullptr) << "the same fragment IDs";
    EXPECT_NE(copy.get(), original.get()) << "never the source's objects";
    EXPECT_EQ(copy->markerFragmentGroupID(), dropped->objectID()) << "stamped with the new group";
    // The stamp was given before save() and must still equal the group's ID afterwards, and making
    // the copy must not have moved it to the new group.
    EXPECT_EQ(original->markerFragmentGroupID(), group->objectID());
  }
  dropped->fragmentList()[0]->setMzValue(999.0);
  // The first fragment in the list is expected to be the one at 150. The copy now has 999, and the
  // source, found through the shared fragment ID, has to keep 150.
  EXPECT_EQ(group->markerFragmentWith(dropped->fragmentList()[0]->id())->mzValue(), 150.0)
      << "an edit of the copy leaves the source alone";
}

TEST(PeptideText, FieldsAreWrittenWithAPointAndReadWithEitherSeparator) {
  // A line has four fields with tabs between them and ends in a carriage return. The decimals
  // follow the value: 12.5 keeps one and 12.75 two, a whole 2.0 still shows one, and a third is
  // cut to five.
  EXPECT_EQ(PeptideText::line(fields("PEPTIDEK", 2, 12.5, 12.75)), "PEPTIDEK\t2\t12.5\t12.75\r");
  EXPECT_EQ(PeptideText::line(fields("PEPTIDEK", 3, 1234.5, 2.0)), "PEPTIDEK\t3\t1234.5\t2.0\r") << "never grouped";
  // Absent fields leave their tabs in place, so later fields keep their position. NaN is written
  // like an absent value, as the last of these lines shows.
  EXPECT_EQ(PeptideText::line(fields(std::nullopt)), "\t\t\t\r");
  EXPECT_EQ(PeptideText::line(fields("K", std::nullopt, std::nan(""), 1.0 / 3.0)), "K\t\t\t0.33333\r");

  struct Case {
    const char* name;
    std::string_view text;
    std::vector<PeptideTextFields> peptides;
  };
  // Junk and blank differ: "x" and "abc" read as 0 and 0.0, while an empty field stays absent.
  // Either separator marks decimals, so "1234,5" is 1234.5. Fields after the fourth are dropped,
  // CRLF ends one line and not two, and empty lines make no peptide.
  const Case cases[] = {
      {"one line", "PEPTIDEK\t2\t12.5\t12.75\r", {fields("PEPTIDEK", 2, 12.5, 12.75)}},
      {"a comma", "PEPTIDEK\t2\t12,5\t1234,5", {fields("PEPTIDEK", 2, 12.5, 1234.5)}},
      {"blanks around fields", "  PEPTIDEK \t 2 \t 12.5 \t\r\n", {fields("PEPTIDEK", 2, 12.5, std::nullopt)}},
      {"only a sequence", "PEPTIDEK", {fields("PEPTIDEK", std::nullopt, std::nullopt, std::nullopt)}},
      {"extra fields", "AK\t1\t2\t3\t4\t5", {fields("AK", 1, 2.0, 3.0)}},
      {"not numbers", "AK\tx\tabc\t", {fields("AK", 0, 0.0, std::nullopt)}},
      {"CR, LF and CRLF", "A\t1\rB\t2\nC\t3\r\nD\t4", {fields("A", 1), fields("B", 2), fields("C", 3), fields("D", 4)}},
      {"empty lines", "\r\n\r\nA\r\n\n", {fields("A")}},
      {"no fields", "", {}},
  };
  for (const Case& c : cases) {
    const std::optional<std::vector<PeptideTextFields>> read = PeptideText::peptidesOf(bytesOf(c.text));
    // Text without any fields is still readable and gives an empty list. No value at all is the
    // answer for text that is not ASCII.
    ASSERT_TRUE(read.has_value()) << c.name;
    EXPECT_EQ(*read, c.peptides) << c.name;
  }
  // The two middle bytes form a valid UTF-8 character. The whole text is refused for it, and the
  // parts that are ASCII are not kept.
  EXPECT_EQ(PeptideText::peptidesOf(Data{'P', 0xC3, 0xA9, '\t', '2'}), std::nullopt) << "not ASCII";
}

TEST_F(StoredObjectPayloadsTest, PastedTextMakesOnePeptideAndNonAsciiTextNone) {
  const std::size_t before = countOf("Peptide");
  // The reader goes further than the parser here: peptidesOf() finds no peptide in an empty text,
  // but a paste still makes one. For a reference type the same empty data reads as null.
  auto* empty = dynamic_cast<Peptide*>(StoredObjectPayloads::read("Peptide", "public.utf8-plain-text", Data{}, context()));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->sequence(), "") << "an empty text gives an empty sequence";
  // Only the first line becomes a peptide. "GK" with charge 3 is dropped without an error.
  auto* first = dynamic_cast<Peptide*>(
      StoredObjectPayloads::read("Peptide", "public.utf8-plain-text", bytesOf("AK\t2\r\nGK\t3\r"), context()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sequence(), "AK");
  EXPECT_EQ(first->chargeState(), 2);
  EXPECT_EQ(StoredObjectPayloads::read("Peptide", "public.utf8-plain-text", Data{'A', 0xFF}, context()), nullptr);
  // The two are the empty peptide and "AK". Neither the second pasted line nor the refused text
  // may add one.
  EXPECT_EQ(countOf("Peptide"), before + 2);
}

}  // namespace
}  // namespace tessivane
