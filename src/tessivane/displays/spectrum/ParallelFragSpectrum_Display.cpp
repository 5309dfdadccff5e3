/*
 * Puts a strip of peak controls above an embedded spectrum pane and keeps slider, stepper and
 * manager in step. A slider move sets the similarity threshold and derives a peak count from it,
 * which also goes into the stepper; a stepper change sets the count alone. Both end in
 * showChosenPeaks, which has the manager rebuild the displayed peaks and then redraws the embedded
 * pane. settingControls_ is raised while the code itself changes a control, since the control's
 * signal would otherwise run the handler and write back to the manager.
 */
#include "tessivane/displays/spectrum/ParallelFragSpectrum_Display.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>

#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrumLinkView.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ParallelFragmentRules.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// Pixel sizes of the strip's fixed parts; the slider takes the width they leave.
constexpr int stripMargin = 4;
constexpr int stepperWidth = 64;
constexpr int totalFieldWidth = 96;
constexpr int infoFieldWidth = 36;

}  // namespace

// The ranges are set before the signals are connected, so setting up the controls never reaches
// the manager.
ParallelFragSpectrum_Display::ParallelFragSpectrum_Display(ParallelFragSpectrum_DisplayManager& manager)
    : manager_(manager) {
  similaritySlider_ = new QSlider(Qt::Horizontal, this);
  similaritySlider_->setRange(0, sliderSteps);
  peakStepper_ = new QSpinBox(this);
  // No count above zero can be chosen until setStepperMaximum raises the limit.
  peakStepper_->setRange(0, 0);
  totalPeakNumberField_ = new QLabel(this);
  infoField_ = new QLabel(QString::fromUtf8(infoShortString), this);
  infoField_->setToolTip(infoLongString({}));
  QObject::connect(similaritySlider_.data(), &QSlider::valueChanged, this, [this](int position) { sliderMoved(position); });
  QObject::connect(peakStepper_.data(), &QSpinBox::valueChanged, this, [this](int count) { stepperChanged(count); });
  generateAssistantInfoText();
  resetToolTipRects();
}

ParallelFragSpectrum_Display::~ParallelFragSpectrum_Display() = default;

// Setting the same pane again changes nothing, and null only forgets the current one without
// removing it from this widget.
void ParallelFragSpectrum_Display::setSpectrumView(Spectrum_Display* pane) {
  if (pane == spectrumView_) return;
  spectrumView_ = pane;
  if (pane == nullptr) return;
  pane->setParent(this);
  // Qt hides a widget when its parent changes, so it has to be shown again.
  pane->show();
  // One set of control icons: this pane's, above the embedded pane.
  pane->paneControls().remove();
  // The newly adopted pane lies on top of its siblings and would otherwise cover the controls.
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  layoutParts();
  generateAssistantInfoText();
}

void ParallelFragSpectrum_Display::setChromSpecLinkView(ParallelFragSpectrumLinkView* view) { chromSpecLinkView_ = view; }

double ParallelFragSpectrum_Display::similarityValue() const {
  return static_cast<double>(similaritySlider_->value()) / sliderSteps;
}

void ParallelFragSpectrum_Display::setSimilarityValue(double value) {
  // NaN and both infinities become 0, as clamp would pass NaN on to lround; finite values are held
  // within 0 to 1.
  const double kept = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  settingControls_ = true;
  similaritySlider_->setValue(static_cast<int>(std::lround(kept * sliderSteps)));
  settingControls_ = false;
}

// Lowering the maximum can change the stepper's value and so emit its signal, hence the guard
// around both calls. With 20 displayed peaks and a maximum of 12 the stepper shows 12, while the
// manager's count stays 20.
void ParallelFragSpectrum_Display::setStepperMaximum(std::size_t maximum) {
  settingControls_ = true;
  peakStepper_->setMaximum(static_cast<int>(std::min<std::size_t>(maximum, std::numeric_limits<int>::max())));
  peakStepper_->setValue(static_cast<int>(std::clamp<std::int64_t>(manager_.numberOfDisplayedPeaks(), 0, peakStepper_->maximum())));
  settingControls_ = false;
}

QString ParallelFragSpectrum_Display::infoLongString(const std::string& text) {
  return QStringLiteral("Chrom. Comparison: \r\t%1").arg(QString::fromStdString(text));
}

void ParallelFragSpectrum_Display::showInfoText(const std::string& text) { infoField_->setToolTip(infoLongString(text)); }

void ParallelFragSpectrum_Display::displayTitleOfContent() {
  totalPeakNumberField_->setText(QStringLiteral("of %1 peaks").arg(static_cast<qlonglong>(manager_.numberOfEvaluatedPeaks())));
  if (spectrumView_ != nullptr) spectrumView_->displayTitleOfContent();
}

// Acts only on moves by the user. The count is worked out anew from the curve distances of the
// evaluated peaks at each move.
void ParallelFragSpectrum_Display::sliderMoved(int position) {
  if (settingControls_) return;
  const double value = static_cast<double>(position) / sliderSteps;
  manager_.setSimilarityThreshold(value);
  const std::size_t count = ParallelFragmentRules::peakCountForSimilarity(manager_.evaluatedSpectrumPeaks().curveDistances, value);
  manager_.setNumberOfDisplayedPeaks(static_cast<std::int64_t>(count));
  settingControls_ = true;
  // The manager has the full count by now; only the stepper's copy is capped, before the narrowing
  // to int.
  peakStepper_->setValue(static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(peakStepper_->maximum()))));
  settingControls_ = false;
  showChosenPeaks();
}

// The slider and the similarity threshold stay as they were, so after a stepper change they need
// not match the count.
void ParallelFragSpectrum_Display::stepperChanged(int count) {
  if (settingControls_) return;
  manager_.setNumberOfDisplayedPeaks(count);
  showChosenPeaks();
}

// The peaks must be rebuilt before drawing, or the embedded pane would draw the earlier choice.
void ParallelFragSpectrum_Display::showChosenPeaks() {
  manager_.displaySpectrumPeaks(manager_.numberOfDisplayedPeaks());
  // The whole rebuilt spectrum, not the range the earlier one was shown in.
  if (Spectrum_DisplayManager* inner = manager_.spectrumViewDisplayManager()) inner->drawSpectrum();
}

// Collects the base class's entries, then those for this pane's controls, then the embedded
// pane's. The list is both installed and returned, so it has to be generated again when the
// embedded pane changes, as setSpectrumView does.
std::vector<AssistantEntry> ParallelFragSpectrum_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  if (similaritySlider_ != nullptr) entries.push_back({"Slider", "Drag slider", peaksHelpText});
  if (peakStepper_ != nullptr) entries.push_back({"Stepper", "Mouse click", peaksHelpText});
  entries.push_back({"Link Icon", "Drag to the compared chromatogram",
                     "Any mouse click into the spectrum will overlay the linked chromatogram with a scaled chromatogram of "
                     "the m/z value of the closest displayed peak."});
  entries.push_back({"Unlink Icon", "Mouse click", "Unlinks the spectrum from linked displays."});
  if (spectrumView_ != nullptr)
    for (AssistantEntry& entry : spectrumView_->generateAssistantInfoText()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  return entries;
}

void ParallelFragSpectrum_Display::resetToolTipRects() {
  DisplayPane::resetToolTipRects();
  // With the setting off, the null string removes the tool tips; the info field's own tip is not
  // affected.
  const QString tip = UserDefaults::standard().boolForKey("displayInfoMessages") ? QString::fromUtf8(peaksToolTip) : QString();
  similaritySlider_->setToolTip(tip);
  peakStepper_->setToolTip(tip);
}

void ParallelFragSpectrum_Display::setBackgroundColor(const QColor& color) {
  // An unchanged colour stops here and is not passed on to the embedded pane either.
  if (color == backgroundColor()) return;
  DisplayPane::setBackgroundColor(color);
  if (spectrumView_ != nullptr) spectrumView_->setBackgroundColor(color);
}

// A cut first clears the embedded pane's overlays if one of them is movable. The base class then
// gets the selector in every case, cut included.
void ParallelFragSpectrum_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == cutSelector && spectrumView_ != nullptr && spectrumView_->spectrumDisplayManager().movableOverlay() != nullptr)
    spectrumView_->overlays().removeAllOverlays();
  DisplayPane::performAction(selector, sender);
}

// Being given a parent starts a delayed hand-over of the data collection to the embedded
// spectrum's view; losing the parent starts nothing.
bool ParallelFragSpectrum_Display::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) {
    QPointer<ParallelFragSpectrum_Display> self(this);
    QTimer::singleShot(dataCollectionDelayMilliseconds, this, [self] {
      if (self == nullptr) return;
      // Manager and collection are looked up when the timer fires, so what was set during the
      // delay counts.
      Spectrum_DisplayManager* inner = self->manager_.spectrumViewDisplayManager();
      DataCollection* collection = self->manager_.dataCollection();
      if (inner != nullptr && collection != nullptr)
        if (SpectrumView* view = inner->spectrumView()) view->setDataCollection(collection);
    });
  }
  return DisplayPane::event(event);
}

void ParallelFragSpectrum_Display::addStaticConstraints() {
  DisplayPane::addStaticConstraints();
  layoutParts();
}

void ParallelFragSpectrum_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  layoutParts();
}

// Fills the strip from right to left, then gives the rest to the slider. Starting from a right
// edge of 500, the info field lies at 464, the total at 364 and the stepper at 296, leaving the
// slider 288 wide from 4. In a narrow pane the fields stop at the left margin and the slider
// shrinks to zero width.
void ParallelFragSpectrum_Display::layoutParts() {
  const int w = width();
  const int controlHeight = stripHeight - 2 * stripMargin;
  int right = std::max(stripMargin, w - controlsRoom);
  const auto placeFromRight = [&](QWidget* widget, int fieldWidth) {
    right -= fieldWidth;
    widget->setGeometry(std::max(stripMargin, right), stripMargin, fieldWidth, controlHeight);
    right -= stripMargin;
  };
  placeFromRight(infoField_, infoFieldWidth);
  placeFromRight(totalPeakNumberField_, totalFieldWidth);
  placeFromRight(peakStepper_, stepperWidth);
  similaritySlider_->setGeometry(stripMargin, stripMargin, std::max(0, right - stripMargin), controlHeight);
  if (spectrumView_ != nullptr) spectrumView_->setGeometry(0, stripHeight, w, std::max(0, height() - stripHeight));
  // Comes last because the link view copies the frame of the curve inside the pane just placed.
  if (chromSpecLinkView_ != nullptr) chromSpecLinkView_->followCurve();
}

}  // namespace tessivane
