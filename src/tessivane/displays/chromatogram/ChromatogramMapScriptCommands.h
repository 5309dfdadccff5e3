// ChromatogramMapScriptCommands - the functions behind a run map pane's script commands, which read
// the arguments as the script interface evaluates them: "rect" a record {"x", "y", "width",
// "height"} of m/z and minutes (selections and labels also a list of them), "xRange" and
// "timeRange" records {"location", "length"} ("xRange" also a list for chromatograms),
// "precursorSelection" a precursor's m/z, "info" a label's text and "xPosition" its m/z. Incomplete
// arguments draw the whole map or open nothing; they are never an error of the script. Owned by its
// pane; main thread only.
#pragma once

#include "platform/core/Value.h"

namespace tessivane {

class ChromSpectrum_Display;
class ChromatogramMap_Display;
class ChromatogramMap_DisplayManager;
class FragSpectrum_Display;
class Spectrum_Display;

class ChromatogramMapScriptCommands {
public:
  ChromatogramMapScriptCommands(ChromatogramMap_Display& pane, ChromatogramMap_DisplayManager& manager);

  // "rect" {"x", "y", "width", "height"} (the whole map when incomplete); without it "xRange"
  // {"location", "length"} over the whole time range; else the whole map.
  void displayRect(const Value::Dictionary& arguments);
  // A selection for each complete record of "rect" (one or a list); the others are skipped.
  void addSelection(const Value::Dictionary& arguments);
  void removeSelections();
  // The selections of "rect", then a label on the selected peaks.
  void addLabel(const Value::Dictionary& arguments);
  // A text label of "info" at the m/z "xPosition"; nothing without both.
  void addTextLabel(const Value::Dictionary& arguments);
  void removeLabels();
  // The new pane, or nullptr when the arguments name no complete range: "xRange" one m/z range or
  // a list of them.
  ChromSpectrum_Display* displayChromatogramSpectrum(const Value::Dictionary& arguments);
  // "xRange" read as a time range.
  Spectrum_Display* displaySpectrum(const Value::Dictionary& arguments);
  // Runs with parallel fragmentation only: "xRange" (one or a list) with the precursor nearest to
  // "precursorSelection" that covers a range's middle (for a list, the first complete range's that
  // has one).
  ChromSpectrum_Display* displayFragmentChromatogramSpectrum(const Value::Dictionary& arguments);
  // "timeRange" with the precursor nearest to "precursorSelection".
  FragSpectrum_Display* displayFragmentSpectrum(const Value::Dictionary& arguments);

private:
  ChromatogramMap_Display& pane_;
  ChromatogramMap_DisplayManager& manager_;
};

}  // namespace tessivane
