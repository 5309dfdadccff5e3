// Tests of SIGTERM turned into a call on the main thread by the event loop.
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/TerminationSignalNotifier.h"

namespace tessivane {
namespace {

TEST(TerminationSignalNotifier, SigtermCallsTheHandlerOnTheMainThreadOnce) {
  int calls = 0;
  std::thread::id caller;
  TerminationSignalNotifier notifier([&] {
    ++calls;
    caller = std::this_thread::get_id();
  });
  std::thread sender([] { ::kill(::getpid(), SIGTERM); });
  sender.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, testing::guiWaitLimitMs));
  QCoreApplication::processEvents();  // a second call would already be pending
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(caller, std::this_thread::get_id());
}

}  // namespace
}  // namespace tessivane
