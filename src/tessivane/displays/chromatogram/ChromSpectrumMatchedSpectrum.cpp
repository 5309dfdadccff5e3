/*
 * Finds the spectrum behind one selected chromatographic peak and opens it beside the trace. The
 * band's time range gives the apex, which selects the spectrum, and the trace points in that
 * range, which are matched against it. The kind of trace decides where the search goes, but both
 * branches leave the same three results: spectrum, answer and view type. The pane is opened only
 * after the match has succeeded, so an earlier exit leaves the arrangement of panes as it was.
 */
#include "tessivane/displays/chromatogram/ChromSpectrumMatchedSpectrum.h"


#include <string>
#include <string_view>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

namespace {

// The pane class and the code table each hold this number; the build stops if they drift apart.
static_assert(ChromSpectrum_Display::matchedSpectrumErrorCode == DisplaysErrorCodes::code("matchedSpectrumNotShown"));

constexpr std::string_view drawingPurpose = "drawing";
constexpr std::string_view precursorTitle = "The determination of precursor ions can not proceed.";
constexpr std::string_view fragmentTitle = "The evaluation of fragment ions can not proceed. ";
constexpr std::string_view fragmentTitleWithoutBlank = "The evaluation of fragment ions can not proceed.";
constexpr std::string_view matchedSpectrumError = "Error when trying to show matched spectrum.";
constexpr std::string_view matchingFragmentsNotFound = "Matching fragment peaks could not be found.";

// Passes neither a window nor a handler, so callers just return afterwards without waiting for an
// answer. The title goes over with its length because a string_view need not end in a null
// character.
void refuseMatchedSpectrum(std::string_view title, const char* informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
  alert->setInformativeText(QString::fromUtf8(informative));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

// The time range (start, width) of the graphic of a selection band; zero without a path.
Interval selectedPeakRange(const Drawable& band) {
  const auto* element = dynamic_cast<const DrawElement*>(&band);
  const auto* path = element != nullptr ? std::get_if<BezierPath>(&element->graphic()) : nullptr;
  if (path == nullptr) return Interval{};
  // The extent is used as times of the trace, so the band's path has to be in data coordinates,
  // not in pixels.
  const QRectF extent = path->path.boundingRect();
  return Interval{extent.x(), extent.width()};
}

}  // namespace

ChromSpectrumMatchedSpectrum::ChromSpectrumMatchedSpectrum(ChromSpectrum_Display& pane) : pane_(pane) {}

void ChromSpectrumMatchedSpectrum::show() {
  // The key is read before anything else: looking things up may take a moment.
  const bool preferringLargeFragments = ModifierMap::current().option;
  ChromatogramSpectrum* trace = pane_.shownTrace();
  Chromatogram* run = trace != nullptr ? trace->chromatogram() : nullptr;
  // A run whose parallel fragmentation flag is unset is treated like one without it.
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return;
  const bool fragmentTrace = trace->isFragmentChromatogram().value_or(false);
  // The title names what is being looked for, not what is shown: a fragment trace leads to
  // precursors.
  const std::string_view title = fragmentTrace ? precursorTitle : fragmentTitle;
  const DrawContainer::Drawables& bands = pane_.layers().viewOfSpectrumSelection()->drawElements();
  if (bands.size() != 1) {
    refuseMatchedSpectrum(title, "Exactly one chromatographic peak needs to be selected.");
    return;
  }
  const Interval peak = selectedPeakRange(*bands.front());
  XYPoint apex;
  // Of two or more extrema the second is taken as the apex. With fewer, the point closest to the
  // middle of the band stands in: a band starting at 20.0 with width 0.4 asks for time 20.2.
  if (const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*trace, peak.location, peak.end(), drawingPurpose);
      extrema.size() >= 2) {
    apex = extrema[1];
  } else {
    apex = closestPointToXValue(*trace, peak.location + 0.5 * peak.length, drawingPurpose);
    // A default point, with both values zero, is read as no point found.
    if (apex == XYPoint{}) {
      refuseMatchedSpectrum(fragmentTrace ? precursorTitle : fragmentTitleWithoutBlank, "No selected chromatographic peak could be found.");
      return;
    }
  }
  const std::vector<XYPoint> peakData = dataArrayBetweenXAndX(*trace, peak.location, peak.end());
  SpectrumSingle* matched = nullptr;
  // Holds one of three outcomes: empty when there is nothing to match against, an error, or the
  // evaluated peaks. The branches return on an error and the check after them on empty, which is
  // what makes the double dereference at the end valid.
  ChromatographicPeakMatchAnswer answer;
  std::string_view viewType;
  if (fragmentTrace) {
    Spectrum* spectrum = spectrumAtTimePoint(*run, apex.x);
    // Steps back one spectrum where there is one; the first spectrum of a run stands for itself.
    if (spectrum != nullptr && spectrum->formerSpectrum() != nullptr) spectrum = spectrum->formerSpectrum();
    if (spectrum == nullptr) return;
    answer = spectrum->chromatographicPeakMatchValueForData(peakData);
    if (answer && !*answer) {
      const Error error = customErrorWithDomainCodeErrorMessage((*answer).error(), std::string(tessivaneErrorDomain),
                                                                ChromSpectrum_Display::matchedSpectrumErrorCode, std::string(matchedSpectrumError));
      pane_.reportSink().report(Report{ReportStyle::critical, error.message(), std::string(), error});
      return;
    }
    matched = spectrum;
    viewType = "ParallelFrag_SpectrumView";
  } else {
    // For a trace the X2 values bound its m/z window, so a window from 400 to 401 looks for a
    // precursor covering 400.5.
    const double centre = (trace->startX2().value_or(0.0) + trace->endX2().value_or(0.0)) * 0.5;
    PrecursorSelection* precursor = precursorSelectionCoveringPreferringLargeFragments(*run, centre, preferringLargeFragments);
    FragmentSpectrum* fragment = precursor != nullptr ? precursor->fragmentSpectrumAtTimePoint(apex.x) : nullptr;
    if (fragment == nullptr) return;
    answer = fragment->chromatographicPeakMatchValueForData(peakData);
    if (answer && !*answer) {
      presentErrorWithMessage((*answer).error(), std::string(matchingFragmentsNotFound), pane_.reportSink());
      return;
    }
    matched = fragment;
    viewType = "ParallelFrag_FragSpectrumView";
  }
  if (!answer) return;  // the spectrum has nothing to match against
  PaneGridHost* host = pane_.gridHost();
  if (host == nullptr) return;
  const Point place = pane_.viewLocationInWindow();
  const Value::Dictionary context{
      {std::string(PaneKindRegistry::viewTypeKey), Value(std::string(viewType))},
      {"position", Value(Value::Array{Value(place.x), Value(place.y)})},
  };
  auto shown = std::dynamic_pointer_cast<ParallelFragSpectrum_DisplayManager>(
      pane_.paneEnvironment().requests().openPane(
          {.nextTo = &pane_, .dataObject = RepresentedObject{.storedObject = matched}, .context = context}));
  // The cast gives null both when no pane opened and when one of another class did; the spectrum
  // results can be set only on this class.
  if (shown == nullptr) return;
  shown->setEvaluatedSpectrumPeaks(**answer);
  shown->setChromatographicTimeInterval(peak);
  shown->setInfoText(pane_.spectrumDisplayManager().titleOfContent());
}

}  // namespace tessivane
