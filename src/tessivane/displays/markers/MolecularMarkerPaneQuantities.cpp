// MolecularMarkerPaneQuantities - the quantity cells of the marker pane: a marker or a fragment is
// quantified again in a run, synchronously, and the quantitative ion chromatogram of the result is
// shown in the chromatogram pane linked "MarkerChromatogram" with the integrated range or the fitted
// peak shaded (the shared presenter of quantitative chromatograms does that); Option held stores the
// quantity found, and a range chosen later in the chromatogram pane stores its integral. The cells'
// menus show the chromatogram with the other kind of quantification and exclude a quantity from, or
// include it in, the marker's quantity. Afterwards the keyboard focus goes back to the marker table.
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"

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
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

namespace QuantityRules = MarkerChromatogramRules;

std::optional<double> infoNumber(const IonVolume* volume, std::string_view key) {
  if (volume == nullptr) return std::nullopt;
  const ArchiveValue::Dictionary& info = volume->quantificationInfo();
  const auto found = info.find(std::string(key));
  return found != info.end() ? found->second.doubleValue() : std::nullopt;
}

std::optional<std::uint64_t> typeOf(const std::shared_ptr<IonVolume>& volume) {
  return volume != nullptr ? std::optional<std::uint64_t>(volume->typeOfQuantification()) : std::nullopt;
}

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
  return mass.error ? std::nullopt : std::optional<double>(mass.mass);
}

}  // namespace

// ---- Displays

DisplayPane* MolecularMarker_DisplayManager::displayQuantitativePrecursorChromatogramForMarker(
    MolecularMarker* marker, MolecularReferenceGroup* reference, std::uint64_t mode, Chromatogram* chromatogram,
    bool storing) {
  if (!markersQuantifiedByMS() || marker == nullptr || chromatogram == nullptr) return nullptr;
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  const std::shared_ptr<IonVolume> volume = marker->ionVolumeFor(chromatogram, referenceID);
  mode = QuantityRules::markerDisplayMode(mode, typeOf(volume));
  const QuantityRules::Place place = QuantityRules::quantificationPlace(infoNumber(volume.get(), "mz"), infoNumber(volume.get(), "retentionTime"),
                                                       marker->mzValue().value_or(0.0),
                                                       marker->correlationBasedTimeInChromatogram(chromatogram));
  if (!(place.time > 0.0) || !(place.mz > 0.0)) return nullptr;
  const std::int64_t charge = QuantityRules::markerCharge(marker->charge(), sequenceMass(*marker), marker->mzValue());
  // The shift of the marker's labelled partner at the marker's (whole) charge.
  const double delta =
      reference != nullptr ? reference->deltaMZForPeptideSequenceCharge(marker->sequence().value_or(std::string()), charge) : 0.0;
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter::Request request{
      .chromatogram = chromatogram,
      .storedVolume = volume,
      .storesResult = storing,
      .quantificationType = static_cast<std::int64_t>(mode),
      .quantifier =
          [run, place, delta](std::int64_t type) {
            auto* in = run.as<Chromatogram>();
            if (in == nullptr) return ChromatographicQuantity{};
            return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
                *in, place.mz, place.time, delta != 0.0 ? place.mz - delta : 0.0, type, nullptr, nullptr);
          },
      .paneLinkKind = LinkKind::MarkerChromatogram};
  QPointer<MolecularMarker_DisplayManager> self(this);
  ManagedObjectHandle shownMarker(marker);
  ManagedObjectHandle shownReference(reference);
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownMarker, shownReference, run](double quantity, std::int64_t type) {
        auto* of = shownMarker.as<MolecularMarker>();
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->setIonVolumeValueOfMolecularMarker(quantity, *of, static_cast<std::uint64_t>(type), *in,
                                                   shownReference.as<MolecularReferenceGroup>());
      });
  if (shown.chromatogramPane != nullptr) focusHandBack_.start();
  return shown.chromatogramPane;
}

DisplayPane* MolecularMarker_DisplayManager::displayQuantitativeFragmentChromatogramForFragment(
    const std::shared_ptr<MarkerFragment>& fragment, std::uint64_t mode, Chromatogram* chromatogram, bool storing) {
  if (fragment == nullptr || chromatogram == nullptr) return nullptr;
  const std::optional<double> correlationTime = fragment->correlationBasedTimeIn(chromatogram);
  if (correlationTime.value_or(0.0) == 0.0) return nullptr;
  const std::shared_ptr<IonVolume> volume = fragment->ionVolumeFor(chromatogram);
  mode = QuantityRules::fragmentDisplayMode(mode, typeOf(volume));
  const QuantityRules::Place place = QuantityRules::quantificationPlace(infoNumber(volume.get(), "mz"), infoNumber(volume.get(), "retentionTime"),
                                                       fragment->mzValue(), correlationTime);
  if (!(place.time > 0.0) || !(place.mz > 0.0)) return nullptr;
  const MarkerFragmentGroup* fragments = fragment->markerFragmentGroup();
  const MolecularMarker* marker = fragments != nullptr ? fragments->molecularMarker() : nullptr;
  PrecursorSelection* selection = closestPrecursorToCoveringFragment(
      *chromatogram, marker != nullptr ? marker->mzValue().value_or(0.0) : 0.0, fragment->mzValue());
  if (selection == nullptr) {
    logInfo(displaysLogCategory, "No precursor selection of the run covers the fragment at m/z " +
                                     std::to_string(fragment->mzValue()) + "; its chromatogram is not shown.");
    return nullptr;
  }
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
            trace.setIsFragmentChromatogram(true);
            trace.setPrecursorSelection(precursor.as<PrecursorSelection>());
          },
      .paneLinkKind = LinkKind::MarkerChromatogram};
  QPointer<MolecularMarker_DisplayManager> self(this);
  std::weak_ptr<MarkerFragment> shownFragment = fragment;
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownFragment, run](double quantity, std::int64_t type) {
        const std::shared_ptr<MarkerFragment> of = shownFragment.lock();
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->setIonVolumeValueOfMarkerFragment(quantity, *of, static_cast<std::uint64_t>(type), *in);
      });
  if (shown.chromatogramPane != nullptr) focusHandBack_.start();
  return shown.chromatogramPane;
}

// ---- Storing a quantity

void MolecularMarker_DisplayManager::setIonVolumeValueOfMolecularMarker(double value, MolecularMarker& marker,
                                                                        std::uint64_t type, Chromatogram& chromatogram,
                                                                        MolecularReferenceGroup* reference) {
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  if (Expected<std::shared_ptr<IonVolume>> stored =
          marker.setIonVolumeValueWithTypeOfQuantificationInChromatogram(value, type, chromatogram, referenceID);
      !stored) {
    logWarning(displaysLogCategory, "A marker's quantity could not be stored: " + stored.error().message());
    return;
  }
  MolecularMarker_Display* pane = markerDisplay();
  const std::string identifier = MarkerColumnRules::identifierOf(
      reference != nullptr ? MarkerColumnRules::Kind::referenceQuantity : MarkerColumnRules::Kind::markerQuantity,
      uriOfObject(chromatogram), reference != nullptr ? uriOfObject(*reference) : std::string());
  const std::optional<std::size_t> row = rowOfMarker(&marker);
  if (pane == nullptr || !row) return;
  const int column = pane->markerModel()->columnIndex(identifier);
  if (column < 0) return;
  RestorableTableView* table = pane->molecularMarkerTable();
  table->viewport()->update(table->visualRect(pane->markerModel()->index(static_cast<int>(*row), column)));
}

void MolecularMarker_DisplayManager::setIonVolumeValueOfMarkerFragment(double value, MarkerFragment& fragment,
                                                                       std::uint64_t type, Chromatogram& chromatogram) {
  Expected<std::shared_ptr<IonVolume>> stored = fragment.setIonVolume(value, type, chromatogram);
  if (!stored || *stored == nullptr) {
    if (!stored) logWarning(displaysLogCategory, "A fragment's quantity could not be stored: " + stored.error().message());
    return;
  }
  MolecularMarker_Display* pane = markerDisplay();
  if (pane == nullptr) return;
  const int column = pane->fragmentModel()->columnIndex(uriOfObject(chromatogram));
  const auto& rows = markerFragmentsController();
  for (std::size_t row = 0; row < rows.count() && column >= 0; ++row)
    if (rows.objectAtArrangedIndex(row).get() == &fragment) {
      RestorableTableView* table = pane->fragmentIonTable();
      table->viewport()->update(table->visualRect(pane->fragmentModel()->index(static_cast<int>(row), column)));
      return;
    }
}

// ---- The cell actions

void MolecularMarker_DisplayManager::displayQuantitativePrecursorChromatogram(bool changing) {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  MolecularMarker* marker = selected.empty() ? nullptr : markerAtRow(*selected.begin());
  MolecularMarker_Display* pane = markerDisplay();
  if (marker == nullptr || pane == nullptr || !pane->hasMarkerColumn(clickedMarkerColumn_)) {
    restorableStateChanged();
    return;
  }
  if (changing && !markersQuantifiedByMS()) return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(clickedMarkerColumn_);
  Chromatogram* chromatogram = parsed ? chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  MolecularReferenceGroup* reference = parsed->referenceURI ? referenceGroupOfURI(*parsed->referenceURI) : nullptr;
  const std::optional<ManagedObjectID> referenceID =
      reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt;
  const std::optional<std::uint64_t> stored = typeOf(marker->ionVolumeFor(chromatogram, referenceID));
  const std::uint64_t mode = changing ? QuantityRules::alternativeMode(stored, quantifyByPeakMatching())
                                      : QuantityRules::plainMarkerMode(stored.value_or(0), quantifyByPeakMatching());
  displayQuantitativePrecursorChromatogramForMarker(marker, reference, mode, chromatogram, ModifierMap::current().option);
  restorableStateChanged();
}

void MolecularMarker_DisplayManager::displayQuantitativeFragmentChromatogram(bool changing) {
  const std::set<std::size_t>& selected = markerFragmentsController().selectionIndexes();
  MolecularMarker_Display* pane = markerDisplay();
  if (!selected.empty() && *selected.begin() < markerFragmentsController().count() && pane != nullptr &&
      pane->hasFragmentColumn(clickedFragmentColumn_)) {
    const std::shared_ptr<MarkerFragment> fragment = markerFragmentsController().objectAtArrangedIndex(*selected.begin());
    const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseFragmentTableColumn(clickedFragmentColumn_);
    if (Chromatogram* chromatogram = parsed ? chromatogramOfURI(parsed->chromatogramURI) : nullptr) {
      const std::uint64_t mode =
          changing ? QuantityRules::alternativeMode(typeOf(fragment->ionVolumeFor(chromatogram)), quantifyByPeakMatching()) : 0;
      displayQuantitativeFragmentChromatogramForFragment(fragment, mode, chromatogram, ModifierMap::current().option);
    }
  }
  restorableStateChanged();
}

void MolecularMarker_DisplayManager::setMarkerQuantityAcceptable(bool acceptable) {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  MolecularMarker* marker = selected.empty() ? nullptr : markerAtRow(*selected.begin());
  MolecularMarker_Display* pane = markerDisplay();
  if (marker == nullptr || pane == nullptr || !pane->hasMarkerColumn(clickedMarkerColumn_)) return;
  // A reference column flags the marker's volume relative to its group, in the run of its first part.
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(clickedMarkerColumn_);
  Chromatogram* chromatogram = parsed ? chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  const MolecularReferenceGroup* reference = parsed->referenceURI ? referenceGroupOfURI(*parsed->referenceURI) : nullptr;
  const std::shared_ptr<IonVolume> volume = marker->ionVolumeFor(
      chromatogram, reference != nullptr ? std::optional<ManagedObjectID>(reference->objectID()) : std::nullopt);
  if (volume == nullptr) return;
  volume->setAcceptableQuality(acceptable);
  if (pane->markerModel() != nullptr) pane->markerModel()->reloadData();
}

void MolecularMarker_DisplayManager::setFragmentQuantityAcceptable(bool acceptable) {
  const std::set<std::size_t>& selected = markerFragmentsController().selectionIndexes();
  MolecularMarker_Display* pane = markerDisplay();
  if (selected.empty() || *selected.begin() >= markerFragmentsController().count() || pane == nullptr ||
      !pane->hasFragmentColumn(clickedFragmentColumn_))
    return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseFragmentTableColumn(clickedFragmentColumn_);
  Chromatogram* chromatogram = parsed ? chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  const std::shared_ptr<IonVolume> volume =
      markerFragmentsController().objectAtArrangedIndex(*selected.begin())->ionVolumeFor(chromatogram);
  if (volume == nullptr) return;
  volume->setAcceptableQuality(acceptable);
  if (pane->fragmentModel() != nullptr) pane->fragmentModel()->reloadData();
}

// ---- Clicks and actions

void MolecularMarker_DisplayManager::setClickedColumn(Table table, std::string identifier) {
  if (table == Table::markers) clickedMarkerColumn_ = std::move(identifier);
  else if (table == Table::fragments) clickedFragmentColumn_ = std::move(identifier);
}

const std::string& MolecularMarker_DisplayManager::clickedColumn(Table table) const {
  return table == Table::fragments ? clickedFragmentColumn_ : clickedMarkerColumn_;
}

void MolecularMarker_DisplayManager::cellClicked(Table table, const std::string& identifier, bool option) {
  setClickedColumn(table, identifier);
  if (table == Table::fragments) {
    if (identifier == fragmentMZColumn) overlayFragmentChromatogram();
    else if (const auto parsed = MarkerColumnRules::parseFragmentTableColumn(identifier);
             parsed && parsed->kind == MarkerColumnRules::Kind::fragmentQuantity)
      displayQuantitativeFragmentChromatogram(option);
    return;
  }
  if (identifier == nameColumn) {
    // The name of a marker with a fragment spectrum of its own is a button that shows it.
    displayFragmentSpectrum();
    return;
  }
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(identifier);
  if (!parsed) return;
  if (parsed->kind == MarkerColumnRules::Kind::markerTime) overlayAllFragmentChromatograms();
  else if (parsed->kind == MarkerColumnRules::Kind::markerDetection) displayCorrelationMarkerChromatogram(option);
  else if (parsed->kind == MarkerColumnRules::Kind::markerQuantity || parsed->kind == MarkerColumnRules::Kind::referenceQuantity)
    displayQuantitativePrecursorChromatogram(option);
}

namespace {

constexpr std::string_view displayMarkerMZChromatogramSelector = "displayMarkerMZChromatogram:";
constexpr std::string_view displayFragmentChromatogramSelector = "displayFragmentChromatogram:";
constexpr std::string_view displayCorrelationMarkerChromatogramSelector = "displayCorrelationMarkerChromatogram:";
constexpr std::string_view overlayFragmentChromatogramSelector = "overlayFragmentChromatogram:";
constexpr std::string_view overlayAllFragmentChromatogramsSelector = "overlayAllFragmentChromatograms:";
constexpr std::string_view displayQuantitativePrecursorSelector = "displayQuantitativePrecursorChromatogram:";
constexpr std::string_view displayQuantitativePrecursorChangingSelector =
    "displayQuantitativePrecursorChromatogramChangingTypeOfQuantification:";
constexpr std::string_view displayQuantitativeFragmentSelector = "displayQuantitativeFragmentChromatogram:";
constexpr std::string_view displayQuantitativeFragmentChangingSelector =
    "displayQuantitativeFragmentChromatogramChangingTypeOfQuantification:";
constexpr std::string_view eliminateMarkerSelector = "eliminateMarkerFromQuantityCalculation:";
constexpr std::string_view includeMarkerSelector = "includeMarkerInQuantityCalculation:";
constexpr std::string_view eliminateFragmentSelector = "eliminateFragmentFromQuantityCalculation:";
constexpr std::string_view includeFragmentSelector = "includeFragmentInQuantityCalculation:";
constexpr std::string_view displayFragmentSpectrumSelector = "displayFragmentSpectrum:";
constexpr std::string_view displayMultipleSelectionFragmentSpectrumSelector = "displayMultipleSelectionFragmentSpectrum:";
constexpr std::string_view displayIsotopeDistributionWindowSelector = "displayIsotopeDistributionWindow:";

constexpr std::string_view managerSelectors[] = {
    displayMarkerMZChromatogramSelector,     displayFragmentChromatogramSelector,
    displayCorrelationMarkerChromatogramSelector, overlayFragmentChromatogramSelector,
    overlayAllFragmentChromatogramsSelector, displayQuantitativePrecursorSelector,
    displayQuantitativePrecursorChangingSelector, displayQuantitativeFragmentSelector,
    displayQuantitativeFragmentChangingSelector,  eliminateMarkerSelector,
    includeMarkerSelector,                   eliminateFragmentSelector,
    includeFragmentSelector,                 displayFragmentSpectrumSelector,
    displayMultipleSelectionFragmentSpectrumSelector, displayIsotopeDistributionWindowSelector,
};

}  // namespace

bool MolecularMarker_DisplayManager::respondsToAction(std::string_view selector) const {
  for (std::string_view known : managerSelectors)
    if (selector == known) return true;
  return MarkerFragmentGroup_DisplayManager::respondsToAction(selector);
}

void MolecularMarker_DisplayManager::performAction(std::string_view selector, QObject* sender) {
  // A menu item of the alternative kind (its Option variant) asks for the other quantification, as
  // an Option click on a cell does.
  const bool option = ModifierMap::current().option;
  if (selector == displayMarkerMZChromatogramSelector) displayMarkerMZChromatogram();
  else if (selector == displayFragmentChromatogramSelector) displayFragmentChromatogram();
  else if (selector == displayCorrelationMarkerChromatogramSelector) displayCorrelationMarkerChromatogram(option);
  else if (selector == overlayFragmentChromatogramSelector) overlayFragmentChromatogram();
  else if (selector == overlayAllFragmentChromatogramsSelector) overlayAllFragmentChromatograms();
  else if (selector == displayQuantitativePrecursorSelector) displayQuantitativePrecursorChromatogram(option);
  else if (selector == displayQuantitativePrecursorChangingSelector) displayQuantitativePrecursorChromatogram(true);
  else if (selector == displayQuantitativeFragmentSelector) displayQuantitativeFragmentChromatogram(option);
  else if (selector == displayQuantitativeFragmentChangingSelector) displayQuantitativeFragmentChromatogram(true);
  else if (selector == eliminateMarkerSelector) setMarkerQuantityAcceptable(false);
  else if (selector == includeMarkerSelector) setMarkerQuantityAcceptable(true);
  else if (selector == eliminateFragmentSelector) setFragmentQuantityAcceptable(false);
  else if (selector == includeFragmentSelector) setFragmentQuantityAcceptable(true);
  else if (selector == displayFragmentSpectrumSelector) displayFragmentSpectrum();
  else if (selector == displayMultipleSelectionFragmentSpectrumSelector) displayMultipleSelectionFragmentSpectrum();
  else if (selector == displayIsotopeDistributionWindowSelector) showIsotopeDistributionWindowForMarkers();
  else MarkerFragmentGroup_DisplayManager::performAction(selector, sender);
}

}  // namespace tessivane
