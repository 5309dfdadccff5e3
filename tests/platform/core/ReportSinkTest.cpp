/*
 * Tests two report sinks: one that keeps reports in memory while several threads add to it, and
 * one that writes a report to standard error.
 */
#include "platform/core/RecordingReportSink.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(RecordingReportSink, KeepsReportsFromAllThreads) {
  RecordingReportSink sink;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&sink] {
      for (int j = 0; j < 100; ++j) sink.report({ReportStyle::warning, "message", "", Error::io("x")});
    });
  }
  // The reports are read only after every thread has ended, when the count must be 4 * 100 = 400.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(sink.reports().size(), 400u);
  EXPECT_EQ(sink.reports().front().style, ReportStyle::warning);
  sink.clear();
  EXPECT_TRUE(sink.reports().empty());
}

TEST(LogReportSink, WritesOneLineWithTheError) {
  LogReportSink sink;
  ::testing::internal::CaptureStderr();
  // A critical report is labelled "error", and the error's own text ends the line in brackets.
  sink.report({ReportStyle::critical, "The store could not be opened.", "Try again.", Error::io("locked")});
  std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "tessivane[report] error: The store could not be opened. Try again. (locked)\n");
}

}  // namespace
}  // namespace tessivane
