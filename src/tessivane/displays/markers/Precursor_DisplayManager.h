// Precursor_DisplayManager - the manager of the precursor table pane: one run's fragment spectra,
// a row each, described by their precursor selections and, where identified, by the sequences of
// their identifications (a push button for one, a pull-down of the sequences for several, the text
// in blue), ordered by their lowest precursor m/z (then by storage).
//
// The table's filter is a typed record (PrecursorTableRules). Filters that only read the stored
// relations are applied at once; the intensity and marker fragment filters read every spectrum's
// points: their copies are taken on the main queue in slices of a few milliseconds, evaluated on
// the default queue, and the passing rows swapped in on the main queue, with the pane's spinner
// shown meanwhile. A newer filter makes an older evaluation's answer void.
//
// A row selection (while the table has the focus) shows the row's fragment spectrum in the pane
// linked "PrecursorLink", with the identification's sequence in its sequence pane and the protein
// and peptide selected in the shown search result pane; the context menu's "Precursor Chromatogram"
// shows the precursor's ion chromatogram in the pane linked "PrecursorChrom". Afterwards one focus
// timer hands the focus back to the table once the new panes have settled.
//
// Archived with the run's URI ("chromatogramURI") and the filter record ("fragmentSpectrumFilter",
// the marker fragment filter left out); dragged as "PrecursorLinkage" within the application.
// Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/markers/rules/PrecursorTableRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QTimer;
class QWidget;

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class MarkerFragmentGroup;
class PeptideID;
class Precursor_Display;
class Precursor_DisplayFilterManager;

class Precursor_DisplayManager : public DisplayPane_DisplayManager, public MapMarkerClickTarget {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;
  using Filter = PrecursorTableRules::FragmentSpectrumFilter;

  static constexpr std::string_view className = "Precursor_DisplayManager";
  static constexpr std::string_view viewNib = "PrecursorView";
  static constexpr std::string_view chromatogramURIKey = "chromatogramURI";
  static constexpr std::string_view filterKey = "fragmentSpectrumFilter";
  static constexpr std::string_view precursorLinkageTypeName = "PrecursorLinkage";
  static constexpr std::string_view timeColumn = "time";
  static constexpr std::string_view precursorDescriptionColumn = "precursorDescription";
  static constexpr std::string_view precursorSelectionColumn = "precursorSelection";
  static constexpr std::string_view toggleIdentifiedFilterSelector = "toggleIdentifiedFilter:";
  static constexpr std::string_view displayPrecursorChromatogramSelector = "displayPrecursorChromatogram:";
  // The focus hand-back: a tick every 0.2 s, at most this many.
  static constexpr int focusTickMilliseconds = 200;
  static constexpr int focusTickLimit = 25;
  // The longest main-queue turn spent copying spectra for a filter.
  static constexpr double snapshotSliceMilliseconds = 4.0;

  explicit Precursor_DisplayManager(Chromatogram* run = nullptr);
  ~Precursor_DisplayManager() override;

  Chromatogram* chromatogram() const;
  // Shows run's fragment spectra (the filter stays).
  void setChromatogram(Chromatogram* run);
  Precursor_Display* precursorDisplay() const;

  // ---- Rows
  Rows& precursorTableController() { return rows_; }
  const Rows& precursorTableController() const { return rows_; }
  FragmentSpectrum* spectrumAtRow(std::size_t row) const;
  // The identifications of the row's spectrum in storage order.
  std::vector<PeptideID*> identificationsAtRow(std::size_t row) const;
  std::vector<ColumnDescriptor> columns();
  // The kind of the "precursorSelection" cell of a row: text, a button or a pull-down.
  CellKind precursorCellKind(std::size_t row) const;
  // Selects spectrum's row (when listed) and shows it as a row selection does.
  void selectSpectrum(FragmentSpectrum* spectrum);

  // ---- The filter
  const Filter& fragmentSpectrumFilter() const { return filter_; }
  // A filter other than the current one: stored, applied, the state invalidated; the same again
  // changes nothing.
  void setFragmentSpectrumFilter(const Filter& filter);
  // The marker fragment filter of group: the group's marker ions in the windows of the run's
  // fragment spectrum model (else its spectrum model, else ± 0.05). A group without fragments, or a
  // run without any model while a model is needed, changes nothing; false then, with message set.
  bool setMarkerFragmentFilter(MarkerFragmentGroup& group, std::string* message = nullptr);
  // Whether a filter is still being evaluated in the background.
  bool isFiltering() const { return filtering_; }
  // The filter controller among the children, or nullptr.
  Precursor_DisplayFilterManager* filterViewController() const;
  // Makes controller the one child filter controller (an earlier one goes); nullptr removes it.
  void addFilterViewController(Precursor_DisplayFilterManager* controller);
  void removeFilterViewController(Precursor_DisplayFilterManager* controller);
  // The identified filter when there is no filter, else none.
  void toggleIdentifiedFilter();

  // ---- Linked displays
  // The selected row's spectrum with peptide (none: any of its identifications).
  void displayFragmentSpectrum(PeptideID* peptide = nullptr, bool anyIdentification = true);
  // The spectrum in the pane linked "PrecursorLink" (made as a new first row, or borrowed from the
  // shown search result of peptide), the sequence beside it, the protein and peptide selected in the
  // search result pane; the focus goes back to focusView (none: the table) once it has settled.
  void displayFragmentSpectrumWithPeptideID(FragmentSpectrum* spectrum, PeptideID* peptide, QWidget* focusView);

  // ---- Clicks on the markers of a map linked "PrecursorMap"
  // The spectra of the rows, in the table's order.
  std::vector<FragmentSpectrum*> listedFragmentSpectra() const override;
  // Selects spectrum's row, when listed, and scrolls it into view; nothing more is shown.
  void selectListedFragmentSpectrum(FragmentSpectrum& spectrum) override;
  void displayFragmentSpectrum(FragmentSpectrum& spectrum, PeptideID* identification, QWidget* focusView) override {
    displayFragmentSpectrumWithPeptideID(&spectrum, identification, focusView);
  }
  // The ion chromatogram of the row's single precursor selection around its time in the pane linked
  // "PrecursorChrom" (made beside the pane, or at the front of the row above in a full row).
  void displayPrecursorChromatogram(std::size_t row);
  // Whether the focus timer runs; the ticks it has made.
  bool focusTimerIsRunning() const;
  int focusTicks() const { return focusTicks_; }
  // The fragment ion table selections kept while an unidentified spectrum is shown.
  const std::optional<std::set<int>>& selectedFragmentColumnIndexes() const { return fragmentColumns_; }
  const std::optional<std::set<int>>& selectedFragmentRowIndexes() const { return fragmentRows_; }

  bool hasMSMSChromatogramMenu() const override;
  std::string titleOfContent() const override;
  std::string kindOfObject() const override { return "Precursor Table"; }
  std::string objectName() const override;
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return precursorLinkageTypeName; }
  Data pasteboardData() const override;

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  DisplayPane* makeView() override;

private:
  void applyFilter();
  void applyPassing(std::vector<std::size_t> passing);
  void startBackgroundFilter(std::vector<PrecursorTableRules::MarkerWindow> windows);
  void snapshotSlice(std::shared_ptr<struct PrecursorFilterRun> run);
  void startFocusTimer(QWidget* focusView);
  void focusTick();
  void rememberOrRestoreFragmentIonSelection(bool restoring, QWidget* sequenceTable);

  Rows rows_;
  Filter filter_;
  std::vector<PrecursorTableRules::MarkerWindow> markerWindows_;
  std::uint64_t filterGeneration_ = 0;
  bool filtering_ = false;
  QPointer<Precursor_DisplayFilterManager> filterController_;
  std::optional<std::set<int>> fragmentColumns_;
  std::optional<std::set<int>> fragmentRows_;
  QTimer* focusTimer_ = nullptr;
  int focusTicks_ = 0;
  QPointer<QWidget> focusTarget_;
  QPointer<QWidget> lastFocus_;
};

}  // namespace tessivane
