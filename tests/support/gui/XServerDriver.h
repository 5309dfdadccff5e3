// XServerDriver - what tests that start a program on a real X server use to work its windows as a
// user would: xdotool commands, windows found by title, their frames, the screen's pixels, bands of
// text rows, and a drag with the real pointer. Main thread of the test.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <optional>
#include <utility>
#include <vector>

class QProcess;

namespace tessivane::testing {

inline constexpr int xServerStepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs

// Starts the window manager (openbox) in windowManager and waits until it manages the screen, so
// that the windows shown next are framed: false when it did not start or took the screen over
// within the limit.
bool startWindowManager(QProcess& windowManager);
// Runs xdotool with arguments; its output, or none when it failed.
std::optional<QString> xdotool(const QStringList& arguments);
// The last visible window whose title matches pattern, once there is one; empty after the limit.
QString waitForWindow(const QString& pattern);
// The window's place and size on the screen; empty when xdotool cannot tell.
QRect geometryOf(const QString& window);
// The screen's pixels inside frame.
QImage screenPart(const QRect& frame);
// The bands of rows with dark (text) pixels between x = left and right of image, top to bottom,
// from y = top on.
std::vector<std::pair<int, int>> textBands(const QImage& image, int left, int right, int top = 0);
inline int middleOf(const std::pair<int, int>& band) { return (band.first + band.second) / 2; }
// The last count bands of the first run of at least count bands whose middles stand spacing (within
// 2) apart: the last rows of a list of rows as high as spacing; empty when there is no such run.
std::vector<std::pair<int, int>> evenlySpacedBands(const std::vector<std::pair<int, int>>& bands, std::size_t count, int spacing);
// A click of the left button at a point of the screen.
bool clickAt(const QPoint& at);
// Presses the left button at from, moves the pointer to to in steps and releases it there.
bool dragWithPointer(const QPoint& from, const QPoint& to);

}  // namespace tessivane::testing
