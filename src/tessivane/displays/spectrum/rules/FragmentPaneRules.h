// FragmentPaneRules - the arithmetic of the fragment spectrum pane and of the fragment spectra and
// chromatograms a click leads to: the m/z range and the marked time range of a precursor's
// chromatogram, where the pane showing it goes, which action a press in the curve starts, the
// cursor and the enabled menu items, the step of the walk through a precursor's fragment spectra,
// and what a drop on the pane does. Locations are (column, row) in the pane grid, the not-found
// location for a pane in no grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::FragmentPaneRules {

// ---- The precursor chromatogram

// A precursor's chromatogram spans this m/z width from the lower bound of the precursor's peak.
inline constexpr double precursorRangeWidth = 1.0;
// Below the precursor's m/z where the range starts when its peak gives no extension.
inline constexpr double missingExtensionOffset = 0.05;

struct MzRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const MzRange&, const MzRange&) = default;
};
// From the peak extension's start (precursorMz - 0.05 without one), precursorRangeWidth wide,
// whatever the peak's own width.
MzRange precursorChromatogramRange(double precursorMz, std::optional<Interval> peakExtension);

struct TimeRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};
// The fragment spectrum's time range as marked in the precursor chromatogram: at least
// deltaTimeMin wide, so that a spectrum of a single instant still shows.
TimeRange markedTimeRange(double start, double end, double deltaTimeMin);

// A row that holds this many panes takes no precursor chromatogram beside the fragment pane.
inline constexpr std::size_t fullRow = 3;

struct PanePlace {
  enum class Kind { none, columnInRow, newFirstRow };
  Kind kind = Kind::none;
  std::size_t column = 0;
  std::size_t row = 0;
  friend bool operator==(const PanePlace&, const PanePlace&) = default;
};
// Where the precursor chromatogram of the fragment pane at location goes, given the number of panes
// of each row: beside it (column + 1) in a row of fewer than fullRow panes, else at the start of the
// row above, which for the first row is a new first row. None for a pane in no grid.
PanePlace precursorChromatogramPlace(Point location, const std::vector<std::size_t>& rowSizes);

// The row index at which a new row goes above the pane at location: its own row, 0 in no grid.
std::size_t rowOfNewRowAbove(Point location);

// ---- Input

// How long a single click in the curve waits for a second press before it acts.
inline constexpr double secondClickWaitSeconds = 0.2;

enum class MouseAction { optionCommandShift, optionCommand, option, command, doubleClick, singleClickAfterWait };
// Option first (with Shift and Command, with Command, alone), then Command, then a click count of
// exactly 2; any other click, also a triple click, waits for a second press.
MouseAction mouseAction(int clickCount, SpectrumInputDispatch::Keys keys);

// Over the curve: a pointing hand for Option and Command on a parallel fragmentation spectrum, a
// crosshair for Option or Command, else the arrow; outside the curve the cursor stays.
SpectrumInputDispatch::Cursor cursorForKeys(bool overSpectrum, SpectrumInputDispatch::Keys keys, bool parallelFragmentation);

// ---- Commands

inline constexpr std::string_view displayPrecursorChromatogramSelector = "displayPrecursorChromatogram:";
inline constexpr std::string_view displayCorrespondingSpectrumSelector = "displayCorrespondingSpectrum:";
// Whether a command of the fragment pane's own is enabled: the precursor chromatogram only for a
// selected-ion spectrum, the spectrum of the same time only for a parallel fragmentation one. None
// for the other commands, which the spectrum pane decides.
std::optional<bool> ownCommandEnabled(std::string_view selector, bool parallelFragmentation);

// ---- The walk through a precursor's fragment spectra

// One step of stride spectra from current through neighbour: a walk that reached nothing starts
// again at first; a step past the end reaches nothing.
template <typename Spectrum, typename Neighbour>
Spectrum* walkedFragmentSpectrum(Spectrum* current, int stride, Spectrum* first, Neighbour neighbour) {
  Spectrum* reached = current != nullptr ? current : first;
  for (int step = 0; step < stride && reached != nullptr; ++step) reached = neighbour(reached);
  return reached;
}

// ---- Drops

// The pasteboard types the pane takes, in the order a drop picks them.
enum class DropType { fragmentLinkage, spectrumLinkage, labelFragmentIons, precursorLinkage };
inline constexpr std::string_view dropTypeNames[] = {"FragmentLinkage", "SpectrumLinkage", "LabelFragmentIons",
                                                     "PrecursorLinkage"};
std::string_view dropTypeName(DropType type);

struct DropEntry {
  bool accepted = false;
  std::optional<std::string_view> popoverText;
  friend bool operator==(const DropEntry&, const DropEntry&) = default;
};
// What a drag of type answers while it hovers; sourceLinkable says whether a dragged pane is
// another pane of the fragment pane's class or exactly a spectrum pane.
DropEntry dropEntered(DropType type, bool sourceLinkable);

// The kind of link a drop of type makes with the source's operation mask; none when refused. A
// pane linked with the copy operation alone (Option held) follows both ranges.
std::optional<LinkKind> dropLinkKind(DropType type, std::uint32_t operationMask);

}  // namespace tessivane::FragmentPaneRules
