// Tests of the texts of the alert that ends an import of mass data files or of search results.
#include <gtest/gtest.h>

#include "foundations/ErrorDomains.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/ImportRemarks.h"
#include "platform/ipc/ErrorValue.h"
#include "tessivane/windows/import/rules/ImportResultText.h"

namespace tessivane {
namespace {

// Errors come with the warning icon, everything else with the information icon.
TEST(ImportResultText, FirstMatchingCaseDecides) {
  // Each case gives the counts, errors and cancel flag of one import, with the text they must
  // produce. An expected value that names no style keeps the default of ImportResultText, so only
  // the error cases spell out the warning style.
  struct Case {
    const char* what;
    std::size_t spectra;
    std::size_t chromatograms;
    std::vector<std::string> errors;
    bool cancelled;
    ImportResultText expected;
  };
  // Errors decide first, then cancellation, then the counts. A cancelled import drops its counts:
  // 5 spectra and 1 chromatogram leave the second text empty. A count of one is written as a word,
  // capitalised only at the start of the sentence, and a part whose count is zero is left out
  // together with its "and".
  const Case cases[] = {
      {"one chromatogram and 250 spectra", 250, 1, {}, false,
       {"Mass data files successfully imported.", "One chromatogram and 250 spectra created."}},
      {"two chromatograms and one spectrum", 1, 2, {}, false,
       {"Mass data files successfully imported.", "2 chromatograms and one spectrum created."}},
      {"only one spectrum", 1, 0, {}, false, {"Mass data files successfully imported.", "One spectrum created."}},
      {"only chromatograms", 0, 3, {}, false, {"Mass data files successfully imported.", "3 chromatograms created."}},
      {"nothing", 0, 0, {}, false, {"No mass data files imported.", ""}},
      {"cancelled", 5, 1, {}, true, {"The import was canceled.", ""}},
      {"one error beats cancellation", 5, 1, {"the file \"a.txt\" is empty"}, true,
       {"An error occurred while importing mass data files.", "Reason: the file \"a.txt\" is empty", ReportStyle::warning}},
      {"two errors", 0, 0, {"first", "second"}, false,
       {"Multiple errors occurred while importing mass data files.", "1 : first\r2 : second\r", ReportStyle::warning}},
  };
  // The cases run in one test, so the failure message must carry the description of the case;
  // EXPECT lets the remaining cases run after a failure.
  for (const Case& c : cases)
    EXPECT_EQ(ImportResultText::forMassDataImport(c.spectra, c.chromatograms,
                                                  {.errorDescriptions = c.errors, .cancelled = c.cancelled}),
              c.expected)
        << c.what;
}

// Unlike a mass data import, a cancelled search import still tells its counts when searches were
// created before the stop: the case with 2 searches, 40 peptides and 9 proteins keeps its
// sentence, while the cancelled case without results has an empty one.
TEST(ImportResultText, SearchImportFirstMatchingCaseDecides) {
  struct Case {
    const char* what;
    std::size_t searches;
    std::size_t peptides;
    std::size_t proteins;
    std::vector<std::string> errors;
    bool cancelled;
    ImportResultText expected;
  };
  // The title for one error speaks of "database search results", the title for several only of
  // "search results"; both are compared literally. The seven errors also show that the list inside
  // the alert is shortened: six numbered lines, then dots in place of the seventh.
  const Case cases[] = {
      {"one search", 1, 120, 30, {}, false,
       {"Database search files successfully imported.", "One search with 120 peptides for 30 proteins created."}},
      {"three searches", 3, 7, 2, {}, false,
       {"Database search files successfully imported.", "3 searches with 7 peptides for 2 proteins created."}},
      {"nothing", 0, 0, 0, {}, false, {"No database search files imported.", ""}},
      {"cancelled before any result", 0, 0, 0, {}, true, {"The import was canceled.", ""}},
      {"cancelled after two results", 2, 40, 9, {}, true,
       {"The import was canceled.", "2 searches with 40 peptides for 9 proteins created."}},
      {"one error beats cancellation", 1, 5, 1, {"the file is empty"}, true,
       {"An error occurred while importing database search results.", "Reason: the file is empty",
        ReportStyle::warning}},
      {"seven errors", 0, 0, 0, {"a", "b", "c", "d", "e", "f", "g"}, false,
       {"Multiple errors occurred while importing search results.", "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...",
        ReportStyle::warning}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImportResultText::forSearchImport(c.searches, c.peptides, c.proteins,
                                                {.errorDescriptions = c.errors, .cancelled = c.cancelled}),
              c.expected)
        << c.what;
}

// Remarks of the services' replies (a run too short for its separation to be characterised,
// search results left without identifications) are the notes of an import that succeeded; an
// import of search results that holds no identification is no success.
TEST(ImportResultText, RemarksAreNotesOfASuccessAndEmptySearchResultsNoSuccess) {
  // The four entries cover the four ways an entry can be sorted: a remark by its code, a
  // cancellation by its code, an error with another code, and a value that is no error at all. The
  // first three share one domain, so the code alone tells them apart.
  const Value::Array errors{
      errorToValue(Error(std::string(rawforgeErrorDomain), ImportRemarks::separationNotCharacterizedCode,
                         "The separation of \"run\" could not be characterized.")),
      errorToValue(Error(std::string(rawforgeErrorDomain), IdforgeProtocol::cancelledAfterResultsErrorCode, "stop")),
      errorToValue(Error(std::string(rawforgeErrorDomain), 13, "not saved")), Value("unreadable")};
  const ImportResultText::Reply reply = ImportResultText::replyOf(Value(errors), false);
  EXPECT_EQ(reply.remarkDescriptions, std::vector<std::string>{"The separation of \"run\" could not be characterized."});
  // The unreadable entry is not dropped: it becomes a fixed sentence, so the user still learns
  // that something failed. The order of the entries is kept.
  EXPECT_EQ(reply.errorDescriptions,
            (std::vector<std::string>{"not saved", "The import service reported an unreadable error."}));
  // The second argument of replyOf was false, so the flag comes from the entry with the
  // cancelledAfterResults code. Its text "stop" is in neither list above, which keeps a
  // cancellation from being shown as an error.
  EXPECT_TRUE(reply.cancelled);

  // One note and two notes are told apart because the title changes between "a note" and "notes",
  // and because a single note stands behind its label while several become a numbered list.
  const ImportResultText::Reply oneNote{.remarkDescriptions = {"too short"}};
  const ImportResultText::Reply twoNotes{.remarkDescriptions = {"a", "b"}};
  // The counts come first and the note follows after a carriage return. The style is left at its
  // default, as a remark does not turn a success into a warning.
  EXPECT_EQ(ImportResultText::forMassDataImport(375, 1, oneNote),
            (ImportResultText{"Mass data files imported with a note.",
                              "One chromatogram and 375 spectra created.\rNote: too short"}));
  EXPECT_EQ(ImportResultText::forMassDataImport(0, 2, twoNotes),
            (ImportResultText{"Mass data files imported with notes.", "2 chromatograms created.\rNotes:\r1 : a\r2 : b\r"}));
  // An error decides the title, the style and the first line, and the count of one chromatogram
  // disappears. The note is still appended, so a remark is not lost when the import also failed.
  EXPECT_EQ(ImportResultText::forMassDataImport(0, 1, {.errorDescriptions = {"failed"}, .remarkDescriptions = {"short"}}),
            (ImportResultText{"An error occurred while importing mass data files.", "Reason: failed\rNote: short",
                              ReportStyle::warning}));
  EXPECT_EQ(ImportResultText::forSearchImport(13, 2, 2, oneNote),
            (ImportResultText{"Database search files imported with a note.",
                              "13 searches with 2 peptides for 2 proteins created.\rNote: too short"}));
  // No error is passed, yet the style is a warning: two searches without peptides and proteins get
  // their own title. The counts stay in the text, so the user sees that the searches themselves
  // were created.
  EXPECT_EQ(ImportResultText::forSearchImport(2, 0, 0, {}),
            (ImportResultText{"The imported search results hold no identifications.",
                              "2 searches with 0 peptides for 0 proteins created.", ReportStyle::warning}));
}

// The list numbers its entries from 1 and ends each line with a carriage return. The dots depend
// on the sixth line being reached, not on entries being left out.
TEST(ImportResultText, ErrorListEndsAfterTheSixthLine) {
  const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(ImportResultText::errorList(seven), "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...");
  // Six entries give the same text as seven, dots included; five entries end after their last
  // carriage return without dots. The iterator pairs pass the first six and the first five entries
  // of the list.
  EXPECT_EQ(ImportResultText::errorList({seven.begin(), seven.begin() + 6}),
            "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...");
  EXPECT_EQ(ImportResultText::errorList({seven.begin(), seven.begin() + 5}), "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r");
}

}  // namespace
}  // namespace tessivane
