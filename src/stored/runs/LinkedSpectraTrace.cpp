// LinkedSpectraTrace - a trace over time read along the serial links of a run's spectra.
#include "stored/runs/LinkedSpectraTrace.h"

#include "stored/Spectrum.h"

namespace tessivane {

double spectrumStartTime(const Spectrum& spectrum) {
  return spectrum.startX2().value_or(0.0);
}

std::vector<XYPoint> traceOfLinkedSpectra(Spectrum* first, std::size_t count, LinkedSpectraValue value) {
  std::vector<XYPoint> trace(count);
  std::size_t written = 0;
  for (Spectrum* current = first; current != nullptr && written < count; current = current->nextSpectrum()) {
    const std::optional<double> y = value == LinkedSpectraValue::ySum ? current->ySum() : current->yMax();
    trace[written++] = {spectrumStartTime(*current), y.value_or(0.0)};
  }
  return trace;
}

}  // namespace tessivane
