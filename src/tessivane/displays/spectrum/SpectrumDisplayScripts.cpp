/*
 * Turns the argument dictionaries of script commands into calls on the pane's manager, selections
 * and labels. Range records come through scriptRecordsOf and numbers through finiteNumberField,
 * where an empty optional stands for a field that cannot be used. The caller gets no word of a
 * failure: a range to show falls back to the whole spectrum, and a selection or text label is
 * logged and passed over.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayScripts.h"

#include <optional>
#include <vector>

#include "platform/core/Log.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/ScriptRecords.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

SpectrumDisplayScripts::SpectrumDisplayScripts(Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections,
                                               SpectrumDisplayLabels& labels)
    : manager_(manager), selections_(selections), labels_(labels) {}

std::string SpectrumDisplayScripts::dataObject() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? uriOfObject(*shown) : std::string();
}

// Only the first record counts; further ones are ignored. A location of 400 with a length of 50
// draws 400 to 450.
void SpectrumDisplayScripts::displayRange(const Value::Dictionary& arguments) {
  const std::vector<const Value::Dictionary*> records = scriptRecordsOf(arguments, "xRange");
  const Value::Dictionary* record = records.empty() ? nullptr : records.front();
  const std::optional<double> location = record != nullptr ? finiteNumberField(*record, "location") : std::nullopt;
  const std::optional<double> length = record != nullptr ? finiteNumberField(*record, "length") : std::nullopt;
  // This tests whether the fields are present, not their values, so a location of 0 is still a
  // given location.
  if (location && length)
    manager_.drawSpectrumFromXToX(*location, *location + *length);
  else
    manager_.drawSpectrum();
}

void SpectrumDisplayScripts::addSelection(const Value::Dictionary& arguments) {
  for (const Value::Dictionary* record : scriptRecordsOf(arguments, "xRange")) {
    const std::optional<double> location = finiteNumberField(*record, "location");
    const std::optional<double> length = finiteNumberField(*record, "length");
    if (!location || !length) {
      logInfo(displaysLogCategory, "A selection asked by a script was skipped: its range lacks \"location\" or \"length\".");
      continue;
    }
    // Each new band goes to the front of the layer, so the last record of a list ends up as the
    // first selection.
    selections_.addSelectionFromXToX(*location, *location + *length);
  }
}

// labelSelectedPeaks takes no range and works from the selections, so the old ones must go first
// or their peaks would be labelled again.
void SpectrumDisplayScripts::addLabel(const Value::Dictionary& arguments) {
  selections_.removeAllSelections();
  addSelection(arguments);
  labels_.labelSelectedPeaks();
}

void SpectrumDisplayScripts::addTextLabel(const Value::Dictionary& arguments) {
  const auto info = arguments.find("info");
  // An "info" that is not a string gives nullptr here and is treated like a missing one.
  const std::string* text = info != arguments.end() ? info->second.stringValue() : nullptr;
  const std::optional<double> x = finiteNumberField(arguments, "xPosition");
  if (text == nullptr || !x) {
    logInfo(displaysLogCategory, "A text label asked by a script was skipped: it lacks \"info\" or \"xPosition\".");
    return;
  }
  labels_.addTextLabel(*text, *x);
}

void SpectrumDisplayScripts::removeLabels() { labels_.removeAllLabels(); }

void SpectrumDisplayScripts::removeSelections() { selections_.removeAllSelections(); }

}  // namespace tessivane
