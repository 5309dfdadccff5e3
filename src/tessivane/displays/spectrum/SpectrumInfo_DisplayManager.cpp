#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"

#include <array>

#include "platform/text/NumberFormatter.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {
namespace {

// The six colours of the protein masses, taken in turn; the bars are translucent so that the curve
// shows through them, the labels opaque.
constexpr std::array<std::array<double, 3>, 6> massColours{
    {{0.85, 0.1, 0.1}, {0.1, 0.45, 0.85}, {0.1, 0.6, 0.2}, {0.85, 0.5, 0.0}, {0.55, 0.2, 0.75}, {0.0, 0.6, 0.6}}};
constexpr double massBarAlpha = 0.35;

Color massColour(std::size_t index, double alpha) {
  const std::array<double, 3>& rgb = massColours[index % massColours.size()];
  return Color::sRGB(rgb[0], rgb[1], rgb[2], alpha);
}

NumberFormatter massFormatter() {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(2);
  formatter.setMaximumFractionDigits(2);
  return formatter;
}

std::vector<ProjectedMass> projectedMassesOf(const Spectrum_DisplayManager& pane) {
  std::vector<ProjectedMass> masses;
  if (const auto& projected = pane.projectedProteinMasses())
    for (const ProjectedProteinMass& mass : *projected) masses.push_back({mass.proteinMass, mass.proteinMassStandardDeviation});
  return masses;
}

std::shared_ptr<DrawElement> massBar(double mz, double halfWidth, const Rect& shown, const Color& colour) {
  QPainterPath path;
  path.addRect(QRectF(mz - halfWidth, shown.y, 2.0 * halfWidth, shown.height));
  auto bar = std::make_shared<DrawElement>();
  bar->setGraphic(BezierPath{.path = path});
  bar->setFillBezierPath(true);
  bar->setLineWidth(0.0);
  bar->setColor(colour);
  return bar;
}

std::shared_ptr<DrawElement> massLabel(const std::string& text, double viewY, const Color& colour) {
  auto label = std::make_shared<DrawElement>();
  label->setGraphic(AttributedText(text));
  label->setViewX(4.0);
  label->setViewY(viewY);
  label->setColor(colour);
  return label;
}

}  // namespace

SpectrumInfo_DisplayManager::SpectrumInfo_DisplayManager() = default;

SpectrumInfo_DisplayManager::~SpectrumInfo_DisplayManager() {
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

Spectrum_DisplayManager* SpectrumInfo_DisplayManager::mainDisplayManager() const { return main_; }

void SpectrumInfo_DisplayManager::setMainDisplayManager(Spectrum_DisplayManager* manager) {
  main_ = manager;
  followSpectrumOf(manager != nullptr ? manager->spectrumView() : nullptr);
}

void SpectrumInfo_DisplayManager::followSpectrumOf(SpectrumView* view) {
  if (view == followedView_ && spectrumChange_.isActive() == (view != nullptr)) return;
  spectrumChange_.cancel();
  followedView_ = view;  // compared only, never followed: the subscription ends with the entity
  if (view == nullptr) return;
  QPointer<SpectrumInfo_DisplayManager> self(this);
  spectrumChange_ = view->observe(std::string(SpectrumView::Keys::spectrum), [self](const Change&) {
    if (self != nullptr) self->drawInfoLabels();
  });
}

DrawContainer* SpectrumInfo_DisplayManager::view() {
  if (view_ == nullptr) {
    view_ = new DrawContainer();
    view_->setGeometry(0, 0, 100, 100);
    view_->setHandleMouseDownEvent(false);
    view_->setDisplayManager(this);
  }
  if (main_ != nullptr && followedGraph_ != main_->graphView()) {
    followedGraph_ = main_->graphView();
    view_->followCoordinatesOf(main_->graphView());
  }
  return view_;
}

std::shared_ptr<SpectrumInfo_DisplayManager> SpectrumInfo_DisplayManager::copy() const {
  return std::make_shared<SpectrumInfo_DisplayManager>();
}

void SpectrumInfo_DisplayManager::adjustBackgroundColor(const QColor& /*paneColour*/) {
  if (view_ != nullptr) view_->setBackgroundColor(Color::sRGB(1.0, 1.0, 1.0, 0.0));
}

void SpectrumInfo_DisplayManager::drawInfoLabels() {
  if (main_ == nullptr) return;
  followSpectrumOf(main_->spectrumView());
  DrawContainer* layer = view();
  DrawContainer* graph = main_->graphView();
  layer->linkCoordinates(*graph);
  const Rect shown = main_->displayedDataBounds();
  const std::vector<ProjectedMass> masses = projectedMassesOf(*main_);
  DrawContainer::Drawables elements;
  const double width = graph->width() > 0 ? graph->width() : 1.0;
  const double halfWidth = massBarWidth / 2.0 * shown.width / width;
  for (const ProteinMassMark& mark : proteinMassMarks(masses, shown.x, shown.maxX()))
    elements.push_back(massBar(mark.mz, halfWidth, shown, massColour(mark.massIndex, massBarAlpha)));
  const NumberFormatter formatter = massFormatter();
  const double lineHeight = 14.0;
  double viewY = layer->height() - lineHeight - 4.0;
  for (std::size_t index = 0; index < masses.size(); ++index) {
    if (!(masses[index].mass > 0.0)) continue;
    elements.push_back(massLabel(proteinMassLabel(masses[index], formatter), viewY, massColour(index, 1.0)));
    viewY -= lineHeight;
  }
  layer->setDrawElements(std::move(elements));
}

}  // namespace tessivane
