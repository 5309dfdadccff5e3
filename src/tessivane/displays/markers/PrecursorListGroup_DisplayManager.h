// PrecursorListGroup_DisplayManager - the manager of the pane that shows the result of one
// fragment-precursor correlation: the group's precursor lists by retention time, the candidates of
// the selected list by precursor intensity (highest first), and the marker fragments of the group
// by m/z, each with a disc telling whether the selected candidate correlates with it.
//
// When its pane is made the lists are fetched in the group's context and the maxima of every list
// (the candidates' intensities and the list's score factor) are computed in the background; the
// tables are reloaded once, when the last of those computations has ended, whichever ends last.
//
// The m/z cells of candidates and fragments are link buttons: a candidate's shows its ion
// chromatogram around the list's retention time in the chromatogram pane linked "IonChromatogram"
// with the chromatograms of its correlated fragments laid over it at falling heights
// (PrecursorListGroupOverlays.cpp); a fragment's lays that one fragment over it, or shows its
// fragment ion chromatogram in the pane linked "FragIonChrom".
//
// Archived with the group's URI ("precursorListGroupURI"); dragged as "PrecursorListGroup".
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "stored/markers/CorrelatedPrecursor.h"
#include "stored/markers/MarkerFragment.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class ChromSpectrum_Display;
class ManagedObjectContext;
class PrecursorList;
class PrecursorListGroup;
class PrecursorListGroup_Display;
class PrecursorSelection;
class ProcessServices;

// A new private-queue context without undo whose parent is the main context of the program that
// lent services, merging by property with the in-memory object winning; the caller owns it.
std::unique_ptr<ManagedObjectContext> makePrivateChildContext(const ProcessServices& services);

class PrecursorListGroup_DisplayManager : public DisplayPane_DisplayManager {
public:
  using ListRows = ArrangedObjects<ManagedObjectHandle>;
  using CandidateRows = ArrangedObjects<std::shared_ptr<CorrelatedPrecursor>>;
  using FragmentRows = ArrangedObjects<std::shared_ptr<MarkerFragment>>;
  using MarkerFragments = std::vector<std::shared_ptr<MarkerFragment>>;

  static constexpr std::string_view className = "PrecursorListGroup_DisplayManager";
  static constexpr std::string_view viewNib = "PrecursorListGroupView";
  static constexpr std::string_view groupURIKey = "precursorListGroupURI";
  static constexpr std::string_view groupLinkageTypeName = "PrecursorListGroup";
  // Table and column identifiers.
  static constexpr std::string_view listsTable = "PrecursorListTable";
  static constexpr std::string_view candidatesTable = "PrecursorTable";
  static constexpr std::string_view fragmentsTable = "FragmentsTable";
  static constexpr std::string_view retentionTimeColumn = "retentionTime";
  static constexpr std::string_view candidateCountColumn = "numberOfPrecursors";
  static constexpr std::string_view precursorMZColumn = "precursorMZ";
  static constexpr std::string_view scoreColumn = "score";
  static constexpr std::string_view precursorIntensityColumn = "precursorIntensity";
  static constexpr std::string_view fragmentsIntensityColumn = "fragmentsIntensity";
  static constexpr std::string_view correlatedFragmentsColumn = "numberOfCorrelatedFragments";
  static constexpr std::string_view fragmentMZColumn = "fragmentMZ";
  static constexpr std::string_view detectionColumn = "detection";

  explicit PrecursorListGroup_DisplayManager(PrecursorListGroup* group = nullptr);
  ~PrecursorListGroup_DisplayManager() override;

  PrecursorListGroup* precursorListGroup() const;
  PrecursorListGroup_Display* precursorListGroupDisplay();

  // ---- The three tables' rows
  ListRows& precursorListsController() { return lists_; }
  CandidateRows& precusorIonsController() { return candidates_; }
  FragmentRows& markerFragmentController() { return fragments_; }
  // The first selected list; nullptr without one or once it is gone.
  PrecursorList* selectedPrecursorList() const;
  // The first selected candidate; nullptr without one.
  std::shared_ptr<CorrelatedPrecursor> selectedCandidate() const;
  PrecursorList* listAtRow(std::size_t row) const;
  // Whether the selected candidate correlates with fragment; none without a selected candidate.
  FragmentOverlayRules::Detection detectionOf(const MarkerFragment& fragment) const;
  // How often the tables were reloaded after the lists' maxima.
  std::size_t maximaReloadCount() const { return maximaReloads_; }
  // Lists whose maxima are still being computed.
  std::size_t pendingMaxima() const { return pendingMaxima_; }
  // The candidates of the newly selected list are shown (none without one).
  void precursorListSelectionDidChange();

  // ---- Columns of the three tables (PrecursorListGroupColumns.cpp)
  std::vector<ColumnDescriptor> listColumns();
  std::vector<ColumnDescriptor> candidateColumns();
  std::vector<ColumnDescriptor> fragmentColumns();
  // The m/z link title of a value: the x value text of the program lent to the group's store (the
  // standard x value text without one).
  QString mzLinkTitle(double mz) const;

  // ---- Overlays (PrecursorListGroupOverlays.cpp)
  // The m/z button of a candidate row: the row is selected alone first. Without Option the ion
  // chromatogram with the correlated fragments laid over it, with Option the ion chromatogram alone;
  // earlier overlays go.
  void overlayAllChromatograms(std::size_t candidateRow, LogicalModifiers modifiers);
  // The m/z button of a fragment row, for the selected candidate: without Option the fragment alone
  // over the ion chromatogram, with Option beside the overlays shown, with Option and Command its
  // fragment ion chromatogram in the pane linked "FragIonChrom".
  void overlayOneChromatogram(std::size_t fragmentRow, LogicalModifiers modifiers);
  // The chromatogram pane linked "IonChromatogram" (made when missing) showing the ion chromatogram
  // of mz's window over retentionTime ± 0.75, reconstructed unless it shows that window already,
  // with fragments laid over it afterwards; null without a pane.
  ChromSpectrum_Display* showIonChromatogram(const MarkerFragments& fragments, Chromatogram& chromatogram,
                                             PrecursorSelection& selection, bool removingOverlays, double precursorMZ,
                                             double retentionTime);
  // One trace per fragment, measured 1.0 beyond window on each side in the fragment spectra of the
  // selection and stored as a derived trace of chromatogram, laid over pane at falling heights. A
  // fragment without enough points or whose trace cannot be stored is skipped and takes no step.
  void addFragmentChromatogramOverlays(ChromSpectrum_Display* pane, Chromatogram& chromatogram,
                                       const MarkerFragments& fragments, PrecursorSelection& selection,
                                       FragmentOverlayRules::TimeWindow window);
  // The fragment ion chromatogram of fragment's window in the selection's fragment spectra, over the
  // whole run, in the pane linked "FragIonChrom" (made when missing); null without a pane.
  ChromSpectrum_Display* showFragmentIonChromatogram(const MarkerFragment& fragment, PrecursorSelection& selection,
                                                     Chromatogram& chromatogram);

  std::string titleOfContent() const override;
  std::string kindOfObject() const override;
  std::string objectName() const override;
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return groupLinkageTypeName; }
  // The group's URI, as an archive.
  Data pasteboardData() const override;

protected:
  DisplayPane* makeView() override;

private:
  // What the pane does when it is made: the lists read, the sort orders set, the maxima started.
  void viewDidLoad();
  void loadLists();
  void startMaxima(const std::vector<PrecursorList*>& lists);
  void maximaDidFinish();
  void showCandidatesOfSelectedList();
  void showFragmentsOfGroup();
  void setSortOrders();
  struct CandidateInputs;
  std::optional<CandidateInputs> inputsOf(const std::shared_ptr<CorrelatedPrecursor>& candidate) const;

  ListRows lists_;
  CandidateRows candidates_;
  FragmentRows fragments_;
  std::size_t pendingMaxima_ = 0;
  std::size_t maximaReloads_ = 0;
};

}  // namespace tessivane
