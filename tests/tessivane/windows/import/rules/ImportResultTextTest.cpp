// Tests of the texts of the alert that ends an import of mass data files or of search results.
#include <gtest/gtest.h>

#include "tessivane/windows/import/rules/ImportResultText.h"

namespace tessivane {
namespace {

// Errors come with the warning icon, everything else with the information icon.
TEST(ImportResultText, FirstMatchingCaseDecides) {
  struct Case {
    const char* what;
    std::size_t spectra;
    std::size_t chromatograms;
    std::vector<std::string> errors;
    bool cancelled;
    ImportResultText expected;
  };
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
  for (const Case& c : cases)
    EXPECT_EQ(ImportResultText::forMassDataImport(c.spectra, c.chromatograms, c.errors, c.cancelled), c.expected)
        << c.what;
}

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
    EXPECT_EQ(ImportResultText::forSearchImport(c.searches, c.peptides, c.proteins, c.errors, c.cancelled), c.expected)
        << c.what;
}

TEST(ImportResultText, ErrorListEndsAfterTheSixthLine) {
  const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(ImportResultText::errorList(seven), "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...");
  EXPECT_EQ(ImportResultText::errorList({seven.begin(), seven.begin() + 6}),
            "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...");
  EXPECT_EQ(ImportResultText::errorList({seven.begin(), seven.begin() + 5}), "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r");
}

}  // namespace
}  // namespace tessivane
