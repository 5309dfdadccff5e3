/*
 * Quantifies a marker or a fragment in one run when its quantity cell is used, shows the result
 * and writes it back on request. A cell action takes the clicked column and the first selected
 * row, parses the column identifier into a run and perhaps a reference group, and chooses the
 * mode. The display method then settles the mode and the m/z and time against the volume already
 * stored, and hands the presenter a request with a quantifier and a storing callback. That
 * callback ends in one of the setters, which store the value and repaint its cell. What the
 * closures need is held by handle, guarded pointer or weak pointer and resolved again when they
 * run, so a deleted object ends in no action.
 */
#include "tessivane/displays/markers/MolecularMarkerPaneQuantities.h"

#include <string>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/PrecursorSelectionQuantification.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"
#include "tessivane/displays/ions/TableFocusHandBack.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

namespace QuantityRules = MarkerChromatogramRules;

// None covers three cases alike: no volume, a key the dictionary lacks, and an entry that gives no
// number. Callers can therefore pass the pointer of a missing volume without checking it first.
std::optional<double> infoNumber(const IonVolume* volume, std::string_view key) {
  if (volume == nullptr) return std::nullopt;
  const ArchiveValue::Dictionary& info = volume->quantificationInfo();
  const auto found = info.find(std::string(key));
  return found != info.end() ? found->second.doubleValue() : std::nullopt;
}

// None (nothing stored) stays distinct from a stored type 0. The rules that choose a mode take the
// optional itself, so folding it into 0 here would lose that difference.
std::optional<std::uint64_t> typeOf(const std::shared_ptr<IonVolume>& volume) {
  return volume != nullptr ? std::optional<std::uint64_t>(volume->typeOfQuantification()) : std::nullopt;
}

// Both settings are read again at each call and not cached, so a changed default takes effect at
// the next click.
bool markersQuantifiedByMS() { return UserDefaults::standard().boolForKey(MolecularMarker::quantificationByMSKey); }
bool quantifyByPeakMatching() { return QuantitativeChromatogramPresenter::Settings::fromDefaults().quantifyByPeakMatching; }

// The monoisotopic mass of the marker's sequence; none without a sequence, a residue library or
// with a residue the library does not know.
std::optional<double> sequenceMass(const MolecularMarker& marker) {
  const std::string sequence = marker.sequence().value_or(std::string());
  if (sequence.empty()) return std::nullopt;
  const std::optional<ProcessServices> services = ProcessServices::of(marker.managedObjectContext());
  ResidueLibrary* library = services ? services->delegate().residueLibrary() : nullptr;
  if (library == nullptr) return std::nullopt;
  const SequenceMass mass = library->monoIsotopicMassFromSequence(sequence);
  // The error flag is tested before the mass is handed on; a sequence with an error counts as
  // having no mass at all.
  return mass.error ? std::nullopt : std::optional<double>(mass.mass);
}

}  // namespace

// ---- Displays

DisplayPane* MolecularMarkerPaneQuantities::displayQuantitativePrecursorChromatogramForMarker(
    MolecularMarker* marker, MolecularReferenceGroup* reference, std::uint64_t mode, Chromatogram* chromatogram,
    bool storing) {
  // Markers are displayed this way only while the setting for quantification by MS is on. The
  // fragment counterpart has no such condition.
  if (!markersQuantifiedByMS() || marker == nullptr || chromatogram == nullptr) return nullptr;
  // The identifier selects which of the marker's volumes in the run is meant: none for the
  // marker's own, the group's for the one relative to that reference group.
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  const std::shared_ptr<IonVolume> volume = marker->ionVolumeFor(chromatogram, referenceID);
  // The volume has to be fetched first, because the type it was stored with goes into the final
  // mode along with the requested one.
  mode = QuantityRules::markerDisplayMode(mode, typeOf(volume));
  // Without a stored volume both infoNumber calls give none, which leaves the marker's own m/z and
  // its correlation based time. A marker without an m/z goes in as 0.0, a value the next check
  // refuses if it comes out as the place.
  const QuantityRules::Place place = QuantityRules::quantificationPlace(infoNumber(volume.get(), "mz"), infoNumber(volume.get(), "retentionTime"),
                                                       marker->mzValue().value_or(0.0),
                                                       marker->correlationBasedTimeInChromatogram(chromatogram));
  // Written as a negated comparison so that NaN is refused as well as zero and negative values; a
  // test for "<= 0.0" would let NaN pass.
  if (!(place.time > 0.0) || !(place.mz > 0.0)) return nullptr;
  const std::int64_t charge = QuantityRules::markerCharge(marker->charge(), sequenceMass(*marker), marker->mzValue());
  // The shift of the marker's labelled partner at the marker's (whole) charge.
  const double delta =
      reference != nullptr ? reference->deltaMZForPeptideSequenceCharge(marker->sequence().value_or(std::string()), charge) : 0.0;
  // A handle and not the raw pointer, since the storing callback can run long after this method
  // has returned, when a range is chosen in the chromatogram pane. By then the run may be deleted.
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter::Request request{
      .chromatogram = chromatogram,
      .storedVolume = volume,
      .storesResult = storing,
      .quantificationType = static_cast<std::int64_t>(mode),
      .quantifier =
          [run, place, delta](std::int64_t type) {
            // Resolved at each call; a run that is gone yields an empty quantity. The type is the
            // one the presenter passes in, which need not be the mode captured by the request.
            auto* in = run.as<Chromatogram>();
            if (in == nullptr) return ChromatographicQuantity{};
            // The partner's m/z is the place less the shift: at m/z 500.0 with a shift of 4.0 it
            // is 496.0. With a shift of 0.0, as for a marker without a reference group, 0.0 is
            // passed in place of a partner m/z.
            return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
                *in, place.mz, place.time, delta != 0.0 ? place.mz - delta : 0.0, type, nullptr, nullptr);
          },
      .paneLinkKind = LinkKind::MarkerChromatogram};
  // The guarded pointer turns null when the manager is destroyed. The callback reaches this object
  // again through the manager's quantities() instead of capturing this, which could dangle.
  QPointer<MolecularMarker_DisplayManager> self(&pane_);
  ManagedObjectHandle shownMarker(marker);
  ManagedObjectHandle shownReference(reference);
  QuantitativeChromatogramPresenter presenter(pane_, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  // The callback receives the type along with the quantity, so what is stored is labelled with the
  // type that produced it and not with the mode first asked for.
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownMarker, shownReference, run](double quantity, std::int64_t type) {
        auto* of = shownMarker.as<MolecularMarker>();
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->quantities().setIonVolumeValueOfMolecularMarker(quantity, *of, static_cast<std::uint64_t>(type), *in,
                                                   shownReference.as<MolecularReferenceGroup>());
      });
  if (shown.chromatogramPane != nullptr) focusHandBack_.start();
  return shown.chromatogramPane;
}

// Works like the marker display, with two differences: the fragment needs a correlation based time
// in the run, and it is quantified in the precursor selection that covers it instead of in the run
// as a whole.
DisplayPane* MolecularMarkerPaneQuantities::displayQuantitativeFragmentChromatogramForFragment(
    const std::shared_ptr<MarkerFragment>& fragment, std::uint64_t mode, Chromatogram* chromatogram, bool storing) {
  if (fragment == nullptr || chromatogram == nullptr) return nullptr;
  const std::optional<double> correlationTime = fragment->correlationBasedTimeIn(chromatogram);
  // No time and a time of 0.0 are treated alike. The check comes before the stored volume is
  // looked up, so a retention time kept there does not replace a missing correlation based time.
  if (correlationTime.value_or(0.0) == 0.0) return nullptr;
  const std::shared_ptr<IonVolume> volume = fragment->ionVolumeFor(chromatogram);
  mode = QuantityRules::fragmentDisplayMode(mode, typeOf(volume));
  const QuantityRules::Place place = QuantityRules::quantificationPlace(infoNumber(volume.get(), "mz"), infoNumber(volume.get(), "retentionTime"),
                                                       fragment->mzValue(), correlationTime);
  if (!(place.time > 0.0) || !(place.mz > 0.0)) return nullptr;
  const MarkerFragmentGroup* fragments = fragment->markerFragmentGroup();
  const MolecularMarker* marker = fragments != nullptr ? fragments->molecularMarker() : nullptr;
  // The selection is sought by the marker's m/z and the fragment's. A fragment without a group or
  // a marker passes 0.0 for the former, and the lookup still runs.
  PrecursorSelection* selection = closestPrecursorToCoveringFragment(
      *chromatogram, marker != nullptr ? marker->mzValue().value_or(0.0) : 0.0, fragment->mzValue());
  if (selection == nullptr) {
    logInfo(displaysLogCategory, "No precursor selection of the run covers the fragment at m/z " +
                                     std::to_string(fragment->mzValue()) + "; its chromatogram is not shown.");
    return nullptr;
  }
  // The quantifier and the trace completion share this handle, so the trace names the same
  // precursor selection the quantity was taken from.
  ManagedObjectHandle precursor(selection);
  QuantitativeChromatogramPresenter::Request request{
      .chromatogram = chromatogram,
      .storedVolume = volume,
      .storesResult = storing,
      .quantificationType = static_cast<std::int64_t>(mode),
      .quantifier =
          [precursor, place](std::int64_t type) {
            auto* of = precursor.as<PrecursorSelection>();
            if (of == nullptr) return ChromatographicQuantity{};
            return quantifyXAtX2QuantificationTypePeakFittingWorkObjects(*of, place.mz, place.time, type, nullptr);
          },
      .traceFileStem = &QuantityRules::fragmentQuantityTraceFileStem,
      .completeTrace =
          [precursor](ChromatogramSpectrum& trace) {
            // The trace is marked as a fragment's and tied to its selection here, because the
            // presenter serves markers too and gets these details from the request.
            trace.setIsFragmentChromatogram(true);
            trace.setPrecursorSelection(precursor.as<PrecursorSelection>());
          },
      .paneLinkKind = LinkKind::MarkerChromatogram};
  QPointer<MolecularMarker_DisplayManager> self(&pane_);
  // Fragments are held by shared pointer, not by handle. The weak pointer keeps the callback from
  // prolonging the fragment's life, while the lock inside it keeps the fragment alive during the
  // store.
  std::weak_ptr<MarkerFragment> shownFragment = fragment;
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(pane_, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownFragment, run](double quantity, std::int64_t type) {
        const std::shared_ptr<MarkerFragment> of = shownFragment.lock();
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->quantities().setIonVolumeValueOfMarkerFragment(quantity, *of, static_cast<std::uint64_t>(type), *in);
      });
  if (shown.chromatogramPane != nullptr) focusHandBack_.start();
  return shown.chromatogramPane;
}

// ---- Storing a quantity

void MolecularMarkerPaneQuantities::setIonVolumeValueOfMolecularMarker(double value, MolecularMarker& marker,
                                                                        std::uint64_t type, Chromatogram& chromatogram,
                                                                        MolecularReferenceGroup* reference) {
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  // A failed store is logged and ends the method before any repaint, so the cell goes on showing
  // what it showed.
  if (Expected<std::shared_ptr<IonVolume>> stored =
          marker.setIonVolumeValueWithTypeOfQuantificationInChromatogram(value, type, chromatogram, referenceID);
      !stored) {
    logWarning(displaysLogCategory, "A marker's quantity could not be stored: " + stored.error().message());
    return;
  }
  MolecularMarker_Display* pane = pane_.markerDisplay();
  // The identifier has to be built exactly as for the column itself, with the kind and both URIs
  // for a reference quantity; otherwise columnIndex finds no column and the cell is not repainted.
  const std::string identifier = MarkerColumnRules::identifierOf(
      reference != nullptr ? MarkerColumnRules::Kind::referenceQuantity : MarkerColumnRules::Kind::markerQuantity,
      uriOfObject(chromatogram), reference != nullptr ? uriOfObject(*reference) : std::string());
  const std::optional<std::size_t> row = pane_.rowOfMarker(&marker);
  // From here on it is only about drawing: the quantity is already stored, and a pane that is
  // absent or a marker that is not among the rows just needs no repaint.
  if (pane == nullptr || !row) return;
  const int column = pane->markerModel()->columnIndex(identifier);
  if (column < 0) return;
  RestorableTableView* table = pane->molecularMarkerTable();
  // Item views paint on their viewport, and visualRect answers in its coordinates, so the update
  // must go to the viewport and not to the table. It schedules a repaint of that one cell.
  table->viewport()->update(table->visualRect(pane->markerModel()->index(static_cast<int>(*row), column)));
}

void MolecularMarkerPaneQuantities::setIonVolumeValueOfMarkerFragment(double value, MarkerFragment& fragment,
                                                                       std::uint64_t type, Chromatogram& chromatogram) {
  Expected<std::shared_ptr<IonVolume>> stored = fragment.setIonVolume(value, type, chromatogram);
  // Two outcomes end here: an error, which is logged, and a success without a volume, which passes
  // silently. error() may be read only in the first case.
  if (!stored || *stored == nullptr) {
    if (!stored) logWarning(displaysLogCategory, "A fragment's quantity could not be stored: " + stored.error().message());
    return;
  }
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (pane == nullptr) return;
  // Fragment columns are looked up by the bare URI of the run, without the kind and reference that
  // go into a marker column's identifier.
  const int column = pane->fragmentModel()->columnIndex(uriOfObject(chromatogram));
  const auto& rows = pane_.markerFragmentsController();
  // The row is found by the fragment's address, not by its values, so two fragments with equal m/z
  // are not confused. A negative column makes the loop end before its first pass.
  for (std::size_t row = 0; row < rows.count() && column >= 0; ++row)
    if (rows.objectAtArrangedIndex(row).get() == &fragment) {
      RestorableTableView* table = pane->fragmentIonTable();
      table->viewport()->update(table->visualRect(pane->fragmentModel()->index(static_cast<int>(row), column)));
      return;
    }
}

// ---- The cell actions

void MolecularMarkerPaneQuantities::displayQuantitativePrecursorChromatogram(bool changing) {
  const std::string& column = pane_.clickedColumn(MarkerTable::markers);
  const std::set<std::size_t>& selected = pane_.molecularMarkersController().selectionIndexes();
  // The set is ordered, so its first element is the topmost selected row: with rows 4, 7 and 9
  // selected, the marker in row 4 is used. The empty set is tested first because its begin() must
  // not be dereferenced.
  MolecularMarker* marker = selected.empty() ? nullptr : pane_.markerAtRow(*selected.begin());
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (marker == nullptr || pane == nullptr || !pane->hasMarkerColumn(column)) {
    pane_.restorableStateChanged();
    return;
  }
  // The other kind of quantification exists only for markers quantified by MS. The plain request
  // is stopped by the same setting inside the display method.
  if (changing && !markersQuantifiedByMS()) return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(column);
  // Null both for an identifier that does not parse and for a run that no longer exists.
  Chromatogram* chromatogram = parsed ? pane_.columns().chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  MolecularReferenceGroup* reference = parsed->referenceURI ? pane_.columns().referenceGroupOfURI(*parsed->referenceURI) : nullptr;
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  const std::optional<std::uint64_t> stored = typeOf(marker->ionVolumeFor(chromatogram, referenceID));
  // The alternative is chosen from the optional, so it can tell "nothing stored" from type 0,
  // while the plain mode treats the two alike.
  const std::uint64_t mode = changing ? QuantityRules::alternativeMode(stored, quantifyByPeakMatching())
                                      : QuantityRules::plainMarkerMode(stored.value_or(0), quantifyByPeakMatching());
  // The Option key is read at the moment of the action and decides whether the quantity found is
  // stored at once.
  displayQuantitativePrecursorChromatogramForMarker(marker, reference, mode, chromatogram, ModifierMap::current().option);
  pane_.restorableStateChanged();
}

void MolecularMarkerPaneQuantities::displayQuantitativeFragmentChromatogram(bool changing) {
  const std::string& column = pane_.clickedColumn(MarkerTable::fragments);
  const std::set<std::size_t>& selected = pane_.markerFragmentsController().selectionIndexes();
  MolecularMarker_Display* pane = pane_.markerDisplay();
  // The index is compared with the row count before the row is fetched, and the emptiness test has
  // to stand first for the same reason as with the markers.
  if (!selected.empty() && *selected.begin() < pane_.markerFragmentsController().count() && pane != nullptr &&
      pane->hasFragmentColumn(column)) {
    const std::shared_ptr<MarkerFragment> fragment = pane_.markerFragmentsController().objectAtArrangedIndex(*selected.begin());
    const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseFragmentTableColumn(column);
    if (Chromatogram* chromatogram = parsed ? pane_.columns().chromatogramOfURI(parsed->chromatogramURI) : nullptr) {
      // The plain display passes 0 and leaves it to fragmentDisplayMode to weigh the stored type;
      // the marker action does that weighing before its call.
      const std::uint64_t mode =
          changing ? QuantityRules::alternativeMode(typeOf(fragment->ionVolumeFor(chromatogram)), quantifyByPeakMatching()) : 0;
      displayQuantitativeFragmentChromatogramForFragment(fragment, mode, chromatogram, ModifierMap::current().option);
    }
  }
  // Reached on every path, including a click that displayed nothing, since the conditions above
  // are nested instead of returning early.
  pane_.restorableStateChanged();
}

void MolecularMarkerPaneQuantities::setMarkerQuantityAcceptable(bool acceptable) {
  const std::string& column = pane_.clickedColumn(MarkerTable::markers);
  const std::set<std::size_t>& selected = pane_.molecularMarkersController().selectionIndexes();
  MolecularMarker* marker = selected.empty() ? nullptr : pane_.markerAtRow(*selected.begin());
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (marker == nullptr || pane == nullptr || !pane->hasMarkerColumn(column)) return;
  // A reference column flags the marker's volume relative to its group, in the run of its first part.
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(column);
  Chromatogram* chromatogram = parsed ? pane_.columns().chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  // parsed can be dereferenced without a check: a chromatogram that is not null implies that the
  // identifier was parsed.
  const MolecularReferenceGroup* reference = parsed->referenceURI ? pane_.columns().referenceGroupOfURI(*parsed->referenceURI) : nullptr;
  const std::shared_ptr<IonVolume> volume = marker->ionVolumeFor(
      chromatogram, reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt);
  // Only an existing volume can be flagged; none is created for a cell without a quantity.
  if (volume == nullptr) return;
  volume->setAcceptableQuality(acceptable);
  // Reloads the whole model, where storing a value repaints a single cell.
  if (pane->markerModel() != nullptr) pane->markerModel()->reloadData();
}

void MolecularMarkerPaneQuantities::setFragmentQuantityAcceptable(bool acceptable) {
  const std::string& column = pane_.clickedColumn(MarkerTable::fragments);
  const std::set<std::size_t>& selected = pane_.markerFragmentsController().selectionIndexes();
  MolecularMarker_Display* pane = pane_.markerDisplay();
  // Short-circuiting makes the order matter: emptiness before the index is read, and the pane
  // before its columns are asked for.
  if (selected.empty() || *selected.begin() >= pane_.markerFragmentsController().count() || pane == nullptr ||
      !pane->hasFragmentColumn(column))
    return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseFragmentTableColumn(column);
  Chromatogram* chromatogram = parsed ? pane_.columns().chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  // The bounds check above covers this access, as no selection or row is changed in between by
  // this method.
  const std::shared_ptr<IonVolume> volume =
      pane_.markerFragmentsController().objectAtArrangedIndex(*selected.begin())->ionVolumeFor(chromatogram);
  if (volume == nullptr) return;
  volume->setAcceptableQuality(acceptable);
  if (pane->fragmentModel() != nullptr) pane->fragmentModel()->reloadData();
}

}  // namespace tessivane
