/*
 * Stands between a spectrum view and the panes around it: label redraws and title updates go to
 * the manager, while selection and colour requests go to the FragmentIonLabelSource looked up from
 * the sequence on each call. No sequence is remembered here, so one without a source turns its
 * calls into no-ops or empty results. The only state is a guarded manager pointer and a handle to
 * the view, set by attachToSpectrumView and read again on destruction.
 */
#include "tessivane/displays/spectrum/SpectrumPaneSequences.h"

#include "stored/SpectrumView.h"
#include "tessivane/displays/spectrum/FragmentIonLabelSource.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

SpectrumPaneSequences::SpectrumPaneSequences(Spectrum_DisplayManager& manager) : manager_(&manager) {}

SpectrumPaneSequences::~SpectrumPaneSequences() {
  // The view may have gone, or been given another display, since it was attached. Its pointer is
  // cleared only while it still names this object, which would otherwise dangle there.
  auto* view = attachedView_.as<SpectrumView>();
  if (view != nullptr && view->displayManager() == this) view->setDisplayManager(nullptr);
}

void SpectrumPaneSequences::attachToSpectrumView() {
  SpectrumView* view = manager_ != nullptr ? manager_->spectrumView() : nullptr;
  if (view == nullptr || view->displayManager() != nullptr) return;
  view->setDisplayManager(this);
  attachedView_ = view;
}

void SpectrumPaneSequences::drawInfoLabels() {
  if (manager_ != nullptr) manager_->infoDisplayManager().drawInfoLabels();
}

Subscription SpectrumPaneSequences::observeFragmentIonSelection(Sequence& sequence) {
  FragmentIonLabelSource* source = FragmentIonLabelSource::ofSequence(&sequence);
  if (source == nullptr) return {};
  // The callback copies the guarded pointer instead of capturing this, so a selection announced
  // after the manager has gone does nothing.
  return source->observeSelection([manager = manager_] {
    if (manager != nullptr) manager->infoDisplayManager().drawInfoLabels();
  });
}

void SpectrumPaneSequences::announceFragmentIonSelection(Sequence& sequence) {
  if (FragmentIonLabelSource* source = FragmentIonLabelSource::ofSequence(&sequence)) source->announceSelection();
}

std::optional<Color> SpectrumPaneSequences::columnColorOfSequence(const Sequence& sequence) const {
  if (FragmentIonLabelSource* source = FragmentIonLabelSource::ofSequence(&sequence)) return source->colorOfSelectedColumns();
  return std::nullopt;
}

void SpectrumPaneSequences::setColumnColorOfSequence(Sequence& sequence, const Color& color) {
  if (FragmentIonLabelSource* source = FragmentIonLabelSource::ofSequence(&sequence)) source->setColorOfSelectedColumns(color);
}

void SpectrumPaneSequences::setTableColorOfSequence(Sequence& sequence, const Color& color) {
  if (FragmentIonLabelSource* source = FragmentIonLabelSource::ofSequence(&sequence)) source->setColorOfTable(color);
}

void SpectrumPaneSequences::displayTitleOfContent() {
  if (manager_ != nullptr) manager_->updateViewsTitleOfContent();
}

}  // namespace tessivane
