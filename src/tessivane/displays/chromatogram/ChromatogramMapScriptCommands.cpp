/*
 * Turns the argument dictionaries of script commands into calls on a map pane: its manager draws
 * regions, its selections and labels are changed, and new panes are opened from ranges. Small
 * readers first reduce the arguments to complete rectangles and intervals, so the commands deal
 * only with a value or none. Commands that open a pane return null when the arguments do not
 * suffice. ChromatogramMap_Display has members of the same names with readers of their own, so a
 * change of the argument rules here does not reach those.
 */
#include "tessivane/displays/chromatogram/ChromatogramMapScriptCommands.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapDisplayNewPanes.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/common/rules/ScriptRecords.h"

namespace tessivane {

namespace {

// Tells a list from a single record by type, so a list without entries still answers true.
bool holdsList(const Value::Dictionary& arguments, const char* key) {
  const auto found = arguments.find(key);
  return found != arguments.end() && found->second.arrayValue() != nullptr;
}

// A rectangle exists only with all four fields; a field of 0 is present and counts. Callers get
// the far edges from maxX and maxY, so width and height are sizes and not end points.
std::optional<Rect> rectOfRecord(const Value::Dictionary& record) {
  const std::optional<double> x = finiteNumberField(record, "x");
  const std::optional<double> y = finiteNumberField(record, "y");
  const std::optional<double> width = finiteNumberField(record, "width");
  const std::optional<double> height = finiteNumberField(record, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

// Both fields are required; a location without a length is no range and is not taken as a point.
std::optional<Interval> intervalOfRecord(const Value::Dictionary& record) {
  const std::optional<double> location = finiteNumberField(record, "location");
  const std::optional<double> length = finiteNumberField(record, "length");
  if (!location || !length) return std::nullopt;
  return Interval{*location, *length};
}

// The single range an argument holds (a list holds none here).
std::optional<Interval> singleInterval(const Value::Dictionary& arguments, const char* key) {
  // Lists are turned away before the records are read, because the first record of a list would
  // otherwise pass for the single range.
  if (holdsList(arguments, key)) return std::nullopt;
  const std::vector<const Value::Dictionary*> records = scriptRecordsOf(arguments, key);
  return records.empty() ? std::nullopt : intervalOfRecord(*records.front());
}

// Drops the records that lack a field and keeps the order of the others; three records of which
// one is incomplete give two intervals.
std::vector<Interval> completeIntervals(const std::vector<const Value::Dictionary*>& records) {
  std::vector<Interval> intervals;
  for (const Value::Dictionary* record : records)
    if (std::optional<Interval> interval = intervalOfRecord(*record)) intervals.push_back(*interval);
  return intervals;
}

}  // namespace

// The pane and its manager are used by every command, so both have to outlive this object.
ChromatogramMapScriptCommands::ChromatogramMapScriptCommands(ChromatogramMap_Display& pane,
                                                             ChromatogramMap_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void ChromatogramMapScriptCommands::displayRect(const Value::Dictionary& arguments) {
  // Once "rect" is present "xRange" is ignored, even if the rectangle turns out incomplete and the
  // whole map is drawn. Of several rectangles the first is drawn: x 300 with width 100 and y 20
  // with height 4 shows 300 to 400 and 20 to 24.
  if (arguments.contains("rect")) {
    const std::vector<const Value::Dictionary*> records = scriptRecordsOf(arguments, "rect");
    const std::optional<Rect> rect = records.empty() ? std::nullopt : rectOfRecord(*records.front());
    if (rect)
      manager_.drawMapFromXToXFromYToY(rect->x, rect->maxX(), rect->y, rect->maxY());
    else
      manager_.drawMap();
    return;
  }
  // A range limits the m/z axis alone: location 300 with length 100 draws 300 to 400. A missing,
  // incomplete or listed range falls back to the whole map.
  if (const std::optional<Interval> range = singleInterval(arguments, "xRange"))
    manager_.drawMapFromXToX(range->location, range->end());
  else
    manager_.drawMap();
}

// New selections are added to those already there; nothing is cleared first. An incomplete
// rectangle costs a log line and does not stop the rest.
void ChromatogramMapScriptCommands::addSelection(const Value::Dictionary& arguments) {
  for (const Value::Dictionary* record : scriptRecordsOf(arguments, "rect")) {
    const std::optional<Rect> rect = rectOfRecord(*record);
    if (!rect) {
      logInfo(displaysLogCategory,
              "A selection asked by a script was skipped: its rectangle lacks \"x\", \"y\", \"width\" or \"height\".");
      continue;
    }
    pane_.selections().addSelectionFromXToXFromYToY(rect->x, rect->maxX(), rect->y, rect->maxY());
  }
}

// The order matters: the labelling takes no arguments and reads the pane's selections, so they
// must be in place. Selections made earlier are therefore within its reach too.
void ChromatogramMapScriptCommands::addLabel(const Value::Dictionary& arguments) {
  addSelection(arguments);
  pane_.labels().labelSelectedPeaks();
}

void ChromatogramMapScriptCommands::removeSelections() { pane_.selections().removeAllSelections(); }

void ChromatogramMapScriptCommands::removeLabels() { pane_.labels().removeAllLabels(); }

// Both fields are checked before anything is drawn, so a label is either added with text and
// position or not at all. The position is read straight from the arguments and not from a nested
// record.
void ChromatogramMapScriptCommands::addTextLabel(const Value::Dictionary& arguments) {
  const auto info = arguments.find("info");
  const std::string* text = info != arguments.end() ? info->second.stringValue() : nullptr;
  const std::optional<double> mz = finiteNumberField(arguments, "xPosition");
  if (text == nullptr || !mz) {
    logInfo(displaysLogCategory, "A text label asked by a script was skipped: it lacks \"info\" or \"xPosition\".");
    return;
  }
  pane_.labels().addTextLabel(*text, *mz);
}

// A list leads to one view built from all its complete windows, a single record to a view from
// start to end. The two are kept apart because singleInterval refuses lists.
ChromSpectrum_Display* ChromatogramMapScriptCommands::displayChromatogramSpectrum(const Value::Dictionary& arguments) {
  if (!arguments.contains("xRange")) return nullptr;
  if (holdsList(arguments, "xRange")) {
    const std::vector<Interval> windows = completeIntervals(scriptRecordsOf(arguments, "xRange"));
    return windows.empty() ? nullptr : pane_.newPanes().newChromatogramViewWithChromatogramFromMZRanges(windows);
  }
  const std::optional<Interval> range = singleInterval(arguments, "xRange");
  return range ? pane_.newPanes().newChromatogramViewWithChromatogramFromTo(range->location, range->end()) : nullptr;
}

// The range under "xRange" is a span of time here: location 30 with length 1 gives the spectrum
// from 30 to 31 minutes.
Spectrum_Display* ChromatogramMapScriptCommands::displaySpectrum(const Value::Dictionary& arguments) {
  const std::optional<Interval> times = singleInterval(arguments, "xRange");
  return times ? pane_.newPanes().newSpectrumViewWithSpectrumFromTo(times->location, times->end()) : nullptr;
}

ChromSpectrum_Display* ChromatogramMapScriptCommands::displayFragmentChromatogramSpectrum(
    const Value::Dictionary& arguments) {
  Chromatogram* run = pane_.dataObject();
  const std::optional<double> precursorMZ = finiteNumberField(arguments, "precursorSelection");
  // These tests guard the lambda below, which dereferences the run and the precursor m/z. A run
  // that does not state whether it was fragmented in parallel is treated as one that was not.
  if (run == nullptr || !run->parallelFragmentation().value_or(false) || !precursorMZ || !arguments.contains("xRange"))
    return nullptr;
  // The lookup is given one fragment m/z, the middle of the range: location 200 with length 4 asks
  // for 202.
  const auto precursorCovering = [&](const Interval& range) {
    return closestPrecursorToCoveringFragment(*run, *precursorMZ, range.location + range.length * 0.5);
  };
  if (holdsList(arguments, "xRange")) {
    const std::vector<Interval> windows = completeIntervals(scriptRecordsOf(arguments, "xRange"));
    // The loop ends at the first window with a precursor, and that one is used for all of them;
    // the order of the script's list thus decides. Null after the loop also covers an empty list.
    PrecursorSelection* precursor = nullptr;
    for (const Interval& window : windows)
      if ((precursor = precursorCovering(window)) != nullptr) break;
    if (precursor == nullptr || windows.empty()) return nullptr;
    return pane_.newPanes().newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(windows, precursor);
  }
  const std::optional<Interval> range = singleInterval(arguments, "xRange");
  if (!range) return nullptr;
  // The result of the lookup is handed on as it is, without the null test that the list form
  // makes.
  return pane_.newPanes().newChromatogramViewWithFragmentChromatogramFromToForPrecursor(range->location, range->end(),
                                                                       precursorCovering(*range));
}

// Needs the run, a single "timeRange" and a precursor m/z; when one is missing no pane is opened.
// The stored precursor closest to the given m/z is used, so the script's number need not match it
// exactly.
FragSpectrum_Display* ChromatogramMapScriptCommands::displayFragmentSpectrum(const Value::Dictionary& arguments) {
  Chromatogram* run = pane_.dataObject();
  const std::optional<Interval> times = singleInterval(arguments, "timeRange");
  const std::optional<double> precursorMZ = finiteNumberField(arguments, "precursorSelection");
  if (run == nullptr || !times || !precursorMZ) return nullptr;
  return pane_.newPanes().newFragmentSpectrumViewFromToForPrecursor(times->location, times->end(),
                                                   closestPrecursorTo(*run, *precursorMZ));
}

}  // namespace tessivane
