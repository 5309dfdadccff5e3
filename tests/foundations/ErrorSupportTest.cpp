// The error texts (carriage-return lines, at most six reasons) and alert texts (line feeds, at
// most four reasons), and presentation through a report sink.
#include "foundations/ErrorSupport.h"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "foundations/ErrorDomains.h"
#include "platform/core/RecordingReportSink.h"

namespace tessivane {
namespace {

// Builds errors with known messages and checks the texts made from them: one error wrapping
// another, numbered lists, alerts, and reports handed to a sink. The helper answers errors of one
// domain whose codes and messages both count from 1 (e1, e2, ...), so an expected text can be read
// off the count of its case. The case tables compare whole strings, which pins separators and
// trailing characters as well as wording. The last test swaps the report sink of the whole process
// and has to take it out again before it ends.
std::vector<Error> errors(int count) {
  std::vector<Error> made;
  for (int i = 1; i <= count; ++i) made.emplace_back("Numerical_Recipes_Error", i, fmt::format("e{}", i));
  return made;
}

TEST(ErrorSupport, MakesErrorsFromAMessageAndAnUnderlyingError) {
  Error plain = customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), 95, "No model.");
  EXPECT_EQ(plain, Error("Tessivane_Error", 95, "No model."));

  struct Case {
    const char* underlying;
    const char* message;
    const char* text;
  };
  // Both texts are joined by "\rReason: ". When either is empty the other stands alone, without
  // the label and without a stray carriage return.
  const Case cases[] = {
      {"disk full", "Could not save.", "Could not save.\rReason: disk full"},
      {"disk full", "", "disk full"},
      {"", "Could not save.", "Could not save."},
  };
  for (const Case& c : cases) {
    Error made = customErrorWithDomainCodeErrorMessage(Error::io(c.underlying), std::string(rawforgeErrorDomain), 27, c.message);
    EXPECT_EQ(made.message(), c.text) << c.underlying << " / " << c.message;
    EXPECT_EQ(made.domain(), "XPC_rawforge_Error");
    EXPECT_TRUE(made.underlyingErrors().empty()) << "the underlying error survives only as text";
  }
}

TEST(ErrorSupport, SumsUpAtMostSixReasons) {
  struct Case {
    int count;
    const char* message;
    const char* text;
  };
  // One error follows the message as "Reason: e1"; from two on they become a numbered list under
  // "Reasons:", each line closed by a carriage return. An empty message drops its line, so the
  // text starts at "Reasons:". Six and seven errors give the same text, because the dots come with
  // the sixth line and not with the first error left out.
  const Case cases[] = {
      {1, "Clean-up failed.", "Clean-up failed.\rReason: e1"},
      {2, "", "Reasons:\r1 : e1\r2 : e2\r"},
      {6, "M", "M\rReasons:\r1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r6 : e6\r..."},
      {7, "M", "M\rReasons:\r1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r6 : e6\r..."},
  };
  for (const Case& c : cases) {
    // The helper's codes run from 1 to 7, so finding 152 in the summary shows that the code comes
    // from this argument, while the domain comes from the errors.
    std::optional<Error> summary = customErrorFromErrorsCodeErrorMessage(errors(c.count), 152, c.message);
    ASSERT_TRUE(summary) << c.count;
    EXPECT_EQ(summary->message(), c.text) << c.count;
    EXPECT_EQ(summary->domain(), "Numerical_Recipes_Error") << "the domain of the first error";
    EXPECT_EQ(summary->code(), 152);
  }
  // Without errors there is no summary at all, even though a message was passed.
  EXPECT_EQ(customErrorFromErrorsCodeErrorMessage({}, 152, "M"), std::nullopt);
}

// The line limit is the caller's: "..." follows the line of the limit even when no error is left.
TEST(ErrorSupport, NumbersErrorLinesUpToTheirLimit) {
  struct Case {
    int count;
    std::size_t limit;
    const char* list;
  };
  // The dots depend on the line of the limit being written: 3 errors with limit 4 end without
  // them, while 5 errors end with them at limit 4 (e5 left out) and at limit 5 (none left out).
  // Limit 0 gives the dots alone.
  const Case cases[] = {
      {0, 6, ""},
      {1, 6, "1 : e1\r"},
      {5, 6, "1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r"},
      {6, 6, "1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r6 : e6\r..."},
      {7, 6, "1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r6 : e6\r..."},
      {3, 4, "1 : e1\r2 : e2\r3 : e3\r"},
      {5, 4, "1 : e1\r2 : e2\r3 : e3\r4 : e4\r..."},
      {5, 5, "1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r..."},
      {2, 0, "..."},
  };
  for (const Case& c : cases) {
    const std::vector<Error> listed = errors(c.count);
    std::vector<std::string> texts;
    // The same messages go in once as errors and once as plain texts, so both overloads must
    // number, cut and end the list alike.
    for (const Error& error : listed) texts.push_back(error.message());
    EXPECT_EQ(numberedErrorList(listed, c.limit), c.list) << c.count << " errors, limit " << c.limit;
    EXPECT_EQ(numberedErrorList(texts, c.limit), c.list) << c.count << " texts, limit " << c.limit;
  }
}

TEST(ErrorSupport, AlertsListAtMostFourReasons) {
  struct Case {
    int count;
    std::optional<std::string> activity;
    const char* messageText;
    const char* informativeText;
  };
  // The dots follow another rule here than in numberedErrorList: four errors fill the list without
  // them, and only a fifth, which is left out, brings them.
  const Case cases[] = {
      {1, "while quantifying ions", "An error ocurred  while quantifying ions.", "Error: e1"},
      {1, "", "An error occurred.", "Error: e1"},
      {2, std::nullopt, "Several error occurred.", "Errors:\n\t1. e1 \n\t2. e2 \n"},
      {4, "adding chromatograms to a group", "Several errors ocurred adding chromatograms to a group.",
       "Errors:\n\t1. e1 \n\t2. e2 \n\t3. e3 \n\t4. e4 \n"},
      {5, std::nullopt, "Several error occurred.", "Errors:\n\t1. e1 \n\t2. e2 \n\t3. e3 \n\t4. e4 \n..."},
  };
  for (const Case& c : cases) {
    std::optional<Report> alert = alertForWithActivityMessage(errors(c.count), c.activity);
    ASSERT_TRUE(alert) << c.count;
    EXPECT_EQ(alert->style, ReportStyle::warning) << "an alert of errors";
    EXPECT_EQ(alert->messageText, c.messageText) << c.count;
    EXPECT_EQ(alert->informativeText, c.informativeText) << c.count;
  }
  EXPECT_EQ(alertForWithActivityMessage({}, "x"), std::nullopt);
}

TEST(ErrorSupport, PresentsThroughTheReportSink) {
  RecordingReportSink sink;
  Error error("Tessivane_Error", 106, "The folder could not be removed.");
  // No message and an empty message are different inputs: the first gets the default title, the
  // second is shown as it is.
  presentErrorWithMessage(error, std::nullopt, sink);
  presentErrorWithMessage(error, "", sink);
  presentAlert("Application store successfully checked.", "3 orphaned objects deleted.", ReportStyle::informational, sink);
  std::vector<Report> reports = sink.reports();
  // Stops the test here on a wrong count, since the lines below index the reports.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].style, ReportStyle::critical);
  EXPECT_EQ(reports[0].messageText, "An Error Occurred.");
  EXPECT_EQ(reports[0].informativeText, "The folder could not be removed.");
  EXPECT_EQ(reports[0].error, error);
  EXPECT_EQ(reports[1].messageText, "") << "an empty message stays empty";
  EXPECT_EQ(reports[2].informativeText, "3 orphaned objects deleted.");

  // The test keeps its own share of the sink, so the reports can still be read after the process
  // has let go of it.
  auto installed = std::make_shared<RecordingReportSink>();
  setProcessReportSink(installed);
  presentErrorWithMessage(error, "Deletion failed.");
  // The sink is process-wide; left installed, it would go on collecting the reports of later tests
  // in the same process.
  setProcessReportSink(nullptr);
  ASSERT_EQ(installed->reports().size(), 1u);
  EXPECT_EQ(installed->reports()[0].messageText, "Deletion failed.");
}

}  // namespace
}  // namespace tessivane
