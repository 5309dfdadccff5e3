// SpectrumInfo_DisplayManager - the info layer of a spectrum pane: a transparent draw container over
// the pane's graph view that follows its coordinates and shows the pane's info labels. Drawn here:
// the labels and brackets of magnified ranges and the automatic peak labels, placed without overlap
// in that order of precedence (the layer's bounds hold every label); then the projected protein
// masses of the pane, which no label placement moves: a translucent bar 3 points wide at the m/z of
// every charge in the shown x range (bounded as ProteinMassMarks says), six colours by list position,
// and a legend of one label per mass at the upper right. The fragment ion
// labels of linked sequence panes and the time markers in linked chromatogram panes join it with
// those panes. The layer redraws when the spectrum of its pane's view entity changes.
//
// A copy has no pane and no view until it is attached. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include "platform/observe/Observable.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class FragmentIonLabelSource;
struct ProjectedMass;
struct Rect;
class Drawable;
class SpectrumView;

// A value formatter of the pane's numbers: at most the fraction digits the user chose under
// digitsKey (at least minimumFractionDigits), grouped by three with a blank.
NumberFormatter spectrumLabelValueFormatter(std::string_view digitsKey, int minimumFractionDigits);

class SpectrumInfo_DisplayManager : public QObject {
public:
  // Width of a protein mass bar, in view points.
  static constexpr double massBarWidth = 3.0;

  SpectrumInfo_DisplayManager();
  ~SpectrumInfo_DisplayManager() override;

  Spectrum_DisplayManager* mainDisplayManager() const;
  // Attaches the layer to a pane (none detaches it) and follows the spectrum of the pane's view.
  void setMainDisplayManager(Spectrum_DisplayManager* manager);

  // The layer, made on the first call (frame 0, 0, 100, 100), following the pane's graph view.
  DrawContainer* view();
  DrawContainer* viewIfLoaded() const { return view_; }

  std::shared_ptr<SpectrumInfo_DisplayManager> copy() const;
  // The layer stays transparent over the pane's colour; labels keep their own colours.
  void adjustBackgroundColor(const QColor& paneColour);

  // Redraws every info label of the pane for its displayed data bounds.
  void drawInfoLabels();

  // The labels placed by the last drawInfoLabels, in ascending order of their bottom edge.
  const std::vector<std::shared_ptr<Drawable>>& drawObjects() const { return drawObjects_; }
  // The automatic peak labels of the drawn points ("AutomaticPeakXLabeling", "AutomaticPeakYLabeling").
  std::vector<std::shared_ptr<Drawable>> peakLabels();
  // A bracket and a label ("x 5.0") per magnifier, the bracket first.
  std::vector<std::shared_ptr<Drawable>> magnifierLabels();
  // A label standing over the highest drawn point near each selected ion of a linked sequence's
  // pane, and a line from the bottom up to it; ions with no drawn point near them give nothing.
  std::vector<std::shared_ptr<Drawable>> fragmentIonLabels(FragmentIonLabelSource& sequencePane);
  // Places the groups' labels, earlier ones first, leaving out any that leaves the layer or
  // overlaps one placed before it.
  void generateDrawObjects(const std::vector<std::vector<std::shared_ptr<Drawable>>>& groups);

  // Appends the bars and the legend of masses over shown (data bounds) of layer to elements.
  static void appendProjectedProteinMasses(std::vector<std::shared_ptr<Drawable>>& elements, const std::vector<ProjectedMass>& masses,
                                           const Rect& shown, DrawContainer& layer);

private:
  void followSpectrumOf(SpectrumView* view);

  QPointer<Spectrum_DisplayManager> main_;
  QPointer<DrawContainer> view_;
  Subscription spectrumChange_;
  QPointer<QObject> followedGraph_;
  SpectrumView* followedView_ = nullptr;
  std::vector<std::shared_ptr<Drawable>> drawObjects_;
};

}  // namespace tessivane
