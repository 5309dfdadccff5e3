/*
 * Quantifies one ion in a chromatogram and shows what was measured in a linked pane. The entry
 * point present settles the quantification type and the m/z shift to the reference partner,
 * measures through quantify, and then takes one of two paths. Relative peak heights are shown as
 * two bands in the spectrum under the peak; other results become a stored ion trace in a
 * chromatogram pane, with the fitted curve or the integrated range drawn over it. On the second
 * path quantities go to the caller's store, at once and again through a transmitter whenever the
 * pane reports another range. Both paths draw their feedback under one key of the info layer, so
 * new feedback replaces the old.
 */
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"

#include <QtCore/QPointer>
#include <QtGui/QPainterPath>

#include <optional>
#include <string>
#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedTraceStore.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {
namespace {

constexpr std::string_view drawingPurpose = "drawing";
constexpr double feedbackLineWidth = 3.0;

// Without a volume or without the key the answer is nullopt, which quantify reads as a place still
// to be found.
std::optional<double> infoNumber(const IonVolume* volume, std::string_view key) {
  if (volume == nullptr) return std::nullopt;
  const ArchiveValue::Dictionary& info = volume->quantificationInfo();
  const auto found = info.find(std::string(key));
  return found != info.end() ? found->second.doubleValue() : std::nullopt;
}

// Gives nullptr both for no pane and for a pane run by another kind of manager, so callers need a
// single check.
Spectrum_DisplayManager* spectrumManagerOf(DisplayPane* pane) {
  return pane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(pane->displayManager()) : nullptr;
}

// Bands take their height from the spectrum being shown, so this has to be asked for the trace or
// spectrum that is drawn and not for the one shown before.
double halfHeightOf(const SpectrumSingle& shown) {
  return bandHalfHeight(shown.yMin(), yMaxWithContext(shown, drawingPurpose));
}

QPainterPath bandPath(double x, double width, double halfHeight) {
  const DataBand band = feedbackBand(x, width, halfHeight);
  QPainterPath path;
  path.addRect(QRectF(band.x, band.y, band.width, band.height));
  return path;
}

// Closing the subpath joins the last point to the first, which lets the curve be filled like a
// band. The early return matters because front() of an empty vector is undefined.
QPainterPath polylinePath(const std::vector<XYPoint>& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front().x, points.front().y);
  for (std::size_t index = 1; index < points.size(); ++index) path.lineTo(points[index].x, points[index].y);
  path.closeSubpath();
  return path;
}

void redrawLayer(DrawContainer& layer) {
  layer.update();
  if (QWidget* pane = layer.parentWidget()) pane->update();
}

// Shows trace in the pane of manager: its reconstruction stops, the title follows, the whole trace is drawn.
void showTrace(Spectrum_DisplayManager& manager, DisplayPane& pane, ChromatogramSpectrum& trace) {
  if (const std::shared_ptr<Operation>& running = manager.reconstructionOperation(); running && !running->isFinished())
    running->cancel();
  pane.displayTitleOfContent();
  if (SpectrumView* view = manager.spectrumView()) view->setSpectrum(&trace);
  manager.drawSpectrum();
}

using Request = QuantitativeChromatogramPresenter::Request;

// The identification goes before the group's peptide, as in sequenceOf and contextOf, so charge,
// sequence and context come from the same object. An unknown charge stays nullopt.
std::optional<std::int64_t> chargeOf(const Request& request) {
  std::optional<std::int32_t> charge;
  if (request.peptide != nullptr) charge = request.peptide->charge();
  else if (request.groupPeptide != nullptr) charge = request.groupPeptide->chargeState();
  return charge ? std::optional<std::int64_t>(*charge) : std::nullopt;
}

std::string sequenceOf(const Request& request) {
  if (request.peptide != nullptr) return request.peptide->sequence().value_or("");
  return request.groupPeptide != nullptr ? request.groupPeptide->sequence().value_or("") : std::string();
}

ManagedObjectContext* contextOf(const Request& request) {
  if (request.peptide != nullptr) return request.peptide->managedObjectContext();
  return request.groupPeptide != nullptr ? request.groupPeptide->managedObjectContext() : nullptr;
}

}  // namespace

// The defaults are read once here and the presenter keeps the copy, so a later change of the
// defaults reaches only settings read after it.
QuantitativeChromatogramPresenter::Settings QuantitativeChromatogramPresenter::Settings::fromDefaults() {
  const UserDefaults& defaults = UserDefaults::standard();
  return Settings{.quantifyByPeakMatching = quantifyByPeakMatchingFromDefaults(),
                  .multipleIsotopes = defaults.boolForKey("multipleIsotopePeptideQuantification")};
}

QuantitativeChromatogramPresenter::QuantitativeChromatogramPresenter(DisplayPane_DisplayManager& owner, Settings settings)
    : owner_(owner), settings_(settings) {}

// The shift is the ion's m/z minus its partner's, the sign on which quantify and
// showRelativePeakHeight rely when they subtract it. A missing reference, context, group or
// partner leaves the mass shift at 0.0 rather than failing.
double QuantitativeChromatogramPresenter::mzShiftOfReference(const Request& request) {
  if (!request.referenceID || (request.peptide == nullptr && request.groupPeptide == nullptr)) return 0.0;
  double massShift = 0.0;
  if (request.referenceKind == QuantityReferenceKind::molecularReferenceGroup) {
    ManagedObjectContext* context = contextOf(request);
    // A missing context is turned into an error value, so it and a failed lookup both end in the
    // null group below.
    Expected<ManagedObject*> found = context != nullptr ? context->existingObjectWithID(*request.referenceID)
                                                        : Expected<ManagedObject*>(unexpected(Error::unsupported("no context")));
    const auto* group = found ? dynamic_cast<const MolecularReferenceGroup*>(*found) : nullptr;
    if (group != nullptr) massShift = group->deltaMassForPeptideSequence(sequenceOf(request));
  } else if (request.referenceKind == QuantityReferenceKind::proteinGroup && request.peptide != nullptr) {
    // Only identifications have reference peptides; a protein group's peptide has no such partner.
    Peptide* reference = request.peptide->referencePeptide();
    const Protein* protein = reference != nullptr ? reference->protein() : nullptr;
    const ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
    // The reference peptide counts only when its protein belongs to the very group the request
    // names; for another group the mass shift stays 0.0.
    if (group != nullptr && group->objectID() == *request.referenceID) massShift = reference->deltaMassToPeptide(*request.peptide);
  }
  return mzShiftOfPartner(massShift, chargeOf(request));
}

// The sources are tried in a fixed order: the request's own quantifier, then a given ion place,
// then a peptide. The last part dereferences groupPeptide when there is no identification, so one
// of the two must be set; present checks this before calling.
ChromatographicQuantity QuantitativeChromatogramPresenter::quantify(const Request& request, std::int64_t type,
                                                                    double mzShift) const {
  if (request.quantifier) return request.quantifier(type);
  // A bare ion place has no partner, so the reference m/z is 0.0 and mzShift is not used.
  if (request.ionPlace)
    return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
        *request.chromatogram, request.ionPlace->mz, request.ionPlace->time, 0.0, type, nullptr, nullptr);
  const IonVolume* stored = request.storedVolume.get();
  const std::optional<double> storedMz = infoNumber(stored, "mz");
  const std::optional<double> storedTime = infoNumber(stored, "retentionTime");
  const auto z = static_cast<double>(countedCharge(chargeOf(request)));
  Chromatogram& run = *request.chromatogram;
  // 0.0 stands for an unknown m/z or time. If both are stored they are used as they are, so a
  // repeated quantification measures at the same place; if either is missing, the place is worked
  // out from the stored values and the peptide's own.
  QuantificationPlace place{storedMz.value_or(0.0), storedTime.value_or(0.0)};
  if (place.mz == 0.0 || place.time == 0.0) {
    if (request.peptide != nullptr) {
      // An identification's time is asked for the chromatogram its fragment spectrum came from,
      // which may differ from the run being quantified; without a fragment spectrum nullptr is
      // passed. A group's peptide is asked for its time in the run itself.
      Chromatogram* acquiredIn = request.fragmentSpectrum != nullptr ? request.fragmentSpectrum->precursorChromatogram() : nullptr;
      place = quantificationPlace(storedMz, storedTime, request.peptide->mz().value_or(0.0), mzShift,
                                  request.peptide->retentionTimeInChromatogram(acquiredIn, true));
    } else {
      place = quantificationPlace(storedMz, storedTime, groupPeptideMz(request.groupPeptide->monoisotopicMass(), chargeOf(request)),
                                  mzShift, request.groupPeptide->retentionTimeInChromatogram(&run, true));
    }
  }
  // A reference m/z of 0.0 means no partner. For example, a place at m/z 504.0 with a shift of 4.0
  // gives a partner at 500.0, and at z = 2 a mass shift of 8.0.
  double referenceMz = mzShift == 0.0 ? 0.0 : place.mz - mzShift;
  double massShift = mzShift * z;
  // An explicit normalising m/z replaces the partner derived from the reference, and the mass
  // shift is computed again to match. With the place at 504.0, a normalising m/z of 498.0 and z =
  // 2 it becomes 12.0; a normalising m/z of 0.0 switches the comparison off.
  if (request.normalisingMz) {
    referenceMz = *request.normalisingMz;
    massShift = referenceMz == 0.0 ? 0.0 : (place.mz - referenceMz) * z;
  }
  // The isotope quantification works on masses, so the place's m/z loses one proton mass and is
  // multiplied by the charge. When it finds nothing, a default quantity is returned, and callers
  // see an ordinary result without ranges.
  if (settings_.multipleIsotopes) {
    std::optional<ChromatographicQuantity> isotopes =
        quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
            run, (place.mz - quantityDisplayProtonMass) * z, static_cast<std::int64_t>(z), place.time, massShift, type,
            nullptr);
    return isotopes.value_or(ChromatographicQuantity{});
  }
  return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
      run, place.mz, place.time, referenceMz, type, nullptr, nullptr);
}

// Returns an empty outcome when there is no chromatogram or nothing to quantify. A request counts
// as an ion when it brings a place or a quantifier, and then needs no peptide.
QuantitativeChromatogramPresenter::Outcome QuantitativeChromatogramPresenter::present(const Request& request,
                                                                                      const QuantityStore& store) {
  const bool ion = request.ionPlace.has_value() || static_cast<bool>(request.quantifier);
  if ((request.peptide == nullptr && request.groupPeptide == nullptr && !ion) || request.chromatogram == nullptr) return {};
  const std::int64_t storedType =
      request.storedVolume ? static_cast<std::int64_t>(request.storedVolume->typeOfQuantification()) : 0;
  // A type named in the request wins. Otherwise it follows from the stored volume's type (0
  // without a volume), the wish to change the mode and the peak matching setting.
  const std::int64_t type = request.quantificationType.value_or(
      requestedQuantificationType(storedType, request.changing, settings_.quantifyByPeakMatching));
  const double mzShift = mzShiftOfReference(request);
  const ChromatographicQuantity result = quantify(request, type, mzShift);
  // The comparison of two peaks needs the partner that mzShift describes, so requests with a
  // normalising m/z and bare ions take the ion chromatogram instead. On this path the store is not
  // called and the outcome names no pane.
  if (type == QuantificationType::relativePeakHeight && !request.normalisingMz && !ion) {
    showRelativePeakHeight(request, result, mzShift);
    return {type, nullptr};
  }
  return {type, showIonChromatogram(request, result, type, store)};
}

// The trace is stored before a pane is looked for, because a newly made pane is built around it.
// If storing fails, the function ends before any pane or quantity is touched.
DisplayPane* QuantitativeChromatogramPresenter::showIonChromatogram(const Request& request,
                                                                    const ChromatographicQuantity& result,
                                                                    std::int64_t type, const QuantityStore& store) {
  Chromatogram& run = *request.chromatogram;
  ChromatogramSpectrum* trace = nullptr;
  if (result.precursorChromatogramData && !result.precursorChromatogramData->xValues.empty()) {
    const Interval range = result.integrationRange;
    // The range is a start and a length, while the trace wants two ends: a location of 20.0 and a
    // length of 1.5 give 20.0 to 21.5.
    DerivedTraceContent content{.fileStem = request.traceFileStem ? request.traceFileStem(range.location, range.length)
                                                                  : quantitativeTraceFileStem(range.location, range.length),
                                .xValues = result.precursorChromatogramData->xValues,
                                .yValues = result.precursorChromatogramData->yValues,
                                .startX2 = range.location,
                                .endX2 = range.location + range.length,
                                .selectionInfo = quantitativeTraceSelectionInfo(range.location, range.length)};
    // Bare ions never go through the isotope quantification in quantify, so they keep the plain
    // name and selection info even when the setting is on.
    if (settings_.multipleIsotopes && !request.ionPlace && !request.quantifier) {
      content.spectrumName = multipleIsotopeTraceName(chargeOf(request).value_or(0), result.numberOfIsotopes);
      if (result.selectionInfo) content.selectionInfo = result.selectionInfo;
    }
    Expected<ChromatogramSpectrum*> stored = DerivedTraceStore::storeTrace(run, content);
    // A trace without its points is not shown as if it had none: the pane keeps what it shows.
    if (!stored) return nullptr;
    trace = *stored;
    // Runs before the pane is located, so what the caller adds to the trace is there when it is
    // first shown.
    if (request.completeTrace) request.completeTrace(*trace);
  }

  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      owner_, request.paneLinkKind, paneIsExactly<ChromSpectrum_Display>,
      [trace](const PaneEnvironment& environment) {
        return makeManager<Spectrum_DisplayManager>(environment,
                                                    std::string(Spectrum_DisplayManager::chromSpectrumViewNib), trace);
      },
      LinkedPaneLocator::Placement::secondColumnOfFirstRow);
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(located.pane);
  Spectrum_DisplayManager* manager = spectrumManagerOf(located.pane);
  // The link may lead to a pane of another kind. That pane is handed back untouched, and the trace
  // just stored is dropped unless something shows it.
  if (pane == nullptr || manager == nullptr) {
    if (located.pane != nullptr)
      logWarning(displaysLogCategory, "The pane linked for quantitative ion chromatograms shows no chromatogram.");
    DerivedTraceStore::discardUnlessShown(trace);
    return located.pane;
  }
  // Without trace points the pane keeps its content, and the result does not reach the store.
  if (trace == nullptr) return pane;

  showTrace(*manager, *pane, *trace);
  // Must come before the feedback is set below, as clearing the layer later would remove that too.
  if (request.clearsInfoLayer) manager->infoDisplayManager().view()->managedDrawElements().clear();
  const double halfHeight = halfHeightOf(*trace);
  std::vector<QPainterPath> feedback;
  // For a bare ion the stored type is corrected below to what was really measured: a fitted area
  // when there are peak parameters, an integral when there is only a range. A peptide's quantity
  // keeps the type asked for.
  std::int64_t storedType = type;
  // A fitted peak goes before a range when the result has both. Its transmitter is removed, so a
  // range picked in the pane afterwards does not overwrite the fitted quantity.
  if (result.chromatographicPeakModelParameters) {
    std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
    if (model != nullptr) feedback.push_back(polylinePath(model->peakShapePathForParameters(result.chromatographicPeakModelParameters)));
    pane->setQuantityTransmitter(nullptr);
    if (request.ionPlace || request.quantifier) storedType = QuantificationType::fittedPeakArea;
  } else if (result.quantityDeterminationRange) {
    feedback.push_back(bandPath(result.quantityDeterminationRange->location, result.quantityDeterminationRange->length, halfHeight));
    if (request.ionPlace || request.quantifier) storedType = QuantificationType::dataIntegral;
    // Handed over after storedType is settled, since the transmitter copies it and stores later
    // quantities under the same type.
    giveTransmitter(*pane, halfHeight, storedType, store);
  } else {
    // Nothing was measured: no band, and no range chosen here may change the former peptide's quantity.
    pane->setQuantityTransmitter(nullptr);
  }
  setIntegrationFeedback(*manager->infoDisplayManager().view(), feedback);
  if (request.storesResult && store) store(result.quantity, storedType);
  // Only a pane made by this call still needs its subviews laid out; one that was already there
  // keeps its layout.
  if (located.made) pane->resizeSubviewsWithOldSize(pane->boundsSize());
  return pane;
}

// The transmitter outlives this call, so it copies the store, the type and the band height and
// holds the pane by a guarded pointer. The quantity is stored before the pane is checked, so it is
// kept even if the pane is gone. Times of 20.0 and 21.5 redraw the band at 20.0 with a width of
// 1.5.
void QuantitativeChromatogramPresenter::giveTransmitter(ChromSpectrum_Display& pane, double halfHeight,
                                                        std::int64_t type, const QuantityStore& store) {
  QPointer<ChromSpectrum_Display> shown(&pane);
  pane.setQuantityTransmitter([shown, halfHeight, type, store](float quantity, double lowerTime, double upperTime) {
    if (store) store(quantity, type);
    if (shown == nullptr) return;
    setIntegrationFeedback(*shown->spectrumDisplayManager().infoDisplayManager().view(),
                           {bandPath(lowerTime, upperTime - lowerTime, halfHeight)});
  });
}

// Needs both the range in time and the m/z actually found; without either, the linked pane is left
// as it is.
void QuantitativeChromatogramPresenter::showRelativePeakHeight(const Request& request,
                                                               const ChromatographicQuantity& result, double mzShift) {
  Chromatogram& run = *request.chromatogram;
  if (!result.quantityDeterminationRange || !result.determinedPrecursorMZ) {
    logInfo(displaysLogCategory, "No peak was found to compare with its reference partner; nothing is shown.");
    return;
  }
  const Interval range = *result.quantityDeterminationRange;
  // The spectrum is taken at a fixed fraction of the way through the range: for a start of 30.0
  // and a length of 2.0, the time is 30.0 plus 2.0 times that fraction.
  Spectrum* spectrum = spectrumAtTimePoint(run, range.location + referencePeakSpectrumFraction * range.length);
  if (spectrum == nullptr) return;
  const double mz = *result.determinedPrecursorMZ;
  // Undoes the shift from the m/z that was found, not the expected one: a peak at 504.0 with a
  // shift of 4.0 has its partner at 500.0.
  const double partnerMz = mz - mzShift;

  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      owner_, LinkKind::ReferenceIonSpectrum, paneIsExactly<Spectrum_Display>,
      [spectrum](const PaneEnvironment& environment) {
        return makeManager<Spectrum_DisplayManager>(environment, std::string(Spectrum_DisplayManager::spectrumViewNib),
                                                    spectrum);
      },
      LinkedPaneLocator::Placement::secondColumnOfFirstRow);
  Spectrum_DisplayManager* manager = spectrumManagerOf(located.pane);
  if (manager == nullptr) return;
  // A pane made just now already got the spectrum from its maker, so only one found open has to be
  // switched to it.
  if (SpectrumView* view = manager->spectrumView(); view != nullptr && !located.made) view->setSpectrum(spectrum);
  located.pane->displayTitleOfContent();
  const MzWindow window = referencePeakWindow(mz, partnerMz);
  manager->drawSpectrumFromXToX(window.from, window.to);

  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  const double halfHeight = halfHeightOf(*spectrum);
  std::vector<QPainterPath> bands;
  // A peak whose extent the model cannot tell gets no band, so there may be two, one or none. With
  // none, the call below still removes the bands of the peptide shown before.
  for (double peak : {mz, partnerMz})
    if (const std::optional<Interval> extent = model != nullptr ? model->peakExtensionWithMaximumAtX(peak) : std::nullopt)
      bands.push_back(bandPath(extent->location, extent->length, halfHeight));
  setIntegrationFeedback(*manager->infoDisplayManager().view(), bands);
  if (located.made) located.pane->resizeSubviewsWithOldSize(located.pane->boundsSize());
}

// Replaces the feedback as a whole and leaves the layer's other elements alone. No paths erase the
// entry, a single path is stored as one element and several as a list.
void QuantitativeChromatogramPresenter::setIntegrationFeedback(DrawContainer& infoLayer,
                                                               const std::vector<QPainterPath>& paths) {
  DrawContainer::Drawables elements;
  for (const QPainterPath& path : paths) {
    auto element = std::make_shared<DrawElement>();
    element->setGraphic(BezierPath{.path = path, .lineWidth = feedbackLineWidth});
    element->setStrokeColor(Color::sRGB(0.0, 1.0, 0.0, 0.2));
    element->setFillColor(Color::sRGB(0.8, 0.8, 0.8, 0.25));
    element->setFillBezierPath(true);
    element->setLineWidth(feedbackLineWidth);
    element->setDrawView(&infoLayer);
    elements.push_back(std::move(element));
  }
  DrawContainer::ManagedDrawElements& managed = infoLayer.managedDrawElements();
  const std::string key(integrationFeedbackKey);
  if (elements.empty()) managed.erase(key);
  else if (elements.size() == 1) managed[key] = elements.front();
  else managed[key] = std::move(elements);
  // Also needed after an erase, so that the former feedback disappears from the screen.
  redrawLayer(infoLayer);
}

}  // namespace tessivane
