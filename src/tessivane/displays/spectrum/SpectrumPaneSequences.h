// SpectrumPaneSequences - the spectrum pane's side of the sequences linked to its spectrum view:
// it answers the view's requests (SpectrumViewDisplay) by redrawing the pane's info labels, hearing
// the fragment ion selection of each linked sequence's pane and passing the column colours on to
// that pane. Attached to the view when the first sequence is linked; it detaches when it goes.
//
// Owned by its Spectrum_DisplayManager. Main thread only.
#pragma once

#include <QtCore/QPointer>

#include "stored/collections/SpectrumViewDisplay.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"

namespace tessivane {

class Spectrum_DisplayManager;

class SpectrumPaneSequences final : public SpectrumViewDisplay {
public:
  explicit SpectrumPaneSequences(Spectrum_DisplayManager& manager);
  ~SpectrumPaneSequences() override;
  SpectrumPaneSequences(const SpectrumPaneSequences&) = delete;
  SpectrumPaneSequences& operator=(const SpectrumPaneSequences&) = delete;

  // Becomes the display of the pane's spectrum view (when the view has none yet).
  void attachToSpectrumView();

  bool isSpectrumDisplay() const override { return true; }
  void drawInfoLabels() override;
  Subscription observeFragmentIonSelection(Sequence& sequence) override;
  void announceFragmentIonSelection(Sequence& sequence) override;
  std::optional<Color> columnColorOfSequence(const Sequence& sequence) const override;
  void setColumnColorOfSequence(Sequence& sequence, const Color& color) override;
  void setTableColorOfSequence(Sequence& sequence, const Color& color) override;
  void displayTitleOfContent() override;

private:
  QPointer<Spectrum_DisplayManager> manager_;
  ManagedObjectHandle attachedView_;
};

}  // namespace tessivane
