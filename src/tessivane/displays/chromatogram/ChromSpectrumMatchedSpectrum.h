// ChromSpectrumMatchedSpectrum - the spectrum matched to the one selected chromatographic peak of a
// chromatogram pane, for a run with parallel fragmentation: it opens in a parallel fragment
// comparison pane before the chromatogram pane in its row, with the evaluation of its peaks, the
// peak's time range and the chromatogram pane's title. An MS1 trace leads to the fragment spectrum
// of the precursor covering the trace's m/z window (preferring large fragments while the Option
// key is held), a fragment trace to the MS1 spectrum before the peak's apex. Owned by its pane;
// main thread only.
#pragma once

namespace tessivane {

class ChromSpectrum_Display;

class ChromSpectrumMatchedSpectrum {
public:
  explicit ChromSpectrumMatchedSpectrum(ChromSpectrum_Display& pane);

  // Nothing for a run without parallel fragmentation; an alert where not exactly one peak is
  // selected or the peak cannot be found; the error of a failed match is presented.
  void show();

private:
  ChromSpectrum_Display& pane_;
};

}  // namespace tessivane
