// Tests of the text the MaxQuant import window shows for a selected result folder.
#include <gtest/gtest.h>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/text/AttributedText.h"
#include "tessivane/windows/import/rules/FolderAnalysisReport.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

TEST(FolderAnalysisReport, ShowsTheServicesReportOfTheFolder) {
  // The report is built in two runs, plain and bold, and stored in its Value form under
  // errorInfos, the way text() reads it back.
  AttributedText report("2 errors occurred.\n1. one\n2. two\n\n");
  TextAttributes bold;
  bold.bold = true;
  report.append("The file will not be imported.", bold);
  const Value::Dictionary folder{{std::string(Keys::typeOfData), Keys::maxQuant},
                                 {std::string(Keys::errorInfos), report.toValue()},
                                 // A key the service never writes is not read.
                                 {"errors", Value::Array{Value("ignored")}}};
  // Only the characters are returned: the two runs are joined in order and the bold attribute is
  // dropped. The extra "errors" entry adds nothing.
  EXPECT_EQ(FolderAnalysisReport::text(folder), "2 errors occurred.\n1. one\n2. two\n\nThe file will not be imported.");

  struct Case {
    const char* what;
    Value::Dictionary row;
  };
  // A missing key, a value of the wrong kind and an empty array all lead to the same noReport
  // text, so the window has something to show in each case.
  const Case withoutReport[] = {
      {"no report", {{std::string(Keys::typeOfData), Keys::maxQuant}}},
      {"an unreadable report", {{std::string(Keys::errorInfos), Value(42)}}},
      {"an empty report", {{std::string(Keys::errorInfos), Value::Array{}}}},
  };
  for (const Case& c : withoutReport)
    EXPECT_EQ(FolderAnalysisReport::text(c.row), FolderAnalysisReport::noReport) << c.what;
}

}  // namespace
}  // namespace tessivane
