// FragmentSpectrumOpener - fragment spectrum and sequence panes of identified peptides.
#include "tessivane/displays/search/FragmentSpectrumOpener.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// The sequence pane of the first "SequenceLink" of a spectrum pane: the link's source.
Sequence_DisplayManager* linkedSequencePane(const Spectrum_DisplayManager& spectrumPane) {
  // Only the front link stored under this kind's name is looked at, so further sequence links of
  // the spectrum pane are ignored.
  const auto found =
      spectrumPane.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink)));
  // A missing entry, an empty list and a null first link all count as no sequence pane, which
  // makes showSequenceBeside open one.
  if (found == spectrumPane.viewLinks().end() || found->second.empty() || found->second.front() == nullptr) return nullptr;
  return dynamic_cast<Sequence_DisplayManager*>(found->second.front()->sourceOfLinkManager());
}

// A pane of the new sequence in the grid of tablePane: first in the first row, or a new first row
// when that row holds three panes or more already.
std::shared_ptr<DisplayPane_DisplayManager> addSequencePane(DisplayPane_DisplayManager& tablePane,
                                                            PaneArrangement& arrangement, Sequence& sequence) {
  // With two panes in the first row the new one joins them as the third; with three it gets a row
  // of its own above them.
  constexpr std::size_t fullRow = 3;
  const RepresentedObject shown{.storedObject = &sequence};
  const auto& rows = arrangement.visibleViewControllers();
  // The test for empty rows must come first, since front() needs at least one row. An arrangement
  // without rows takes the openPane path below.
  if (!rows.empty() && rows.front().size() >= fullRow) {
    auto manager = arrangement.newViewControllerForDataObject(shown, {});
    if (manager != nullptr) arrangement.insertViewControllerAsRowBeforeRow(manager, 0);
    return manager;
  }
  const Value::Dictionary firstPlace{{"position", Value(Value::Array{Value(0.0), Value(0.0)})}};
  return tablePane.environment().requests().openPane(
      {.nextTo = tablePane.viewIfLoaded(), .dataObject = shown, .context = firstPlace});
}

}  // namespace

Spectrum_DisplayManager* FragmentSpectrumOpener::showInFragmentSpectrumPane(DisplayPane_DisplayManager& tablePane,
                                                                           FragmentSpectrum& spectrum) {
  return showInFragmentSpectrumPane(tablePane, &spectrum);
}

// Finds or makes the pane through the locator, then hands it the spectrum and draws. The result is
// nullptr both when no pane was located and when the located pane is managed by another type.
Spectrum_DisplayManager* FragmentSpectrumOpener::showInFragmentSpectrumPane(DisplayPane_DisplayManager& tablePane,
                                                                           FragmentSpectrum* spectrum) {
  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      tablePane, LinkKind::PrecursorLink, paneIsExactly<FragSpectrum_Display>,
      [spectrum](const PaneEnvironment& environment) {
        // Runs only for a pane that has to be made. A pane that was already linked gets its
        // spectrum from setSpectrum further down.
        return makeManager<Spectrum_DisplayManager>(
            environment, std::string(Spectrum_DisplayManager::fragSpectrumViewNib), spectrum);
      },
      LinkedPaneLocator::Placement::newFirstRow);
  auto* manager = located.pane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(located.pane->displayManager()) : nullptr;
  if (manager == nullptr) return nullptr;
  // Without a spectrum neither setSpectrum nor drawSpectrum is called.
  if (spectrum == nullptr) return manager;
  if (SpectrumView* view = manager->spectrumView()) view->setSpectrum(spectrum);
  manager->drawSpectrum();
  return manager;
}

// Either fills the entry of the linked sequence pane or makes the Sequence, its pane and the link,
// in that order. Both ways meet at the end, where the ions are displayed and the labels drawn; an
// early return skips that end.
void FragmentSpectrumOpener::showSequenceBeside(DisplayPane_DisplayManager& tablePane,
                                                Spectrum_DisplayManager& spectrumPane,
                                                const std::optional<std::string>& sequence,
                                                ManagedObjectContext* context, NewSequenceValue value) {
  Sequence_DisplayManager* sequencePane = linkedSequencePane(spectrumPane);
  if (sequencePane == nullptr) {
    PaneGridHost* host = tablePane.parentViewController();
    if (host == nullptr || context == nullptr) return;
    if (DisplayPane* shown = spectrumPane.viewIfLoaded()) host->setActiveView(shown);
    Expected<Sequence*> made = context->insertNewObject<Sequence>("Sequence");
    if (!made) {
      logError(displaysLogCategory, "No sequence could be made for the fragment spectrum: " + made.error().message());
      return;
    }
    // Set before the pane is made. With entryOnly the new object gets no value from here, and the
    // text reaches only the entry, which is filled in both modes.
    if (value == NewSequenceValue::stored && sequence) (*made)->setValue(*sequence);
    auto manager =
        std::dynamic_pointer_cast<Sequence_DisplayManager>(addSequencePane(tablePane, host->arrangement(), **made));
    if (manager == nullptr) {
      logError(displaysLogCategory, "No sequence pane could be opened beside the fragment spectrum.");
      return;
    }
    // The shared pointer ends with this block while sequencePane is used after it, so the code
    // depends on another owner keeping the pane.
    sequencePane = manager.get();
    if (Sequence_Display* pane = sequencePane->sequenceDisplay(); pane != nullptr && sequence) pane->setEntryText(*sequence);
    // linkedSequencePane searches for this link, so registering it lets the next call reuse the
    // pane. A failure is only logged, and the ions are still displayed this time.
    if (!Link::make(sequencePane, &spectrumPane)->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true))
      logWarning(displaysLogCategory, "The new sequence pane could not be linked to the fragment spectrum.");
  } else if (Sequence_Display* pane = sequencePane->sequenceDisplay(); pane != nullptr && sequence) {
    pane->setEntryText(*sequence);
  }
  // Must follow setEntryText in either branch, so that the ions belong to the new sequence; the
  // info labels are drawn last.
  if (Sequence_Display* pane = sequencePane->sequenceDisplay()) pane->displaySequenceIonsAfterInsertion();
  spectrumPane.infoDisplayManager().drawInfoLabels();
}

void FragmentSpectrumOpener::returnFocusAfterEvent(MainQueue& queue, QWidget* target) {
  // The pointer clears itself when the widget is destroyed, which can happen before the queued
  // block runs.
  QPointer<QWidget> guarded(target);
  if (guarded == nullptr) return;
  auto focus = std::make_shared<BlockOperation>([guarded] {
    // Tested again when the block runs, because the widget or its focus policy may have changed
    // since it was queued.
    if (guarded != nullptr && guarded->focusPolicy() != Qt::NoFocus) guarded->setFocus(Qt::OtherFocusReason);
  });
  ignoreResult(queue.addOperation(std::move(focus)), "the main queue refuses operations only while the process ends");
}

}  // namespace tessivane
