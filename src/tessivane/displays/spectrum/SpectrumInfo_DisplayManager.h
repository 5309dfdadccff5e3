// SpectrumInfo_DisplayManager - the info layer of a spectrum pane: a transparent draw container over
// the pane's graph view that follows its coordinates and shows the pane's info labels. Drawn here:
// the projected protein masses of the pane (a narrow translucent bar at the m/z of every charge in
// the shown x range, six colours taken in turn, and one label line per mass). The fragment ion
// labels of linked sequence panes and the time markers in linked chromatogram panes join it with
// those panes. The layer redraws when the spectrum of its pane's view entity changes.
//
// A copy has no pane and no view until it is attached. Main thread only.
#pragma once

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include "platform/observe/Observable.h"

namespace tessivane {

class DrawContainer;
class Spectrum_DisplayManager;
class SpectrumView;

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

private:
  void followSpectrumOf(SpectrumView* view);

  QPointer<Spectrum_DisplayManager> main_;
  QPointer<DrawContainer> view_;
  Subscription spectrumChange_;
  QPointer<QObject> followedGraph_;
  SpectrumView* followedView_ = nullptr;
};

}  // namespace tessivane
