// ChromatogramMap_Display - the assistant's rows of the overlays, the copy look of the pane and the
// functions behind its script commands, which read the arguments as the script interface evaluates
// them: "rect" a record {"x", "y", "width", "height"} of m/z and minutes (selections and labels also a
// list of them), "xRange" and "timeRange" records {"location", "length"} ("xRange" also a list for
// chromatograms), "precursorSelection" a precursor's m/z, "info" a label's text and "xPosition" its
// m/z. Incomplete arguments draw the whole map or open nothing; they are never an error of the script.
#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "stored/Chromatogram.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapDisplayNewPanes.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace {

// A finite number of a script record, or none.
std::optional<double> numberField(const Value::Dictionary& record, const char* key) {
  // A missing key, a value without a number and a NaN or infinity all come back as none, so
  // callers have a single case to handle.
  const auto found = record.find(key);
  if (found == record.end()) return std::nullopt;
  const std::optional<double> number = found->second.doubleValue();
  return number && std::isfinite(*number) ? number : std::nullopt;
}

// The records an argument holds: one record, or each record of a list.
std::vector<const Value::Dictionary*> recordsOf(const Value::Dictionary& arguments, const char* key) {
  // The pointers lead into the arguments themselves, so they hold only while the arguments live
  // unchanged. List entries that are no record are dropped: a record, a number and a record give
  // two. A missing key or a value of another type gives an empty vector.
  std::vector<const Value::Dictionary*> records;
  const auto found = arguments.find(key);
  if (found == arguments.end()) return records;
  if (const Value::Dictionary* one = found->second.dictionaryValue()) records.push_back(one);
  if (const Value::Array* many = found->second.arrayValue())
    for (const Value& entry : *many)
      if (const Value::Dictionary* record = entry.dictionaryValue()) records.push_back(record);
  return records;
}

// The type decides and not the length, so an empty list is still a list.
bool holdsList(const Value::Dictionary& arguments, const char* key) {
  const auto found = arguments.find(key);
  return found != arguments.end() && found->second.arrayValue() != nullptr;
}

// All four fields are needed, and it is their presence that is tested: an x of 0 is a valid edge
// and not a missing one.
std::optional<Rect> rectOfRecord(const Value::Dictionary& record) {
  const std::optional<double> x = numberField(record, "x");
  const std::optional<double> y = numberField(record, "y");
  const std::optional<double> width = numberField(record, "width");
  const std::optional<double> height = numberField(record, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

// The location is the start of the range and not its middle: location 400 with length 50 covers
// 400 to 450.
std::optional<Interval> intervalOfRecord(const Value::Dictionary& record) {
  const std::optional<double> location = numberField(record, "location");
  const std::optional<double> length = numberField(record, "length");
  if (!location || !length) return std::nullopt;
  return Interval{*location, *length};
}

// The single range an argument holds (a list holds none here).
std::optional<Interval> singleInterval(const Value::Dictionary& arguments, const char* key) {
  // This test has to come first, because recordsOf flattens lists: a list with one record would
  // otherwise be taken for a single range.
  if (holdsList(arguments, key)) return std::nullopt;
  const std::vector<const Value::Dictionary*> records = recordsOf(arguments, key);
  return records.empty() ? std::nullopt : intervalOfRecord(*records.front());
}

// Incomplete records are left out and the order of the rest is kept. The result can be empty
// although records were given, so callers test the result.
std::vector<Interval> completeIntervals(const std::vector<const Value::Dictionary*>& records) {
  std::vector<Interval> intervals;
  for (const Value::Dictionary* record : records)
    if (std::optional<Interval> interval = intervalOfRecord(*record)) intervals.push_back(*interval);
  return intervals;
}

// The state to return to is read before the widget is hidden. A widget that was hidden already
// stays hidden after an undo, and one destroyed in the meantime is skipped through the QPointer.
void hideUndoably(UndoManager& undo, QObject* owner, QWidget* widget) {
  if (widget == nullptr) return;
  QPointer<QWidget> held(widget);
  // isHidden reads the widget's own hidden flag; isVisible would also be false for a widget whose
  // window is merely not shown, and the undo would then hide it for good.
  undo.registerUndo(owner, [held, wasHidden = widget->isHidden()] {
    if (held != nullptr) held->setHidden(wasHidden);
  });
  widget->setHidden(true);
}

}  // namespace

// ---- The assistant and the copy look

std::vector<AssistantEntry> ChromatogramMap_Display::generateAssistantInfoText() {
  // The rows of the base class come first and the overlay rows follow. The list is set only once
  // it is complete, so what is stored matches what is returned.
  std::vector<AssistantEntry> entries = Map_Display::generateAssistantInfoText();
  // The names of the modifier keys are asked for and not written into the rows, so the text
  // follows ModifierMap.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::vector<AssistantEntry> overlayEntries{
      {"Overlay", "Dragging a chromatogram from a chromatogram group", "Adds an overlay map"},
      {"Overlay", command + "x", "Deletes the topmost overlay"},
      {"Overlay Menu", "Select a menu entry", "Sets the topmost overlay"},
      {"Overlay Staining Slider", "Click shift slider",
       "Sets the ion intensity for the maximum staining level topmost overlay"},
      {"Overlay Staining Slider", option + " Click shift slider",
       "Sets the ion intensity for the minimum staining level of the topmost overlay"},
      {"Overlay Staining Slider Fields", "Fill in an ion intensity in the form 1e6 (= 1 000 000)",
       "Sets the range of the staining slider for the topmost overlay"},
      {"Overlay Transparency Slider", "Click shift slider", "Sets the transparency level of the topmost overlay"},
  };
  entries.insert(entries.end(), overlayEntries.begin(), overlayEntries.end());
  setAssistantInfo(entries);
  return entries;
}

// The base class prepares its part first. After that each change is preceded by an undo action
// holding the old value, so a new change added here needs its own action, registered before the
// value is overwritten.
void ChromatogramMap_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  Map_Display::prepareViewForCopyWithUndo(undo);
  hideUndoably(undo, this, viewOfMapSelection());
  hideUndoably(undo, this, viewOfFrontSelection());
  // Without an info layer only this block is skipped; the labels and the sliders are still
  // prepared.
  if (DrawContainer* info = viewOfMapInfo()) {
    for (const std::shared_ptr<Drawable>& drawable : info->drawElements()) {
      // Drawables that are no DrawPrimitive are passed over and keep their look.
      auto primitive = std::dynamic_pointer_cast<DrawPrimitive>(drawable);
      if (primitive == nullptr) continue;
      // The action shares ownership of the primitive, so it can restore the colour even if the
      // layer has dropped the element by then. The old colour is read in the capture, ahead of the
      // change below.
      undo.registerUndo(
          this, [primitive, background = primitive->backgroundColor()] { primitive->setBackgroundColor(background); });
      primitive->setBackgroundColor(Color::named(NamedColor::textBackgroundColor));
    }
    // One repaint is requested after the loop and covers all the changed elements.
    info->update();
  }
  // The labels lose their background and are drawn opaque.
  for (MapLabel* label : labels().all()) {
    // Labels are held weakly, unlike the primitives: a label deleted before the undo leaves its
    // action with nothing to do.
    QPointer<MapLabel> held(label);
    undo.registerUndo(this, [held, background = label->backgroundColor(), opacity = label->opacityOfLabel()] {
      if (held == nullptr) return;
      held->setBackgroundColor(background);
      held->setOpacityOfLabel(opacity);
    });
    label->setBackgroundColor(Qt::transparent);
    label->setOpacityOfLabel(1.0);
  }
  // The slider and its two fields belong to the map view, so they can be reached only when there
  // is one.
  if (MapView* map = viewOfMap()) {
    hideUndoably(undo, this, map->normalizationSlider());
    hideUndoably(undo, this, map->upperNormalizationField());
    hideUndoably(undo, this, map->lowerNormalizationField());
  }
}

// ---- Script commands

void ChromatogramMap_Display::displayRect(const Value::Dictionary& arguments) {
  // The presence of "rect" decides, not whether it can be used: an incomplete rectangle draws the
  // whole map and "xRange" is not looked at. With x 400, y 10, width 200 and height 5 the map is
  // drawn from 400 to 600 and from 10 to 15.
  if (arguments.contains("rect")) {
    // Of a list of rectangles the first record alone is used; a map shows one region.
    const std::vector<const Value::Dictionary*> records = recordsOf(arguments, "rect");
    const std::optional<Rect> rect = records.empty() ? std::nullopt : rectOfRecord(*records.front());
    if (rect)
      manager_.drawMapFromXToXFromYToY(rect->x, rect->maxX(), rect->y, rect->maxY());
    else
      manager_.drawMap();
    return;
  }
  // A location of 400 with a length of 200 draws 400 to 600 over the full time. A list, an
  // incomplete record or a missing key draws the whole map.
  if (const std::optional<Interval> range = singleInterval(arguments, "xRange"))
    manager_.drawMapFromXToX(range->location, range->end());
  else
    manager_.drawMap();
}

// Each rectangle stands alone: an incomplete one is logged and skipped, and those after it are
// still added. Without any record the loop does not run and nothing is logged.
void ChromatogramMap_Display::addSelection(const Value::Dictionary& arguments) {
  for (const Value::Dictionary* record : recordsOf(arguments, "rect")) {
    const std::optional<Rect> rect = rectOfRecord(*record);
    if (!rect) {
      logInfo(displaysLogCategory,
              "A selection asked by a script was skipped: its rectangle lacks \"x\", \"y\", \"width\" or \"height\".");
      continue;
    }
    selections().addSelectionFromXToXFromYToY(rect->x, rect->maxX(), rect->y, rect->maxY());
  }
}

// The selections must come first, because labelSelectedPeaks is told no region and works from what
// is selected. It is also called when no rectangle could be used, and then works from the
// selections already there.
void ChromatogramMap_Display::addLabel(const Value::Dictionary& arguments) {
  addSelection(arguments);
  labels().labelSelectedPeaks();
}

void ChromatogramMap_Display::removeLabels() { labels().removeAllLabels(); }

void ChromatogramMap_Display::addTextLabel(const Value::Dictionary& arguments) {
  const auto info = arguments.find("info");
  // The pointer leads into the arguments, so the text is not copied here. An empty string counts
  // as text; null stands for a missing key or a value that is no string.
  const std::string* text = info != arguments.end() ? info->second.stringValue() : nullptr;
  const std::optional<double> mz = numberField(arguments, "xPosition");
  if (text == nullptr || !mz) {
    logInfo(displaysLogCategory, "A text label asked by a script was skipped: it lacks \"info\" or \"xPosition\".");
    return;
  }
  labels().addTextLabel(*text, *mz);
}

// Null tells the caller that no pane was opened. A list and a single record take different routes:
// a list opens one view from all its complete windows, even when it holds just one, and gives null
// when none is complete.
ChromSpectrum_Display* ChromatogramMap_Display::displayChromatogramSpectrum(const Value::Dictionary& arguments) {
  if (!arguments.contains("xRange")) return nullptr;
  if (holdsList(arguments, "xRange")) {
    const std::vector<Interval> windows = completeIntervals(recordsOf(arguments, "xRange"));
    return windows.empty() ? nullptr : newPanes().newChromatogramViewWithChromatogramFromMZRanges(windows);
  }
  const std::optional<Interval> range = singleInterval(arguments, "xRange");
  return range ? newPanes().newChromatogramViewWithChromatogramFromTo(range->location, range->end()) : nullptr;
}

// The same key "xRange" is read as a time range here and as an m/z range for chromatograms:
// location 10 with length 2 asks for the spectrum from 10 to 12 minutes. A list gives null.
Spectrum_Display* ChromatogramMap_Display::displaySpectrum(const Value::Dictionary& arguments) {
  const std::optional<Interval> times = singleInterval(arguments, "xRange");
  return times ? newPanes().newSpectrumViewWithSpectrumFromTo(times->location, times->end()) : nullptr;
}

ChromSpectrum_Display* ChromatogramMap_Display::displayFragmentChromatogramSpectrum(
    const Value::Dictionary& arguments) {
  Chromatogram* run = dataObject();
  const std::optional<double> precursorMZ = numberField(arguments, "precursorSelection");
  // The run is tested for null before it is asked anything. An unset parallelFragmentation counts
  // as false, so such a run opens nothing. Past this point the run and the precursor m/z are known
  // to exist, which the lambda below relies on when it dereferences both.
  if (run == nullptr || !run->parallelFragmentation().value_or(false) || !precursorMZ || !arguments.contains("xRange"))
    return nullptr;
  // The middle of the fragment range stands for the range: location 500 with length 10 looks for a
  // precursor covering 505. The captures by reference are fine because the lambda is used only
  // within this call.
  const auto precursorCovering = [&](const Interval& range) {
    return closestPrecursorToCoveringFragment(*run, *precursorMZ, range.location + range.length * 0.5);
  };
  if (holdsList(arguments, "xRange")) {
    const std::vector<Interval> windows = completeIntervals(recordsOf(arguments, "xRange"));
    // One precursor serves all the windows: they are asked in order and the first that finds one
    // decides. For windows 500 to 502 and 600 to 602 the lookup tries 501, then 601 only if the
    // first gave null.
    PrecursorSelection* precursor = nullptr;
    for (const Interval& window : windows)
      if ((precursor = precursorCovering(window)) != nullptr) break;
    if (precursor == nullptr || windows.empty()) return nullptr;
    return newPanes().newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(windows, precursor);
  }
  const std::optional<Interval> range = singleInterval(arguments, "xRange");
  if (!range) return nullptr;
  // The single range goes on with whatever the lookup returns, while the list form above stops
  // when no window has a precursor.
  return newPanes().newChromatogramViewWithFragmentChromatogramFromToForPrecursor(range->location, range->end(),
                                                                       precursorCovering(*range));
}

// The time range has its own key here, "timeRange", and a list of ranges opens nothing. Unlike the
// fragment chromatogram this does not ask for parallel fragmentation.
FragSpectrum_Display* ChromatogramMap_Display::displayFragmentSpectrum(const Value::Dictionary& arguments) {
  Chromatogram* run = dataObject();
  const std::optional<Interval> times = singleInterval(arguments, "timeRange");
  const std::optional<double> precursorMZ = numberField(arguments, "precursorSelection");
  if (run == nullptr || !times || !precursorMZ) return nullptr;
  // The precursor is chosen by its m/z alone, since there is no fragment range that it would have
  // to cover.
  return newPanes().newFragmentSpectrumViewFromToForPrecursor(times->location, times->end(),
                                                   closestPrecursorTo(*run, *precursorMZ));
}

}  // namespace tessivane
