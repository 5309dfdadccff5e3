// ScreenSuites - the suites of a test executable that run only on a real X server: those of the
// sources a folder names for tessivane_xvfb_test alone, and every suite of an executable built for
// the X server only. A source that CMake writes beside the executable registers them before main.
// Started anywhere but on the X server of an xvfb entry (QT_QPA_PLATFORM=xcb), the executable
// leaves them out and says so, so that it passes when run directly; CTest runs their cases under
// xvfb-run (label xvfb).
#pragma once

#include <string_view>

namespace tessivane::testing {

// Registers suites: names separated by ':', or "*" for every suite of the executable.
struct ScreenSuites {
  explicit ScreenSuites(std::string_view suites);
};

// Unless the tests run on a real X server, adds the registered suites to the suites gtest's filter
// leaves out and prints which they are and where they run. Call after gtest read its flags.
void leaveOutScreenSuitesOffTheXServer();

}  // namespace tessivane::testing
