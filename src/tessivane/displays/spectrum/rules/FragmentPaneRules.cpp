/*
 * Holds the fragment pane's decisions as stateless functions: values describing the pane, the keys
 * or the drag go in, and a range, a place or an action comes out for the caller to carry out. Grid
 * locations pass through isGridIndex before they become indices. A drop is judged in two stages,
 * dropEntered while it hovers and dropLinkKind for the link itself; the second does not repeat the
 * linkable check of the first.
 */
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

#include <cmath>

#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane::FragmentPaneRules {

namespace {

constexpr std::uint32_t copyOperation = 1;
constexpr std::uint32_t linkOperation = 2;

// Guards the casts to std::size_t below, since converting a negative, non-finite or too large
// double is undefined.
bool isGridIndex(double value) { return std::isfinite(value) && value >= 0.0 && value < 1e15; }

}  // namespace

MzRange precursorChromatogramRange(double precursorMz, std::optional<Interval> peakExtension) {
  const double from = peakExtension ? peakExtension->location : precursorMz - missingExtensionOffset;
  return MzRange{from, from + precursorRangeWidth};
}

TimeRange markedTimeRange(double start, double end, double deltaTimeMin) {
  return TimeRange{start, end - start < deltaTimeMin ? start + deltaTimeMin : end};
}

PanePlace precursorChromatogramPlace(Point location, const std::vector<std::size_t>& rowSizes) {
  if (PaneGeometry::isNotFound(location) || !isGridIndex(location.x) || !isGridIndex(location.y)) return {};
  const auto column = static_cast<std::size_t>(location.x);
  const auto row = static_cast<std::size_t>(location.y);
  // A row missing from rowSizes counts as empty, so the pane goes beside the fragment pane. With
  // sizes {2, 3}, location (1, 0) gives column 2 of row 0, while (2, 1) is in a full row and gives
  // column 0 of row 0, however full that row is.
  const std::size_t panesInRow = row < rowSizes.size() ? rowSizes[row] : 0;
  if (panesInRow < fullRow) return PanePlace{PanePlace::Kind::columnInRow, column + 1, row};
  if (row == 0) return PanePlace{PanePlace::Kind::newFirstRow, 0, 0};
  return PanePlace{PanePlace::Kind::columnInRow, 0, row - 1};
}

std::size_t rowOfNewRowAbove(Point location) {
  if (PaneGeometry::isNotFound(location) || !isGridIndex(location.y)) return 0;
  return static_cast<std::size_t>(location.y);
}

MouseAction mouseAction(int clickCount, SpectrumInputDispatch::Keys keys) {
  if (keys.option) {
    if (keys.shift && keys.command) return MouseAction::optionCommandShift;
    // Option with Shift but without Command ends here as plain Option.
    return keys.command ? MouseAction::optionCommand : MouseAction::option;
  }
  // Modifiers are tested before the click count, so a double click with Command held is still a
  // Command press.
  if (keys.command) return MouseAction::command;
  return clickCount == 2 ? MouseAction::doubleClick : MouseAction::singleClickAfterWait;
}

SpectrumInputDispatch::Cursor cursorForKeys(bool overSpectrum, SpectrumInputDispatch::Keys keys, bool parallelFragmentation) {
  using Cursor = SpectrumInputDispatch::Cursor;
  if (!overSpectrum) return Cursor::unchanged;
  if (keys.option && keys.command && parallelFragmentation) return Cursor::pointingHand;
  if (keys.option || keys.command) return Cursor::crosshair;
  return Cursor::arrow;
}

std::optional<bool> ownCommandEnabled(std::string_view selector, bool parallelFragmentation) {
  if (selector == displayPrecursorChromatogramSelector) return !parallelFragmentation;
  if (selector == displayCorrespondingSpectrumSelector) return parallelFragmentation;
  return std::nullopt;
}

// The enumerator's value is the index, so dropTypeNames must keep the order of DropType.
std::string_view dropTypeName(DropType type) { return dropTypeNames[static_cast<std::size_t>(type)]; }

DropEntry dropEntered(DropType type, bool sourceLinkable) {
  switch (type) {
    case DropType::fragmentLinkage:
    case DropType::spectrumLinkage:
      if (!sourceLinkable) return {};
      return DropEntry{true, "Linking the displayed range"};
    case DropType::labelFragmentIons: return DropEntry{true, "Label fragment ion locations"};
    case DropType::precursorLinkage: return DropEntry{true, "Link precursors fragment spectrum view"};
  }
  return {};
}

std::optional<LinkKind> dropLinkKind(DropType type, std::uint32_t operationMask) {
  switch (type) {
    case DropType::fragmentLinkage:
    // Compared for equality, not as a bit test: a mask of 3, which offers copy and link together,
    // gives XAxis. The label drop below instead accepts either bit, and the precursor drop ignores
    // the mask.
    case DropType::spectrumLinkage: return operationMask == copyOperation ? LinkKind::XYAxis : LinkKind::XAxis;
    case DropType::labelFragmentIons:
      if ((operationMask & (copyOperation | linkOperation)) == 0) return std::nullopt;
      return LinkKind::SequenceLink;
    case DropType::precursorLinkage: return LinkKind::PrecursorLink;
  }
  return std::nullopt;
}

}  // namespace tessivane::FragmentPaneRules
