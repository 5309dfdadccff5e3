// ChromatogramImportCompletion - the two null spectra of a run of fragment spectra only.
#include <fmt/format.h>

#include <variant>
#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/ChromatogramImportCompletion.h"
#include "rawforge/ContextQueueWork.h"
#include "rawforge/FormatImportOperation.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// A run whose fragment spectra all start before this (minutes) puts its second null spectrum at
// nullSpectraFallbackTime.
constexpr double nullSpectraEarliestEnd = 1.0;
constexpr double nullSpectraFallbackTime = 10.0;

// The start time of the run's last fragment spectrum; 0 without one.
double lastFragmentSpectrumStart(ManagedObjectContext& context, Chromatogram& chromatogram) {
  FetchRequest request{.entityName = std::string(FragmentSpectrum::entityName)};
  request.predicate =
      Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &chromatogram);
  request.sortDescriptors = {SortDescriptor{.key = std::string(Spectrum::Keys::startX2), .ascending = false}};
  request.fetchLimit = 1;
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::property(std::string(Spectrum::Keys::startX2))};
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows || rows->empty()) return 0.0;
  const FetchedValue* found = rows->front().value(Spectrum::Keys::startX2);
  const PropertyValue* value = found == nullptr ? nullptr : std::get_if<PropertyValue>(found);
  const double* time = value == nullptr ? nullptr : std::get_if<double>(value);
  return time == nullptr ? 0.0 : *time;
}

struct NullSpectrumPoints {
  std::vector<double> x;
  std::vector<double> y;
};

}  // namespace

void ChromatogramImportCompletion::addNullSpectraToChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  // What the null spectra are saved with comes after the run's own changes; save failures show in
  // the save phase that follows.
  ignoreResult(operationContext_.save(), "a failure shows in the save phase that follows");
  ignoreResult(saveOnContextQueue(serviceContext_), "a failure shows in the save phase that follows");

  NullSpectrumPoints points;
  for (const XYPoint& point : nullSpectrumDataPoints(*chromatogram)) {
    points.x.push_back(point.x);
    points.y.push_back(point.y);
  }
  DataFileBatch file(spectrumFolder_.url, nullptr);
  std::string name(nullSpectrumFileName);
  for (int suffix = 1; file.exists(name); ++suffix) name = fmt::format("{}-{}", nullSpectrumFileName, suffix);
  const std::string relativePath = spectrumFolder_.relativePath + "/" + name;

  // Both share one file: it is written and made durable once, before the save that names it.
  std::vector<Spectrum*> made;
  auto makeNullSpectrum = [&](double start, Spectrum* former) -> Expected<Spectrum*> {
    Expected<Spectrum*> inserted = operationContext_.insertNewObject<Spectrum>(Spectrum::entityName);
    if (!inserted) return inserted;
    made.push_back(*inserted);
    Spectrum& spectrum = **inserted;
    spectrum.setIsPermanent(true);
    spectrum.setChromatogramNative(chromatogram);
    spectrum.setPolarity(true);
    Expected<Data> bytes = encodeImportedPointsWithXValuesYValuesForRelativeFilePath(
        spectrum, points.x, points.y, ZeroIntensityPoints::kept, relativePath);
    if (!bytes) return unexpected(bytes.error());
    if (former == nullptr) {
      file.write(name, std::move(*bytes));
      for (DataFileBatch::FailedFile& failed : file.finishBatch()) return unexpected(std::move(failed.error));
    }
    spectrum.setYMax(0.0);
    spectrum.setYMin(0.0);
    spectrum.setYSum(0.0);
    spectrum.setStartX2(start);
    spectrum.setEndX2(start + nullSpectrumLength);
    spectrum.setFormerSpectrum(former);
    return &spectrum;
  };
  Expected<Spectrum*> first = makeNullSpectrum(0.0, nullptr);
  double time = lastFragmentSpectrumStart(operationContext_, *chromatogram);
  if (time < nullSpectraEarliestEnd) time = nullSpectraFallbackTime;
  Expected<Spectrum*> second = first ? makeNullSpectrum(time, *first) : first;
  if (!second) {
    // Nothing names a file that is not there: the null spectra go, and the run, without MS1
    // spectra, is not imported.
    for (Spectrum* spectrum : made)
      ignoreResult(operationContext_.deleteObject(spectrum), "inserted just now, so only a refusing delete rule fails the "
                                                             "next save, where it is reported");
    record(RawforgeErrors::error(second.error().withContext("The null spectra of the run could not be stored"),
                                 RawforgeErrors::fileNotImported));
    return;
  }
  chromatogram->setDuration(time + nullSpectrumLength);
  chromatogram->setDeltaTimeMin(time);
  chromatogram->setNumberOfSpectra(static_cast<std::int64_t>(chromatogram->spectrum().size()));
  Expected<void> saved = operationContext_.save();
  if (saved) saved = saveOnContextQueue(serviceContext_);
  if (!saved)
    record(RawforgeErrors::error(saved.error().withContext("The null spectra of the run could not be saved"),
                                 RawforgeErrors::fileNotImported));
}

}  // namespace tessivane
