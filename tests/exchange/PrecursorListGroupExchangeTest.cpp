// Precursor list groups with their marker fragment group, precursor lists and correlated precursor
// candidates in both exchange formats: the documents written, round trips into the same and into a
// second store, the chromatogram link, the candidates restored through the list's setter, bad
// input, and the count of candidates that could not be linked to a selection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "ExchangeTestModel.h"
#include "PrecursorExchangeTestSupport.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/CorrelatedPrecursorArchive.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImportOperation.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Writes precursor list groups in both exchange formats and reads them back, into the same store
// and into a second one, to check what survives. A group is built through the base fixture, a
// document is written from it or by hand, a reader rebuilds the group, and dumps or single cells
// are compared. Tests that put object URIs into a document save first. The tab-separated header
// gives each entity its own columns, counted from 0: 3 to 5 for the group, 6 and 7 for the
// fragment group, 8 for a fragment, 9 for a list, 10 to 15 for a candidate.
constexpr std::string_view precursorDocumentHeader =
    "Object\tContainer\tContainer-Object Relationship\tname\tobjectStoreMember\tchromatogram\tname\tobjectStoreMember\t"
    "mzValue\tretentionTime\tcorrelatedFragments\tcurveDistance\tfragmentsIntensity\tprecursorIntensity\tprecursorMZ\t"
    "precursorSelectionURI\r";

class PrecursorListGroupExchangeTest : public testing::PrecursorExchangeTest {
protected:
  // The correlation result of the round trips: five fragments, lists of 0, 1 and 20 candidates.
  PrecursorListGroup& makeCorrelationResult() {
    // No candidate below names 350.125, so a reader that linked every fragment to a candidate
    // would show up in the dump.
    PrecursorListGroup& group = makePrecursorListGroup("Result", {150.5, 250.25, 350.125, 450.0625, 550.5});
    group.setChromatogram(&makeChromatogram("Run"));
    // This list never gets a candidate array. It is the one that later has no archive to check and
    // no correlatedPrecursors element to damage.
    makePrecursorList(group, 10.0);
    PrecursorList& one = makePrecursorList(group, 20.5);
    PrecursorSelection& first = makeSelection(612.5);
    auto single = makeCandidate(group, first, 612.51, 0.25, {150.5, 550.5});
    single->setFragmentsIntensity(1500.0);
    single->setPrecursorIntensity(3e7);
    one.setCorrelatedPrecursors(CorrelatedPrecursorArray{single});
    PrecursorList& many = makePrecursorList(group, 31.25);
    CorrelatedPrecursorArray candidates;
    // At i = 19 the selection lies at 599.5, the candidate at 599.519 and the distance is 0.001.
    // The seven candidates whose i is a multiple of 3 name no fragments, the others name two.
    for (int i = 0; i < 20; ++i) {
      PrecursorSelection& selection = makeSelection(400.0 + i * 10.5);
      auto candidate = makeCandidate(group, selection, 400.0 + i * 10.5 + 0.001 * i, 0.00005 * (i + 1),
                                     i % 3 == 0 ? std::initializer_list<double>{} : std::initializer_list<double>{250.25, 450.0625});
      // Every fourth keeps intensities 0 and so reads back marked for an update.
      if (i % 4 != 0) {
        // At i = 2 the precursor intensity is 1/3, which has no finite decimal form, so the round
        // trips also exercise the number text.
        candidate->setFragmentsIntensity(100.0 * i);
        candidate->setPrecursorIntensity(1.0 / (i + 1));
      }
      candidates.push_back(std::move(candidate));
    }
    many.setCorrelatedPrecursors(std::move(candidates));
    // EXPECT rather than ASSERT, since ASSERT macros need a function that returns void.
    EXPECT_TRUE(context().save().has_value());
    return group;
  }

  // What one ruvTxt read gave. group is null when the importer has no root object or one of
  // another type, so tests check result first. Candidates without a selection are counted from
  // warnings and do not make result an error.
  struct TxtRead {
    Expected<void> result;
    PrecursorListGroup* group = nullptr;
    std::size_t unlinkedCandidates = 0;
  };
  TxtRead readRuvTxtInto(ManagedObjectContext& target, const std::filesystem::path& document) {
    RuvTxtImporter importer(document, target);
    // The document has to be read before the root object and the warnings are asked for. The
    // importer is gone once this method returns, so the group the caller uses must live on in
    // target.
    TxtRead read{importer.readDocument()};
    read.group = dynamic_cast<PrecursorListGroup*>(importer.rootObject());
    read.unlinkedCandidates = importer.warningCount(RuvTxtReadWarning::correlatedPrecursorWithoutSelection);
    return read;
  }
  // The group a ruvXML document makes in the application's store.
  PrecursorListGroup* readRuvXMLIntoApplicationStore(const std::filesystem::path& document) {
    // The importer works in a child of the application's context. The group is then fetched by id
    // from the parent, so the caller gets an object that does not depend on fileContext, which
    // ends with this method.
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&context());
    XMLImporter importer(document, fileContext);
    Expected<void> parsed = importer.parse();
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message());
    // Null stands for each way of failing: a parse error, no root object, a group the parent
    // cannot find, or a root of another type. Only the parse error is reported here, so callers
    // assert that the result is not null.
    if (!parsed || importer.rootObject() == nullptr) return nullptr;
    Expected<ManagedObject*> group = context().existingObjectWithID(importer.rootObject()->objectID());
    return group ? dynamic_cast<PrecursorListGroup*>(*group) : nullptr;
  }
  // A document of one group with a fragment group and one list, with lines put in between.
  std::string handWrittenDocument(std::string_view groupCells, std::string_view listLines) {
    // groupCells starts in column 4, right after the name. One leading tab therefore reaches the
    // chromatogram in column 5, and four reach mzValue in column 8. The fragments at 500.1 and
    // 600.2 stand before listLines, where candidates can be matched to them, and a line of empty
    // cells closes the document.
    return std::string(precursorDocumentHeader) + "PrecursorListGroup\t\t\tHand\t" + std::string(groupCells) +
           "\rMarkerFragmentGroup\tPrecursorListGroup\tmarkerFragmentGroup\t\t\t\tF\r"
           "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t\t\t\t500.1\r"
           "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t\t\t\t600.2\r" +
           std::string(listLines) + "\t\t\t\r";
  }
  // Eight tabs after the relationship lead to column 10. The selection URI then fills column 15,
  // the last of the header, so one more cell would lie beyond it. Both intensities are 0.
  std::string candidateLine(std::string_view fragments, std::string_view selectionURI) {
    return "CorrelatedPrecursor\tPrecursorList\tcorrelatedPrecursors\t\t\t\t\t\t\t\t" + std::string(fragments) +
           "\t0.5\t0\t0\t612.5\t" + std::string(selectionURI) + "\r";
  }
};

TEST_F(PrecursorListGroupExchangeTest, TheRuvTxtDocumentHasTheFragmentGroupBeforeTheListsAndTheirCandidates) {
  PrecursorListGroup& group = makePrecursorListGroup("G", {100.5, 200.25});
  group.setChromatogram(&makeChromatogram("Run"));
  PrecursorSelection& selection = makeSelection(612.5);
  PrecursorList& list = makePrecursorList(group, 12.5);
  list.setCorrelatedPrecursors(CorrelatedPrecursorArray{makeCandidate(group, selection, 612.5, 0.5, {200.25}),
                                                        makeCandidate(group, selection, 613.5, 1e-05, {})});
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  const std::string document = testing::fileText(path("group.ruvTxt"));
  ASSERT_THAT(document, ::testing::StartsWith(precursorDocumentHeader));

  const std::vector<std::vector<std::string>> lines = testing::ruvTxtCells(document);
  using Cells = std::vector<std::string>;
  std::vector<Cells> leading;
  for (std::size_t i = 1; i < lines.size(); ++i) leading.push_back(Cells(lines[i].begin(), lines[i].begin() + 3));
  // The order matters to the reader: it matches a candidate's m/z values with the fragments it has
  // already read, so lists written ahead of the fragments would lose those links.
  EXPECT_THAT(leading, ElementsAre(Cells{"PrecursorListGroup", "", ""},
                                   Cells{"MarkerFragmentGroup", "PrecursorListGroup", "markerFragmentGroup"},
                                   Cells{"MarkerFragment", "MarkerFragmentGroup", "markerFragments"},
                                   Cells{"MarkerFragment", "MarkerFragmentGroup", "markerFragments"},
                                   Cells{"PrecursorList", "PrecursorListGroup", "precursorLists"},
                                   Cells{"CorrelatedPrecursor", "PrecursorList", "correlatedPrecursors"},
                                   Cells{"CorrelatedPrecursor", "PrecursorList", "correlatedPrecursors"}, Cells{"", "", ""}));
  EXPECT_EQ(lines[1][5], group.chromatogram()->objectID().uriRepresentation());
  EXPECT_EQ(lines[5][9], "12.5");
  const std::string uri = selection.objectID().uriRepresentation();
  // Columns 10 to 15 in header order: fragments, distance, the two intensities, the candidate's
  // m/z and the selection's URI. The intensities were never set and are written as 0.
  EXPECT_EQ(Cells(lines[6].begin() + 10, lines[6].end()), (Cells{"200.25", "0.5", "0", "0", "612.5", uri}));
  EXPECT_EQ(Cells(lines[7].begin() + 10, lines[7].end()), (Cells{"", "1e-05", "0", "0", "613.5", uri}));
  // The candidate owns the last columns, so its line must be as wide as the header, even with an
  // empty fragments cell.
  EXPECT_EQ(lines[7].size(), lines[0].size());

  const XMLExportable* exportable = xmlExportable(group);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(group), "G");
  EXPECT_EQ(exportable->kindOfObject(group), "Precursor List Group");
}

TEST_F(PrecursorListGroupExchangeTest, AGroupWithoutFragmentsListsOrChromatogramIsItsLineOrItsElementAlone) {
  // Made directly in the context, because makePrecursorListGroup would give it a name.
  auto* group = *context().insertNewObject<PrecursorListGroup>("PrecursorListGroup");
  ASSERT_TRUE(writeRuvTxtDocument(*group, path("empty.ruvTxt")).has_value());
  const std::vector<std::vector<std::string>> lines = testing::ruvTxtCells(testing::fileText(path("empty.ruvTxt")));
  // The header has columns only for what the document holds: those of the other entities are gone,
  // and so is the chromatogram column.
  EXPECT_THAT(lines[0], ElementsAre("Object", "Container", "Container-Object Relationship", "name", "objectStoreMember"));
  // The header, the group's line and the closing line of empty cells.
  EXPECT_EQ(lines.size(), 3u);
  ASSERT_TRUE(writeRuvXMLDocument(*group, path("empty.ruvXML")).has_value());
  const std::string xml = testing::fileText(path("empty.ruvXML"));
  EXPECT_THAT(xml, Not(HasSubstr("MarkerFragmentGroup")));
  EXPECT_THAT(xml, Not(HasSubstr("precursorLists")));
  // Without a name of its own the group goes by its kind.
  EXPECT_EQ(xmlExportable(*group)->objectName(*group), "Precursor List Group");

  TxtRead read = readRuvTxtInto(secondContext(), path("empty.ruvTxt"));
  ASSERT_TRUE(read.result.has_value()) << read.result.error().message();
  ASSERT_NE(read.group, nullptr);
  EXPECT_EQ(read.group->chromatogram(), nullptr);
  EXPECT_TRUE(read.group->objectStoreMember());
  EXPECT_THAT(read.group->precursorLists(), IsEmpty());
}

TEST_F(PrecursorListGroupExchangeTest, ARoundTripIntoTheSameStoreGivesTheSameGroup) {
  PrecursorListGroup& group = makeCorrelationResult();
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(group, path("group.ruvXML")).has_value());
  const std::string written = testing::canonicalPrecursorListGroupDump(group);

  TxtRead fromTxt = readRuvTxtInto(context(), path("group.ruvTxt"));
  ASSERT_TRUE(fromTxt.result.has_value()) << fromTxt.result.error().message();
  ASSERT_NE(fromTxt.group, nullptr);
  // The import must make a new group. If it answered the original, every comparison below would
  // pass without proving anything.
  ASSERT_NE(fromTxt.group, &group);
  EXPECT_EQ(testing::canonicalPrecursorListGroupDump(*fromTxt.group), written);
  EXPECT_EQ(fromTxt.group->chromatogram(), group.chromatogram()) << "linked again";
  EXPECT_EQ(fromTxt.unlinkedCandidates, 0u);
  EXPECT_TRUE(fromTxt.group->objectStoreMember());
  std::size_t awaitingUpdate = 0;
  // value_or returns the array by value, and the loop keeps that copy alive. Dereferencing the
  // temporary optional in the loop head instead would leave a dangling reference before C++23.
  for (PrecursorList* list : fromTxt.group->precursorLists())
    for (const auto& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
      awaitingUpdate += candidate->requiresIntensitiesUpdate() ? 1 : 0;
  // These are the candidates with i = 0, 4, 8, 12 and 16. The single candidate of the second list
  // has both intensities set and does not count.
  EXPECT_EQ(awaitingUpdate, 5u) << "the candidates written with both intensities 0";

  const std::string xml = testing::fileText(path("group.ruvXML"));
  EXPECT_LT(xml.find("<MarkerFragmentGroup"), xml.find("<precursorLists>"));
  EXPECT_THAT(xml, Not(HasSubstr("chromatogram")));
  PrecursorListGroup* fromXML = readRuvXMLIntoApplicationStore(path("group.ruvXML"));
  ASSERT_NE(fromXML, nullptr);
  EXPECT_EQ(fromXML->chromatogram(), nullptr) << "the link does not travel in ruvXML";
  // The dump names the chromatogram, so the link is put back by hand before the texts can be
  // equal.
  fromXML->setChromatogram(group.chromatogram());
  EXPECT_EQ(testing::canonicalPrecursorListGroupDump(*fromXML), written);
  EXPECT_TRUE(fromXML->objectStoreMember());
  for (PrecursorListGroup* read : {fromTxt.group, fromXML})
    for (PrecursorList* list : read->precursorLists())
      for (const auto& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
        EXPECT_EQ(candidate->precursorListID(), list->objectID()) << "every candidate points at its new list";
}

TEST_F(PrecursorListGroupExchangeTest, InAnotherStoreCandidatesWithoutTheirSelectionAreCountedAndLeftOut) {
  PrecursorListGroup& group = makeCorrelationResult();
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(group, path("group.ruvXML")).has_value());

  TxtRead fromTxt = readRuvTxtInto(secondContext(), path("group.ruvTxt"));
  ASSERT_TRUE(fromTxt.result.has_value()) << fromTxt.result.error().message();
  ASSERT_NE(fromTxt.group, nullptr);
  EXPECT_EQ(fromTxt.group->chromatogram(), nullptr) << "the URI names nothing here";
  // All 0 + 1 + 20 candidates, because none of their selections exists in the second store.
  EXPECT_EQ(fromTxt.unlinkedCandidates, 21u);
  EXPECT_EQ(fromTxt.group->precursorLists().size(), 3u);
  // The candidates are dropped but their three lists stay, so an unlinked candidate costs neither
  // its list nor the group.
  EXPECT_EQ(fromTxt.group->numberOfPrecursors(), 0);
  ASSERT_NE(fromTxt.group->markerFragmentGroup(), nullptr);
  EXPECT_EQ(fromTxt.group->markerFragmentGroup()->fragmentList().size(), 5u);
  ASSERT_TRUE(newObjects("PrecursorListGroup").has_value());  // seen, so that the next read stands alone

  PrecursorListGroup* fromXML = onlyReadObject<PrecursorListGroup>(readRuvXML(path("group.ruvXML"), "PrecursorListGroup"));
  ASSERT_NE(fromXML, nullptr);
  // Here the formats differ: the text reader leaves such candidates out, while the XML reader
  // keeps all 21 and clears their selection id.
  EXPECT_EQ(fromXML->numberOfPrecursors(), 21) << "archived candidates are kept, without a selection";
  for (PrecursorList* list : fromXML->precursorLists())
    for (const auto& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{})) {
      EXPECT_FALSE(candidate->precursorSelectionID().has_value());
      EXPECT_EQ(candidate->precursorListID(), list->objectID());
    }
}

TEST_F(PrecursorListGroupExchangeTest, ArchivedCandidatesAreStoredAgainForTheirNewList) {
  PrecursorListGroup& group = makeCorrelationResult();
  ASSERT_TRUE(writeRuvXMLDocument(group, path("group.ruvXML")).has_value());
  PrecursorListGroup* read = readRuvXMLIntoApplicationStore(path("group.ruvXML"));
  ASSERT_NE(read, nullptr);
  for (PrecursorList* list : read->precursorLists()) {
    // Looks at the stored bytes rather than at correlatedPrecursors(), since candidates put right
    // only in memory would still be archived with the id of their old list.
    std::optional<ArchivedBytes> archive = list->correlatedPrecursorsArchive();
    if (!archive) continue;
    // The scope must stay alive during the unarchiving call, which is given the bytes alone and no
    // coordinator.
    ArchivedObjectURIScope scope(context().persistentStoreCoordinator());
    Expected<CorrelatedPrecursorArray> stored = unarchivedCorrelatedPrecursors(archive->bytes);
    ASSERT_TRUE(stored.has_value());
    for (const auto& candidate : *stored) EXPECT_EQ(candidate->precursorListID(), list->objectID());
  }

  // Bytes that are no archive of candidates leave the lists without any.
  std::string xml = testing::fileText(path("group.ruvXML"));
  constexpr std::string_view startTag = "<correlatedPrecursors>";
  std::size_t replaced = 0;
  // Each replacement lies behind at, so at stays valid while the text changes length, and
  // searching from at + 1 finds the next start tag.
  for (std::size_t at = xml.find(startTag); at != std::string::npos; at = xml.find(startTag, at + 1), ++replaced) {
    const std::size_t start = at + startTag.size();
    xml.replace(start, xml.find("</correlatedPrecursors>", start) - start, "AAAA");
  }
  // One element each for the lists of 1 and 20 candidates. Without this check the test could pass
  // on a document it never damaged.
  ASSERT_EQ(replaced, 2u);
  PrecursorListGroup* damaged = readRuvXMLIntoApplicationStore(writeDocument(xml, "damaged.ruvXML"));
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->precursorLists().size(), 3u);
  // An unreadable archive does not fail the import: all three lists arrive, only without
  // candidates.
  EXPECT_EQ(damaged->numberOfPrecursors(), 0);
}

TEST_F(PrecursorListGroupExchangeTest, CandidateLinesAreMatchedToTheFragmentsReadBeforeThem) {
  PrecursorSelection& selection = makeSelection(612.5);
  ASSERT_TRUE(context().save().has_value());
  const std::string uri = selection.objectID().uriRepresentation();
  const std::string listLine = "PrecursorList\tPrecursorListGroup\tprecursorLists\t\t\t\t\t\t\t12.5\r";
  // Of the first candidate's five entries, the empty one and abc are skipped, 599.2 is 1.0 away
  // from the nearest fragment and finds none, and 600.2005 is close enough to 600.2 at 0.0005. The
  // second candidate's 1e-05 is a valid number near no fragment.
  TxtRead read = readRuvTxtInto(
      context(), writeDocument(handWrittenDocument("", listLine + candidateLine("500.1,,abc,599.2,600.2005", uri) +
                                                        candidateLine("1e-05", uri))));
  ASSERT_TRUE(read.result.has_value()) << read.result.error().message();
  ASSERT_EQ(read.group->precursorLists().size(), 1u);
  PrecursorList& list = *read.group->precursorLists().front();
  const CorrelatedPrecursorArray candidates = list.correlatedPrecursors().value_or(CorrelatedPrecursorArray{});
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_THAT(testing::correlatedFragmentMZValues(*candidates[0], list), ElementsAre(500.1, 600.2));
  // A candidate that matches no fragment is kept, with an empty set.
  EXPECT_THAT(testing::correlatedFragmentMZValues(*candidates[1], list), IsEmpty());
  EXPECT_TRUE(candidates[0]->requiresIntensitiesUpdate()) << "both intensities 0";

  // Fragment lines after the lists: the candidates were matched before the fragments existed.
  const std::string lateFragments =
      std::string(precursorDocumentHeader) + "PrecursorListGroup\t\t\tLate\r" + listLine + candidateLine("500.1", uri) +
      "MarkerFragmentGroup\tPrecursorListGroup\tmarkerFragmentGroup\t\t\t\tF\r"
      "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t\t\t\t500.1\r\t\t\t\r";
  TxtRead late = readRuvTxtInto(context(), writeDocument(lateFragments, "late.ruvTxt"));
  ASSERT_TRUE(late.result.has_value()) << late.result.error().message();
  ASSERT_NE(late.group->markerFragmentGroup(), nullptr);
  PrecursorList& lateList = *late.group->precursorLists().front();
  ASSERT_EQ(lateList.numberOfCorrelatedPrecursors(), 1);
  // Asks for the ids themselves, because correlatedFragmentMZValues would also be empty for ids
  // that resolve to nothing.
  EXPECT_THAT(lateList.correlatedPrecursors()->front()->correlatedFragmentIDs(), IsEmpty());
}

TEST_F(PrecursorListGroupExchangeTest, ListsLinkToTheGroupOnTopOfTheStack) {
  const std::string listLine = "PrecursorList\tPrecursorListGroup\tprecursorLists\t\t\t\t\t\t\t12.5\r";
  // The second list line follows another list, so the reader has to step back to the group to find
  // its container.
  TxtRead twoLists = readRuvTxtInto(secondContext(), writeDocument(handWrittenDocument("", listLine + listLine)));
  ASSERT_TRUE(twoLists.result.has_value()) << twoLists.result.error().message();
  EXPECT_EQ(twoLists.group->precursorLists().size(), 2u);

  // The container cell is empty although the relationship is named. That is no error: the list is
  // made but linked to nothing.
  const std::string unlinked = "PrecursorList\t\tprecursorLists\t\t\t\t\t\t\t13.5\r";
  TxtRead emptyContainer = readRuvTxtInto(secondContext(), writeDocument(handWrittenDocument("", unlinked), "u.ruvTxt"));
  ASSERT_TRUE(emptyContainer.result.has_value()) << emptyContainer.result.error().message();
  EXPECT_THAT(emptyContainer.group->precursorLists(), IsEmpty());
  Expected<ObjectList> lists = newObjects("PrecursorList");
  ASSERT_TRUE(lists.has_value());
  // Two lists come from the first document and one from the second, as nothing asked for new lists
  // in between.
  EXPECT_EQ(lists->size(), 3u) << "the unlinked list is read all the same";
}

TEST_F(PrecursorListGroupExchangeTest, BadLinesAreRefusedWithTheirErrors) {
  // One refused document: code is the expected code of the underlying error, and named is the
  // entity its message must mention.
  struct Case {
    const char* what;
    std::string document;
    std::int64_t code;
    const char* named;
  };
  const std::string listLine = "PrecursorList\tPrecursorListGroup\tprecursorLists\t\t\t\t\t\t\t12.5\r";
  // A selection from elsewhere would only raise a warning, so it cannot be the reason for a
  // refusal here.
  const std::string selection = "x-tessivane://elsewhere/PrecursorSelection/p1";
  // A value in a column of another entity is an unknown attribute: the candidate's 3 falls in
  // column 9, the group's 500 in column 8 and the list's x in column 5. The extra cell goes in
  // before the final line end and lands in column 16, one past the header, which is malformed. A
  // candidate without an open list is an unknown entity.
  const Case cases[] = {
      {"a candidate value under the list's column",
       handWrittenDocument("", listLine + "CorrelatedPrecursor\tPrecursorList\tcorrelatedPrecursors\t\t\t\t\t\t\t3\r"),
       ruvtxt::unknownAttributeCode, "CorrelatedPrecursor"},
      {"a candidate value beyond the header",
       handWrittenDocument("", listLine + candidateLine("", selection).insert(
                                              candidateLine("", selection).size() - 1, "\textra")),
       ruvtxt::malformedCode, "CorrelatedPrecursor"},
      {"a candidate line after no list", handWrittenDocument("", candidateLine("", selection)),
       ruvtxt::unknownEntityCode, "CorrelatedPrecursor"},
      {"a group value under the fragments' column", handWrittenDocument("\t\t\t\t500", ""),
       ruvtxt::unknownAttributeCode, "PrecursorListGroup"},
      {"a list value under the group's chromatogram column",
       handWrittenDocument("", "PrecursorList\tPrecursorListGroup\tprecursorLists\t\t\tx\r"),
       ruvtxt::unknownAttributeCode, "PrecursorList"},
  };
  int index = 0;
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    TxtRead read = readRuvTxtInto(secondContext(), writeDocument(testCase.document, fmt::format("bad{}.ruvTxt", ++index)));
    ASSERT_FALSE(read.result.has_value());
    // The importer wraps the reason in an error of its own, so code and message are checked on the
    // inner one.
    const Error* reason = RuvTxtImporterError::underlyingError(read.result.error());
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->code(), testCase.code) << reason->message();
    EXPECT_THAT(reason->message(), HasSubstr(testCase.named));
  }
}

TEST_F(PrecursorListGroupExchangeTest, AChromatogramCellThatNamesNoChromatogramHereLinksNothing) {
  Chromatogram& run = makeChromatogram("Run");
  PrecursorSelection& selection = makeSelection(612.5);
  ASSERT_TRUE(context().save().has_value());
  // In turn: text that is no URL, the URI of an existing object of another entity, a URI that
  // names another store, and the run itself. The last one shows that the column is really read, so
  // the three nulls mean something.
  const std::string cells[] = {"not a URL", selection.objectID().uriRepresentation(),
                               "tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p1",
                               run.objectID().uriRepresentation()};
  for (const std::string& cell : cells) {
    SCOPED_TRACE(cell);
    TxtRead read = readRuvTxtInto(context(), writeDocument(handWrittenDocument("\t" + cell, ""), "c.ruvTxt"));
    ASSERT_TRUE(read.result.has_value()) << read.result.error().message();
    // The expected case is told by the element's address, so the loop must go on taking cells by
    // reference. With a copy, no address would equal that of cells[3].
    EXPECT_EQ(read.group->chromatogram(), &cell == &cells[3] ? &run : nullptr);
  }
}

TEST_F(PrecursorListGroupExchangeTest, TheImportReportsCandidatesItCouldNotLinkOnceTheFileIsSaved) {
  PrecursorListGroup& group = makeCorrelationResult();
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  // The same document as another library wrote it: every selection URI names that library.
  std::string document = testing::fileText(path("group.ruvTxt"));
  const std::string store = context().persistentStoreCoordinator()->storeIdentifier().string();
  // The search resumes at the replaced place, so it ends because the new text is not the store's
  // identifier. The chromatogram's URI changes along with those of the selections.
  for (std::size_t at = document.find(store); at != std::string::npos; at = document.find(store, at))
    document.replace(at, store.size(), "00000000-0000-0000-0000-000000000000");
  auto operation = std::make_shared<RuvTxtImportOperation>(
      services(), std::vector<std::filesystem::path>{writeDocument(document, "Other Library.ruvTxt")}, nullptr);
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  // Waits by serving the main queue instead of blocking this thread, so work that the import posts
  // there can run.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5)));

  EXPECT_THAT(operation->importedObjectNames(), ElementsAre("Result")) << "the file counts as imported";
  const std::vector<Error> errors = operation->errors();
  // One error for the whole file, with the number of candidates in its message, not one error for
  // each of the 21.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code(), RuvTxtImportOperation::candidatesNotLinkedCode);
  // The library's name in the message is the file name without its extension.
  EXPECT_THAT(errors[0].message(), HasSubstr("\"Other Library\" 21 correlated precursor candidates"));
  // Looking the group up through the application's context shows that the import reached that
  // store despite the reported error.
  Expected<ManagedObject*> imported = context().existingObjectWithID(operation->importedObjectIDs().front());
  ASSERT_TRUE(imported.has_value());
  EXPECT_EQ(dynamic_cast<PrecursorListGroup*>(*imported)->precursorLists().size(), 3u) << "saved before the report";
}

}  // namespace
}  // namespace tessivane
