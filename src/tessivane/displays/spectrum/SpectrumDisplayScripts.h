// SpectrumDisplayScripts - the script commands of a spectrum pane, their arguments as the script
// interface evaluates them: "xRange" a record {"location", "length"} or a list of them; "info" and
// "xPosition" for a text label. Owned by its pane; main thread only.
#pragma once

#include <string>

#include "platform/core/Value.h"

namespace tessivane {

class SpectrumDisplayLabels;
class SpectrumDisplaySelections;
class Spectrum_DisplayManager;

class SpectrumDisplayScripts {
public:
  SpectrumDisplayScripts(Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections, SpectrumDisplayLabels& labels);

  // The URI of the shown spectrum; empty without one.
  std::string dataObject() const;
  // Shows location to location + length, or the whole spectrum when a field is missing.
  void displayRange(const Value::Dictionary& arguments);
  // Adds a selection for each record with both fields; the others are skipped (logged).
  void addSelection(const Value::Dictionary& arguments);
  void removeSelections();
  // The selections replaced by those of the records, then a label at the peak of each.
  void addLabel(const Value::Dictionary& arguments);
  // A label of "info" at "xPosition"; skipped (logged) when either is missing.
  void addTextLabel(const Value::Dictionary& arguments);
  void removeLabels();

private:
  Spectrum_DisplayManager& manager_;
  SpectrumDisplaySelections& selections_;
  SpectrumDisplayLabels& labels_;
};

}  // namespace tessivane
