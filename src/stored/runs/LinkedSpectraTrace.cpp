// LinkedSpectraTrace - a trace over time read along the serial links of a run's spectra.
#include "stored/runs/LinkedSpectraTrace.h"

#include "stored/Spectrum.h"
#include "stored/runs/SerialLinkWalk.h"

namespace tessivane {

double spectrumStartTime(const Spectrum& spectrum) {
  return spectrum.startX2().value_or(0.0);
}

std::vector<XYPoint> traceOfLinkedSpectra(Spectrum* first, std::size_t count, LinkedSpectraValue value,
                                          std::span<const ManagedObjectID> upcoming) {
  std::vector<XYPoint> trace(count);
  std::size_t written = 0;
  walkSerialLinks({.from = first, .limit = count, .upcoming = upcoming}, [&](Spectrum& spectrum) {
    const std::optional<double> y = value == LinkedSpectraValue::ySum ? spectrum.ySum() : spectrum.yMax();
    trace[written++] = {spectrumStartTime(spectrum), y.value_or(0.0)};
    return true;
  });
  trace.resize(written);  // a chain shorter than the count adds no (0, 0) points
  return trace;
}

}  // namespace tessivane
