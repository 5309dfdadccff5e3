// GuiTestSupport - what widget tests share: the fixed font of the test application, the deadline of
// their waits, and screenshots kept in the build tree for people to look at.
#pragma once

#include <filesystem>
#include <string_view>

#include <QtGui/QFont>

class QImage;

namespace tessivane::testing {

inline constexpr int testFontPixelSize = 12;
// How long a widget test waits for what must happen: a deadline for failing, under slow sanitizer
// runs, never a timing expectation.
inline constexpr int guiWaitLimitMs = 120'000;

// DejaVu Sans at testFontPixelSize: the application font of every widget test.
QFont testFont();

// Writes image as <name>.png into the screenshots folder of the build tree (TESSIVANE_SCREENSHOTS)
// and answers its path; fails the calling test when it cannot.
std::filesystem::path saveScreenshot(const QImage& image, std::string_view name);

}  // namespace tessivane::testing
