// FragSpectrum_Display - the fragment spectrum pane: a spectrum pane (Spectrum_Display) that shows
// one fragment spectrum, made for the spectrum pane manager's nib "FragSpectrumView".
//
// Two kinds of fragment spectra, told apart by their run's parallel fragmentation:
// - a selected-ion spectrum, of one isolated precursor: the pane offers the precursor's chromatogram
//   in a new chromatogram pane beside it (or above its row) with the spectrum's time marked;
// - a parallel fragmentation spectrum: the pane shows fragment spectra summed over a time range of
//   the run or of one precursor selection (an acquired spectrum is never overwritten by a sum: a new
//   display-only fragment spectrum of the run takes it), walks the fragment spectra of the linked
//   fragment chromatogram's precursor with the arrows (only the chromatogram's time marker moves
//   while the key is held; the spectrum reached is shown at the release), turns an Option-Command
//   line into the fragment ion chromatogram of the precursor that carries the fragment most, and
//   opens the MS1 spectrum of the same time.
//
// Changed from the spectrum pane: the drop types (links of the displayed range, sequence and
// precursor panes), the context menu and its enabling, the assistant rows, the cursor, the routing
// of presses in the curve (a single click waits 0.2 s for a second press first), the arrows and the
// time-range sum. Structure, commands and the routing of presses are here. Roles of their own, owned
// by the pane: FragSpectrumSums (the sums and the spectra and chromatograms shown elsewhere),
// FragSpectrumWalking (the arrows) and FragSpectrumDrops (the drops). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

class FragSpectrumDrops;
class Gesture;
class FragSpectrumSums;
class FragSpectrumWalking;
class FragmentSpectrum;
class PrecursorSelection;

class FragSpectrum_Display : public Spectrum_Display {
public:
  static constexpr std::string_view spectrumRegion = "Spectrum";
  static constexpr std::string_view precursorChromatogramTitle = "Precursor Chromatogram";
  static constexpr std::string_view actualSpectrumTitle = "Actual Spectrum";

  FragSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~FragSpectrum_Display() override;

  const std::vector<QString>& registeredDropTypes() const { return dropTypes_; }
  // The fragment spectrum shown, or nullptr.
  FragmentSpectrum* shownFragmentSpectrum() const;
  // Whether the shown spectrum's run fragments all co-eluting ions together.
  bool showsParallelFragmentation() const;

  // ---- Structure and commands
  // The spectrum pane's rows, then the fragment pane's five; the menu is made anew with them.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // Full Range, Label Peaks, Remove Labels, Precursor Chromatogram, Actual Spectrum, then the pane
  // items.
  void generateContextMenu() override;
  std::string_view paneClassName() const override { return "FragSpectrum_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // ---- What the pane shows and opens (FragSpectrumSums)
  FragSpectrumSums& fragmentSums() const { return *fragmentSums_; }
  // The run's fragment spectra summed over t0 to t1 (FragSpectrumSums).
  void displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus) override;
  // For a run with parallel fragmentation, one fragment chromatogram of the selected m/z ranges per
  // precursor selection of the shown spectrum, each in its own linked "IonChromatogram" pane
  // (SpectrumDisplayIonChromatograms.cpp); several selections are told once. Else nothing.
  static constexpr const char* severalPrecursorsMessage =
      "This fragment spectrum was generated from several precursor selections. Multiple chromatograms will be generated.";
  static constexpr const char* severalPrecursorsInformation =
      "A fragment chromatogram has always to be specific for a single precursor selection.";
  void multipleIonChromatogram() override;

  // ---- Drops (FragSpectrumDrops)
  // The operation a hovering drag gets (link or none), with the popover that says what it does.
  std::uint32_t draggingEntered(const DragInfo& info) override;
  bool performDragOperation(const DragInfo& info) override;
  bool offersDropType(const DragInfo& info) const override;

protected:
  // The markers of the linked fragment chromatogram drawn anew (after a sum).
  void redrawLinkedMarkers() override;
  bool event(QEvent* event) override;

private:
  // ---- Input: the fragment pane's entries of the input's table. The presses in the curve are
  // routed here, the arrows walk (FragSpectrumWalking).
  void replaceInputActions();
  void routeSpectrumPress(const GestureEvent& press);
  // Selected-ion fragmentation: the precursor chromatogram at once; parallel fragmentation: a line
  // that chooses the m/z range of a fragment ion chromatogram.
  std::unique_ptr<Gesture> fragmentChromatogramDrag();
  void showCursorForKeys(LogicalModifiers modifiers, QPointF widgetPosition);

  std::vector<QString> dropTypes_;
  std::unique_ptr<FragSpectrumSums> fragmentSums_;
  std::unique_ptr<FragSpectrumWalking> walking_;
  std::unique_ptr<FragSpectrumDrops> drops_;
};

}  // namespace tessivane
