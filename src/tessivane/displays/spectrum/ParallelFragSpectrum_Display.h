// ParallelFragSpectrum_Display - the parallel fragment comparison pane: a strip along the top with
// the similarity slider (0 to 1), the stepper of the number of shown peaks, "of %li peaks" and the
// info field ("Info", its tool tip naming the chromatogram pane compared with), and below it the
// embedded spectrum pane of the rebuilt spectrum. The pane's own control icons sit at the strip's
// right end; its linker drags the comparison onto a chromatogram pane.
//
// Moving the slider shows as many peaks as there are curve distances not above its value; the
// stepper shows the number it is set to. While linked to a chromatogram pane a link view lies
// exactly over the embedded pane's curve. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrumLinkView.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

namespace tessivane {

class ParallelFragSpectrum_DisplayManager;

class ParallelFragSpectrum_Display : public DisplayPane {
public:
  static constexpr int sliderSteps = 1000;
  static constexpr int stripHeight = 26;
  // The room the pane's control icons keep at the strip's right end.
  static constexpr int controlsRoom = 72;
  static constexpr const char* infoShortString = "Info";

  explicit ParallelFragSpectrum_Display(ParallelFragSpectrum_DisplayManager& manager);
  ~ParallelFragSpectrum_Display() override;

  // The embedded pane, laid below the strip (nullptr while none is embedded).
  Spectrum_Display* spectrumView() const { return spectrumView_; }
  void setSpectrumView(Spectrum_Display* pane);
  QLabel* totalPeakNumberField() const { return totalPeakNumberField_; }
  QSpinBox* peakStepper() const { return peakStepper_; }
  QSlider* similaritySlider() const { return similaritySlider_; }
  QLabel* infoField() const { return infoField_; }
  ParallelFragSpectrumLinkView* chromSpecLinkView() const { return chromSpecLinkView_; }
  void setChromSpecLinkView(ParallelFragSpectrumLinkView* view);

  // The slider's value (0 to 1) and what moving it there does.
  double similarityValue() const;
  void setSimilarityValue(double value);
  void setStepperMaximum(std::size_t maximum);
  // "Chrom. Comparison: \r\t<text>", the info field's tool tip.
  static QString infoLongString(const std::string& text);
  void showInfoText(const std::string& text);

  // "of <n> peaks" with the number of evaluated peaks.
  void displayTitleOfContent() override;
  void addStaticConstraints() override;
  // The pane's own help (slider, stepper, link and unlink icons) after the framework's, then the
  // embedded pane's.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The slider's and stepper's tool tips follow "displayInfoMessages".
  void resetToolTipRects() override;
  // Changes the embedded pane's background too; the same colour again changes nothing.
  void setBackgroundColor(const QColor& color) override;
  // cut: takes the embedded pane's overlays away before the pane goes.
  void performAction(std::string_view selector, QObject* sender) override;

  static constexpr const char* peaksHelpText = "Adds peaks with decreasing chromatographic similarity to the spectrum.";
  static constexpr const char* peaksToolTip = "Adds peaks with decreasing chromatographic similarity.";
  // After entering a window, the embedded spectrum view joins the pane's data collection this late.
  static constexpr int dataCollectionDelayMilliseconds = 500;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void sliderMoved(int position);
  void stepperChanged(int count);
  void showChosenPeaks();
  void layoutParts();

  ParallelFragSpectrum_DisplayManager& manager_;
  QPointer<Spectrum_Display> spectrumView_;
  QPointer<QLabel> totalPeakNumberField_;
  QPointer<QSpinBox> peakStepper_;
  QPointer<QSlider> similaritySlider_;
  QPointer<QLabel> infoField_;
  QPointer<ParallelFragSpectrumLinkView> chromSpecLinkView_;
  bool settingControls_ = false;
};

}  // namespace tessivane
