// SpectrumDisplaySelections - the selections of a spectrum pane: bands over m/z ranges in the pane's
// selection layer, newest first, each over -2 to +2 times the spectrum's largest intensity magnitude
// (at least 1), kept with the window's restorable state; and the panes made from them (a spectrum
// pane of one range below, a data table of the selected points to the left). Owned by its pane;
// main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "platform/core/Value.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawContainer;
class DrawElement;
class Gesture;
struct GestureEvent;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplaySelections {
public:
  static constexpr std::string_view selectionViewDrawElementsKey = "selectionViewDrawElements";

  // layer: the pane's selection layer, which outlives this.
  SpectrumDisplaySelections(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& layer);

  void addSelectionFromXToX(double x1, double x2);
  void setSelectionFromXToX(double x1, double x2);
  void removeAllSelections();
  void selectAll();
  std::size_t count() const;
  // (lowest m/z, width in m/z) of each selection, newest first.
  std::vector<Interval> getSelectionRanges() const;
  // The bounds of the selections in data coordinates, oldest first.
  std::vector<Rect> selectionDataBounds() const;
  // With exactly one selection: a new spectrum pane of its range in the row below, the selections
  // emptied; with more an alert says so and nothing changes; with none nothing happens.
  void createSubviewFromSelection();
  // The manager of a pane showing the shown spectrum's points from a to b (a new display-only
  // spectrum), or nullptr when none could be made (logged).
  std::shared_ptr<Spectrum_DisplayManager> generateSubviewFromXToX(double a, double b);
  // A data table pane of the selected points (newest selection first) left of the pane; the
  // selections stay.
  void createDataDisplayFromSelection();

  // The drag over the curve that selects: a drag of more than 0.3 s makes a band (with Shift one
  // more), a press held as long without a drag clears them, anything quicker leaves them. After a
  // drag (not a click) ended gets the band's range in data (x1 <= x2).
  using DragEnded = std::function<void(double x1, double x2)>;
  std::unique_ptr<Gesture> selectionDrag(const GestureEvent& press, DragEnded ended);

  // The selections as the window's restorable state keeps them, and taken back from it.
  Value::Dictionary encodeRestorableState() const;
  void restoreState(const Value::Dictionary& state);

private:
  double selectionBandHalfHeight() const;
  std::shared_ptr<DrawElement> selectionBand(double x1, double x2, double halfHeight) const;
  // Redraws area (selection layer view points, grown by 2) and lets the window know.
  void selectionsChanged(const Rect& viewArea);

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DrawContainer& layer_;
};

}  // namespace tessivane
