// ScreenSuites - the suites that run only on a real X server, left out elsewhere.
#include "support/ScreenSuites.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane::testing {
namespace {

// Collects suite names as ScreenSuites objects are constructed, then turns them into exclusions in
// gtest's filter. The list is a function-local static, so it exists at first use, whatever order
// the static objects of different sources are constructed in.
std::vector<std::string>& registeredSuites() {
  static std::vector<std::string> suites;
  return suites;
}

bool onRealXServer() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && std::string_view(platform) == "xcb";
}

}  // namespace

ScreenSuites::ScreenSuites(std::string_view suites) {
  while (!suites.empty()) {
    const std::size_t end = suites.find(':');
    const std::string_view suite = suites.substr(0, end);
    if (!suite.empty()) registeredSuites().emplace_back(suite);
    // Without the npos case, end + 1 would wrap to 0 and the loop would never end.
    suites = end == std::string_view::npos ? std::string_view() : suites.substr(end + 1);
  }
}

void leaveOutScreenSuitesOffTheXServer() {
  const std::vector<std::string>& suites = registeredSuites();
  if (suites.empty() || onRealXServer()) return;
  std::string filter = GTEST_FLAG_GET(filter);
  // Only the first '-' in a filter starts the exclusions: "*" becomes "*-A.*:B.*", while "*-X.*"
  // becomes "*-X.*:A.*:B.*".
  filter += filter.find('-') == std::string::npos ? "-" : ":";
  std::string names;
  for (const std::string& suite : suites) {
    filter += (suite == "*" ? suite : suite + ".*") + ":";
    names += (names.empty() ? "" : ", ") + (suite == "*" ? std::string("every suite") : suite);
  }
  // Drops the ':' after the last suite.
  filter.pop_back();
  GTEST_FLAG_SET(filter, filter);
  std::printf("Left out, as they run only on a real X server (ctest -L xvfb runs them under xvfb-run): %s\n",
              names.c_str());
}

}  // namespace tessivane::testing
