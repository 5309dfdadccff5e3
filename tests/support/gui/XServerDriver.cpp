/*
 * Runs openbox, xprop and xdotool as child processes and reads their exit codes and printed text,
 * so that a test can find and work another program's windows. Waits poll with QTest::qWaitFor
 * until xServerStepLimitMs, while each single command is bounded by commandLimitMs. A typical path
 * goes from a title to a window id, from the id to its frame, from the frame to a picture, and
 * from the picture to bands of text rows whose positions give points to click or drag.
 */
#include "support/gui/XServerDriver.h"

#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>

namespace tessivane::testing {
namespace {

// Bounds one child process, not a whole wait: a poll within xServerStepLimitMs may run many
// commands. A QProcess that goes out of scope while still running kills its child.
constexpr int commandLimitMs = 30'000;

QString numberText(int value) { return QString::number(value); }

// The window that the _NET_SUPPORTING_WM_CHECK property of the window xprop is pointed at (-root, or
// -id and a window) names; none while the property is missing or the window does not exist.
std::optional<QString> supportingCheckWindow(const QStringList& window) {
  QProcess process;
  process.start(QStringLiteral("xprop"), window + QStringList{QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  if (!process.waitForFinished(commandLimitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  // "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x400001"
  const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  // The id follows "# ", so the sample line gives "0x400001". Output without that mark, as when
  // the property is not set, gives none.
  const qsizetype mark = output.indexOf(QStringLiteral("# "));
  if (mark < 0) return std::nullopt;
  return output.mid(mark + 2).trimmed();
}

// A window manager manages the screen once the root window names its check window and that window
// names itself; a name left behind by a window manager that ended points at a window that is gone.
bool windowManagerManagesScreen() {
  const std::optional<QString> named = supportingCheckWindow({QStringLiteral("-root")});
  if (!named) return false;
  const std::optional<QString> itself = supportingCheckWindow({QStringLiteral("-id"), *named});
  return itself && *itself == *named;
}

}  // namespace

bool startWindowManager(QProcess& windowManager) {
  windowManager.start(QStringLiteral("openbox"), {});
  if (!windowManager.waitForStarted(commandLimitMs)) return false;
  // The process state is tested as well as the screen, so a window manager that was already there
  // does not count as success when openbox has ended.
  return QTest::qWaitFor(
      [&] { return windowManager.state() == QProcess::Running && windowManagerManagesScreen(); }, xServerStepLimitMs);
}

// Blocks until the command ends. A command that succeeds without printing gives an empty string,
// not none, so callers that only need success test has_value().
std::optional<QString> xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(commandLimitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString waitForWindow(const QString& pattern) {
  QStringList found;
  const bool appeared = QTest::qWaitFor(
      [&] {
        const std::optional<QString> listed =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        // A failed search and one without matches both leave the list empty, so polling goes on;
        // found holds the ids of the latest poll, one per line.
        found = listed ? listed->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        return !found.isEmpty();
      },
      xServerStepLimitMs);
  return appeared ? found.last() : QString();
}

QRect geometryOf(const QString& window) {
  const std::optional<QString> shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  // Starts as an empty rectangle at 0,0. The move calls keep the size and the set calls keep the
  // corner, so the lines may come in any order: X=10 and WIDTH=200 give columns 10 to 209.
  QRect frame;
  if (!shell) return frame;
  for (const QString& line : shell->split(QLatin1Char('\n'))) {
    const QString value = line.section(QLatin1Char('='), 1);
    if (line.startsWith(QLatin1String("X="))) frame.moveLeft(value.toInt());
    if (line.startsWith(QLatin1String("Y="))) frame.moveTop(value.toInt());
    if (line.startsWith(QLatin1String("WIDTH="))) frame.setWidth(value.toInt());
    if (line.startsWith(QLatin1String("HEIGHT="))) frame.setHeight(value.toInt());
  }
  return frame;
}

QImage screenPart(const QRect& frame) {
  // Grabs the whole screen, then cuts frame out, so pixel 0,0 of the result is frame's top left
  // and positions found in it need that corner added before a click. An empty frame makes
  // QImage::copy return the whole picture.
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(frame).convertToFormat(QImage::Format_RGB32);
}

std::vector<std::pair<int, int>> textBands(const QImage& image, int left, int right, int top) {
  std::vector<std::pair<int, int>> bands;
  for (int y = std::max(top, 0); y < image.height(); ++y) {
    bool dark = false;
    // Column right is excluded, and the scan of a row stops at its first dark pixel. Rows in a
    // band are inclusive: dark rows 4, 5, 6 and 9 give the bands (4, 6) and (9, 9).
    for (int x = std::max(left, 0); x < std::min(image.width(), right) && !dark; ++x) dark = qGray(image.pixel(x, y)) < 110;
    if (!dark) continue;
    if (!bands.empty() && bands.back().second >= y - 1)
      bands.back().second = y;
    else
      bands.emplace_back(y, y);
  }
  return bands;
}

std::vector<std::pair<int, int>> evenlySpacedBands(const std::vector<std::pair<int, int>>& bands, std::size_t count, int spacing) {
  const auto evenAfter = [&](std::size_t index) {
    return std::abs(middleOf(bands[index]) - middleOf(bands[index - 1]) - spacing) <= 2;
  };
  // Each pass grows a run from first while neighbours keep the spacing. With count 2, spacing 20
  // and middles 10, 50, 70 and 91, the run from 10 ends at once, the next holds 50, 70 and 91, and
  // the bands at 70 and 91 are returned.
  for (std::size_t first = 0; first < bands.size();) {
    std::size_t end = first + 1;
    while (end < bands.size() && evenAfter(end)) ++end;
    if (end - first >= count)
      return {bands.begin() + static_cast<std::ptrdiff_t>(end - count), bands.begin() + static_cast<std::ptrdiff_t>(end)};
    first = end;
  }
  return {};
}

bool clickAt(const QPoint& at) {
  return xdotool({QStringLiteral("mousemove"), numberText(at.x()), numberText(at.y()), QStringLiteral("click"), QStringLiteral("1")})
      .has_value();
}

bool dragWithPointer(const QPoint& from, const QPoint& to) {
  QStringList drag{QStringLiteral("mousemove"), numberText(from.x()), numberText(from.y()), QStringLiteral("mousedown"),
                   QStringLiteral("1")};
  constexpr int steps = 10;
  for (int step = 1; step <= steps; ++step) {
    // The offset is multiplied before it is divided, so the moves spread over the whole way and
    // step 10 lands exactly on to.
    const QPoint at = from + (to - from) * step / steps;
    drag << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << numberText(at.x()) << numberText(at.y());
  }
  // The whole drag is one xdotool command, so the button stays down between moves; the pointer
  // rests at the target for 0.3 seconds before the release.
  drag << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
  return xdotool(drag).has_value();
}

}  // namespace tessivane::testing
