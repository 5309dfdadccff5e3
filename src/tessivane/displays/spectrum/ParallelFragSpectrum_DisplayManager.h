// ParallelFragSpectrum_DisplayManager - the manager of the parallel fragment comparison pane. In a
// run with parallel fragmentation a spectrum holds the ions of several co-eluting precursors; a
// chromatogram pane evaluates every peak of the spectrum at a selected chromatographic peak by how
// closely its own trace follows that peak, and opens this pane with the evaluation. The pane shows
// a spectrum rebuilt from the most similar peaks only, in an embedded spectrum pane; the similarity
// slider and the stepper choose how many.
//
// The embedded (inner) spectrum pane shows one display-only spectrum of the pane, made when the
// evaluated spectrum is set and reused for every rebuild; its data file has a name of its own, and
// it goes with the pane. This manager is the inner manager's delegate: it holds the inner pane's
// links, and a restored link attaches to the inner manager.
//
// Linked "ParallelFragSpecChromatogram" to a chromatogram pane, a press held on the rebuilt spectrum
// overlays there the trace of the nearest shown peak, scaled to the chromatogram's intensity over
// the selected time range (ParallelFragSpectrumLinkView). The manager is dragged as
// "ChromatographicMatchSpectrum". Archived as a typed record. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "stored/quantification/ChromatographicPeakMatch.h"
#include "tessivane/displays/framework/DisplayPaneDelegateProtocol.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

class ParallelFragSpectrum_Display;
class SpectrumSingle;
class SpectrumView;
class Spectrum_Display;
class Spectrum_DisplayManager;

class ParallelFragSpectrum_DisplayManager : public DisplayPane_DisplayManager, public DisplayPaneDelegateProtocol {
public:
  static constexpr std::string_view className = "ParallelFragSpectrum_DisplayManager";
  static constexpr std::string_view spectrumViewNib = "ParallelFrag_SpectrumView";
  static constexpr std::string_view fragSpectrumViewNib = "ParallelFrag_FragSpectrumView";
  static constexpr std::string_view linkageTypeName = "ChromatographicMatchSpectrum";
  static constexpr std::string_view representedObjectURIKey = "representedObjectURI";
  static constexpr std::string_view displayedSpectrumURIKey = "displayedSpectrumURI";
  static constexpr std::string_view spectrumViewDisplayManagerKey = "spectrumViewDisplayManager";
  static constexpr std::string_view evaluatedSpectrumPeaksKey = "evaluatedSpectrumPeaks";
  static constexpr std::string_view numberOfDisplayedPeaksKey = "numberOfDisplayedPeaks";
  static constexpr std::string_view similarityThresholdKey = "similarityThreshold";
  static constexpr std::string_view infoTextKey = "infoText";
  static constexpr std::string_view timeIntervalLocationKey = "timeIntervalLocation";
  static constexpr std::string_view timeIntervalLengthKey = "timeIntervalLength";
  static constexpr std::string_view xValuesKey = "xValues";
  static constexpr std::string_view curveDistancesKey = "curveDistances";
  // The stem of the display-only spectrum's data file (the spectrum's key follows it).
  static constexpr std::string_view temporaryFileStem = "nullSpectrum";

  // nib: spectrumViewNib or fragSpectrumViewNib; spectrum: the evaluated spectrum.
  explicit ParallelFragSpectrum_DisplayManager(std::string nibName = std::string(spectrumViewNib),
                                              SpectrumSingle* spectrum = nullptr);
  ~ParallelFragSpectrum_DisplayManager() override;

  // ---- What the pane compares
  SpectrumSingle* evaluatedSpectrum() const;
  // Sets the evaluated spectrum; with the inner pane made, its display-only spectrum shows the
  // placeholder of the new one.
  void setEvaluatedSpectrum(SpectrumSingle* spectrum);
  const ChromatographicPeakMatch& evaluatedSpectrumPeaks() const { return evaluatedPeaks_; }
  // The stepper's maximum and the pane's title follow.
  void setEvaluatedSpectrumPeaks(ChromatographicPeakMatch peaks);
  std::size_t numberOfEvaluatedPeaks() const;
  std::int64_t numberOfDisplayedPeaks() const { return numberOfDisplayedPeaks_; }
  void setNumberOfDisplayedPeaks(std::int64_t count) { numberOfDisplayedPeaks_ = count; }
  double similarityThreshold() const { return similarityThreshold_; }
  void setSimilarityThreshold(double threshold) { similarityThreshold_ = threshold; }
  const std::string& infoText() const { return infoText_; }
  // The pane's info field follows.
  void setInfoText(std::string text);
  // The selected chromatographic peak's time range (start, length).
  const Interval& chromatographicTimeInterval() const { return timeInterval_; }
  void setChromatographicTimeInterval(Interval interval) { timeInterval_ = interval; }

  // The four points shown while no peak is (over 0 ... 100 without an evaluated spectrum).
  std::vector<XYPoint> emptyDisplayedSpectrumData() const;

  // Rebuilds the shown spectrum from the count most similar peaks (kept within 0 ... the evaluated
  // ones; 0 shows the placeholder) and marks the pane changed. Nothing without an evaluated
  // spectrum, except the placeholder.
  void displaySpectrumPeaks(std::int64_t count);

  // ---- The inner spectrum pane
  Spectrum_DisplayManager* spectrumViewDisplayManager() const { return inner_.get(); }
  // The stored view the inner pane shows.
  SpectrumView* displayedSpectrumView() const;
  ParallelFragSpectrum_Display* parallelPane() const;

  // ---- The link to a chromatogram pane
  // Lays a link view over the inner pane's curve, tied to pane; nothing without one.
  void establishLinkToChromSpectrum(Spectrum_Display* pane);
  void removeLinkToChromSpectrum();

  // ---- DisplayPaneDelegateProtocol (for the inner manager)
  bool allowLinkToView(std::int64_t linkKind, DisplayPane* view) override;
  DisplayPane_DisplayManager* linkAdminstrator() override { return this; }
  DisplayPane_DisplayManager* linkedDisplayManager() override;

  // ---- The pane's life
  std::string titleOfContent() const override;
  void deleteWithUndo(UndoManager* undo) override;
  void mutateToViewController(DisplayPane_DisplayManager& other) override;
  std::vector<ManagedObject*> dataObjects() const override;

  // ---- Archives and the pasteboard
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return linkageTypeName; }
  // The drag carries the URIs of the evaluated spectrum and the shown view only: the chromatogram
  // pane reads the dragged pane, never the data.
  Data pasteboardData() const override;

protected:
  DisplayPane* makeView() override;
  void setParentViewController(PaneGridHost* parent) override;

private:
  // The inner manager, made when missing, showing a display-only spectrum of the evaluated one.
  void prepareInnerManager();
  // The inner pane's display-only spectrum, made or reused, holding the placeholder points; nullptr
  // without an evaluated spectrum or when none could be made (logged).
  SpectrumSingle* preparedTemporarySpectrum();
  void adoptInnerManager(std::shared_ptr<Spectrum_DisplayManager> inner);
  void showPoints(const std::vector<XYPoint>& points);

  ChromatographicPeakMatch evaluatedPeaks_;
  std::int64_t numberOfDisplayedPeaks_ = 0;
  double similarityThreshold_ = 0.0;
  std::string infoText_;
  Interval timeInterval_{};
  std::shared_ptr<Spectrum_DisplayManager> inner_;
};

}  // namespace tessivane
