// StoredPeakModelChromatogram - a stored chromatogram as its chromatographic peak model reads it.
#include "stored/runs/StoredPeakModelChromatogram.h"

#include "numerics/peaks/PeakModelSpectrum.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/ReusedRunTraces.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// Lets a peak model work on a stored chromatogram without knowing the store. Simple questions are
// forwarded to the chromatogram, and a spectrum is handed out in a thin wrapper that reads through
// to the stored one. Traces are first looked for among those kept for the calling thread, and
// separations go to the registered operation with the reply translated to the model's type. Times
// and intensity sums are fetched as plain rows, where a missing or non-double value stays empty
// instead of turning into 0.
std::optional<double> doubleOf(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  if (value == nullptr) return std::nullopt;
  const PropertyValue* property = std::get_if<PropertyValue>(value);
  if (property == nullptr) return std::nullopt;
  if (const double* number = std::get_if<double>(property)) return *number;
  return std::nullopt;
}

// A stored spectrum as the peak model reads it; valid while the spectrum is.
class StoredPeakModelSpectrum final : public PeakModelSpectrum {
public:
  explicit StoredPeakModelSpectrum(const Spectrum& spectrum) : spectrum_(spectrum) {}

  std::optional<double> startX() const override { return spectrum_.startX(); }
  std::optional<double> endX() const override { return spectrum_.endX(); }
  std::vector<XYPoint> yExtremaBetweenXAndX(double x1, double x2) const override {
    // The namespace is spelled out because the member of the same name hides the free function;
    // the unqualified name would find the member.
    return tessivane::yExtremaBetweenXAndX(spectrum_, x1, x2);
  }

private:
  const Spectrum& spectrum_;
};

}  // namespace

std::optional<std::string> StoredPeakModelChromatogram::chromatogramName() const {
  return chromatogram_.chromatogramName();
}

std::optional<double> StoredPeakModelChromatogram::deltaTimeMin() const { return chromatogram_.deltaTimeMin(); }

std::shared_ptr<const SpectrumModel> StoredPeakModelChromatogram::spectrumModel() const {
  return chromatogram_.spectrumModel();
}

// Sets the model on the stored object and does no saving of its own here.
void StoredPeakModelChromatogram::saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) {
  chromatogram_.setSpectrumModel(std::move(model));
}

Expected<std::shared_ptr<Operation>>
StoredPeakModelChromatogram::characterizeChromatographicSeparationWithProgressUpdaterAndReply(
    ProgressUpdater progressUpdater, CharacterizationReply reply) {
  // The waiting side blocks until the operation has finished, so the reply comes on the
  // operation's own thread, before it finishes.
  auto tableReply = [reply = std::move(reply)](const Expected<std::optional<SeparationCharacterization>>& result) {
    // Three outcomes are kept apart: a failure passes its error on, a run without a
    // characterization replies with success and no table, and otherwise the table alone is passed
    // on. Each path replies exactly once, which the waiting side needs.
    if (!result) return reply(unexpected(result.error()));
    if (!*result) return reply(std::optional<ChromatographicPeakWidthTable>());
    reply(std::optional<ChromatographicPeakWidthTable>((*result)->table));
  };
  // The reply thread chosen here matters: a reply queued to the blocked caller's thread could not
  // run until the wait is over.
  return RunOperationRegistry::of(chromatogram_.managedObjectContext())
      .characterizeSeparation({.chromatogram = chromatogram_,
                               .progressUpdater = std::move(progressUpdater),
                               .reply = std::move(tableReply),
                               .replyThread = SeparationReplyThread::operationThread});
}

std::shared_ptr<PeakModelSpectrum> StoredPeakModelChromatogram::spectrumAtTimePoint(double time) const {
  const Spectrum* spectrum = tessivane::spectrumAtTimePoint(chromatogram_, time);
  // No spectrum at that time gives null rather than an empty wrapper, so callers must test the
  // result.
  if (spectrum == nullptr) return nullptr;
  return std::make_shared<StoredPeakModelSpectrum>(*spectrum);
}

Interval StoredPeakModelChromatogram::timeSpan() const { return chromatogram_.timeSpan(); }

std::vector<XYPoint> StoredPeakModelChromatogram::chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
    double x1, double x2, double time1, double time2, std::size_t samplingSteps) const {
  // Null means that nothing is kept for this thread, and the trace is then computed directly on
  // each call.
  ReusedRunTraces* const reused = ReusedRunTraces::ofCallingThread();
  if (reused == nullptr)
    return tessivane::chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(chromatogram_, x1, x2, time1, time2,
                                                                                    samplingSteps);
  // The key holds every argument that shapes the trace, plus context and object ID, so equal
  // ranges of two chromatograms do not mix. A new parameter of the computation has to be added
  // here too, or a trace made with another value would be returned.
  const ReusedRunTraces::Window window{chromatogram_.managedObjectContext(), chromatogram_.objectID(), x1, x2, time1,
                                       time2, samplingSteps};
  if (const std::vector<XYPoint>* kept = reused->find(window)) return *kept;
  std::vector<XYPoint> points = tessivane::chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      chromatogram_, x1, x2, time1, time2, samplingSteps);
  // The points are stored before they are returned, so the next call with the same window on this
  // thread can find them.
  reused->keep(window, points);
  return points;
}

std::vector<SpectrumTimeAndIntensitySum> StoredPeakModelChromatogram::nativeSpectrumTimesAndIntensitySums() const {
  Expected<Predicate> predicate = Predicate::withFormat("chromatogramNative == %@", {&chromatogram_});
  // An unusable predicate and a failed fetch both end in an empty list, which the caller cannot
  // tell from a chromatogram without spectra.
  if (!predicate) return {};
  FetchRequest request;
  request.entityName = "Spectrum";
  // Restricts the rows to the Spectrum entity itself; objects of entities derived from it do not
  // contribute sums.
  request.includesSubentities = false;
  request.predicate = std::move(*predicate);
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::property(std::string(Spectrum::Keys::startX2)),
                               PropertyToFetch::property(std::string(Spectrum::Keys::ySum))};
  // Distinct rows are requested over start time and sum, so two spectra that agree in both can
  // appear as one. The number of rows is therefore not a count of spectra.
  request.returnsDistinctResults = true;
  request.sortDescriptors = {SortDescriptor{std::string(Spectrum::Keys::startX2)}};
  Expected<std::vector<FetchedDictionary>> rows =
      chromatogram_.managedObjectContext()->executeFetchRequestForDictionaries(request);
  if (!rows) {
    logError(storedLogCategory, rows.error().message());
    return {};
  }
  std::vector<SpectrumTimeAndIntensitySum> sums;
  sums.reserve(rows->size());
  for (const FetchedDictionary& row : *rows)
    sums.push_back({doubleOf(row, Spectrum::Keys::startX2), doubleOf(row, Spectrum::Keys::ySum)});
  return sums;
}

}  // namespace tessivane
