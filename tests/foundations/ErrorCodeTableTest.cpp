// The tables of error codes: the rule that keeps a code of a domain to one failure, and every
// folder's table held to it, alone and together with the others (a domain spans folders).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorCodes.h"
#include "idforge/ErrorCodes.h"
#include "numerics/ErrorCodes.h"
#include "operations/ErrorCodes.h"
#include "rawforge/ErrorCodes.h"
#include "stored/ErrorCodes.h"
#include "tessivane/application/ErrorCodes.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/windows/panels/ErrorCodes.h"
#include "textimport/ErrorCodes.h"
#include "tidekeeper/ErrorCodes.h"

namespace tessivane {
namespace {

constexpr CodeSharing one = CodeSharing::oneFailure;
constexpr CodeSharing several = CodeSharing::severalFailures;

TEST(ErrorCodeTableTest, ACodeStandsForOneFailureUnlessEveryRowOfItIsMarked) {
  struct Case {
    const char* description;
    std::vector<ErrorCodeRow> rows;
    bool consistent;
  };
  const std::vector<Case> cases = {
      {"two codes", {{"D", 1, "a", "", one}, {"D", 2, "b", "", one}}, true},
      {"one code, two failures", {{"D", 1, "a", "", one}, {"D", 1, "b", "", one}}, false},
      {"one code, one row marked", {{"D", 1, "a", "", several}, {"D", 1, "b", "", one}}, false},
      {"one code, both rows marked", {{"D", 1, "a", "", several}, {"D", 1, "b", "", several}}, true},
      {"one code in two domains", {{"D", 1, "a", "", one}, {"E", 1, "b", "", one}}, true},
      {"one failure seen from two tables", {{"D", 1, "a", "", one}, {"D", 1, "a", "", one}}, true},
      {"one name, two codes", {{"D", 1, "a", "", one}, {"D", 2, "a", "", one}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(errorCodesAreConsistent(c.rows), c.consistent) << c.description;
}

TEST(ErrorCodeTableTest, TheTablesOfAllFoldersTogetherKeepTheRule) {
  std::vector<ErrorCodeRow> rows;
  for (std::span<const ErrorCodeRow> table :
       {std::span<const ErrorCodeRow>(FoundationsErrorCodes::rows),
        std::span<const ErrorCodeRow>(NumericsErrorCodes::rows), std::span<const ErrorCodeRow>(StoredErrorCodes::rows),
        std::span<const ErrorCodeRow>(OperationsErrorCodes::rows),
        std::span<const ErrorCodeRow>(ExchangeErrorCodes::rows),
        std::span<const ErrorCodeRow>(TextImportErrorCodes::rows),
        std::span<const ErrorCodeRow>(RawforgeErrorCodes::rows), std::span<const ErrorCodeRow>(IdforgeErrorCodes::rows),
        std::span<const ErrorCodeRow>(TidekeeperErrorCodes::rows),
        std::span<const ErrorCodeRow>(ApplicationErrorCodes::rows),
        std::span<const ErrorCodeRow>(DisplaysErrorCodes::rows),
        std::span<const ErrorCodeRow>(PanelErrorCodes::rows)})
    rows.insert(rows.end(), table.begin(), table.end());
  // Pairs that break the rule, named so that a failure says which rows to mend.
  std::vector<std::string> clashes;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      const ErrorCodeRow pair[] = {rows[i], rows[j]};
      if (!errorCodesAreConsistent(pair))
        clashes.push_back(std::string(rows[i].domain) + " " + std::to_string(rows[i].code) + ": " +
                          std::string(rows[i].name) + " / " + std::string(rows[j].name));
    }
  EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
}

// The application reads the codes of the run imports' failures from the service's replies: the
// rows that name them keep the codes the replies always carried.
TEST(ErrorCodeTableTest, TheRunImportFailuresKeepTheCodesOfTheReplies) {
  EXPECT_EQ(RawforgeErrorCodes::code("massValuesNotAnalyzed"), 10);
  EXPECT_EQ(RawforgeErrorCodes::code("notSavedWhilePreparing"), 11);
  EXPECT_EQ(RawforgeErrorCodes::code("notSavedAfterConsolidation"), 12);
  EXPECT_EQ(RawforgeErrorCodes::code("spectrumFolderNotMade"), 13);
  EXPECT_EQ(RawforgeErrorCodes::code("notSavedWhileImportingSpectra"), 13);
  EXPECT_EQ(RawforgeErrorCodes::code("notSavedAfterMap"), 13);
  EXPECT_EQ(RawforgeErrorCodes::code("massModelNotDetermined"), 14);
  EXPECT_EQ(RawforgeErrorCodes::code("runNotImported"), 15);
}

}  // namespace
}  // namespace tessivane
