// SpectrumView - the spectrum it shows, the pane that shows it and the sequences linked to it.
#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/collections/DataCollectionPanes.h"
#include "stored/collections/SequenceColumnPalette.h"
#include "stored/collections/SpectrumViewDisplay.h"

namespace tessivane {
namespace {

// Keeps a view's stored links, the pane that draws it and its subscriptions to sequence selections
// in step. Adding or removing a single sequence changes the relationship first, then turns to the
// subscription and the pane, while the plural forms touch the relationship alone. The pane is
// asked for labels only while drawsSequences holds. Failed store changes are logged and not
// returned to the caller. A view left without a spectrum has itself deleted after a fetch or at a
// save.
Color textColor() { return Color::named(NamedColor::textColor); }

// Turns a failure into a warning and lets the caller go on, so the steps after a failed one still
// run.
void logUnlessDone(const Expected<void>& done, const SpectrumView& view, std::string_view what) {
  if (!done)
    logWarning(storedLogCategory,
               fmt::format("{}: {}: {}", view.objectID().uriRepresentation(), what, done.error().message()));
}

}  // namespace

// ---- the spectrum

void SpectrumView::setSpectrum(SpectrumSingle* value) {
  SpectrumSingle* former = spectrum();
  // Setting the same spectrum again, or null over null, ends here, without even a title redraw.
  if (former == value) return;
  setToOneValue(Keys::spectrum, value);
  ManagedObjectContext* context = managedObjectContext();
  if (former != nullptr && !former->isPermanent() && !former->isAcquired() && context != nullptr) {
    // A spectrum made for display goes with its last view; its file goes after the deleting save.
    // A spectrum of a run stays, also one its import did not mark permanent.
    logUnlessDone(context->processPendingChanges(), *this, "the former spectrum's changes cannot be processed");
    // Asked only after the pending changes are processed, since that step may already have deleted
    // the former spectrum. One that another view still shows has a count above 0 and stays.
    if (!former->isDeleted() && former->numberOfViews() == 0) {
      logUnlessDone(context->deleteObject(former), *this, "the former display-only spectrum stays");
      logUnlessDone(context->processPendingChanges(), *this, "the former spectrum's deletion cannot be processed");
    }
  }
  DataCollection* collection = dataCollection();
  if (value != nullptr && !value->isPermanent() && collection != nullptr)
    logUnlessDone(collection->mutableSpectra().insert(value), *this, "the spectrum cannot join the view's collection");
  // Comes last, so that the title is read from the new spectrum; it is also redrawn when value is
  // null.
  if (display_ != nullptr) display_->displayTitleOfContent();
}

// Null detaches the pane without notifying anyone; from then on drawsSequences answers false and
// links change without drawing.
void SpectrumView::setDisplayManager(SpectrumViewDisplay* display) {
  if (display != nullptr) {  // observers refresh for the new pane; the view itself is unchanged
    Observable::willChangeValueForKey(Keys::spectrum);
    Observable::didChangeValueForKey(Keys::spectrum);
  }
  display_ = display;
}

// ---- sequences

bool SpectrumView::drawsSequences() const { return display_ != nullptr && display_->isSpectrumDisplay(); }

// Accepts null, which is logged as "no sequence", so callers can report a refusal before they have
// told null from a wrong sequence.
void SpectrumView::logSequenceRefused(const Sequence* sequence, std::string_view what) const {
  logWarning(storedLogCategory, fmt::format("{}: {} {}", objectID().uriRepresentation(),
                                            sequence != nullptr ? "the sequence " + sequence->objectName() : std::string("no sequence"),
                                            what));
}

void SpectrumView::addSequencesObject(Sequence* sequence) {
  // A copy from before the insertion: the colour loop below then sees only the other sequences,
  // not the new one's own colour.
  const std::vector<Sequence*> linked = sequences();
  if (sequence == nullptr || std::find(linked.begin(), linked.end(), sequence) != linked.end()) {
    logSequenceRefused(sequence, "is not linked again");
    return;
  }
  if (Expected<void> added = mutableSequences().insert(sequence); !added) {
    logSequenceRefused(sequence, "cannot be linked: " + added.error().message());
    return;
  }
  // Without a spectrum pane the link is stored, but the sequence gets neither a subscription nor a
  // colour here.
  if (!drawsSequences()) return;
  display_->drawInfoLabels();
  selectionSubscriptions_[sequence] = display_->observeFragmentIonSelection(*sequence);
  // The text colour counts as used from the start, as it is what unlinked columns are reset to.
  // With two linked sequences that have panes, used holds three colours; a sequence without a pane
  // adds none.
  std::vector<Color> used = {textColor()};
  for (Sequence* other : linked)
    if (std::optional<Color> color = display_->columnColorOfSequence(*other)) used.push_back(*color);
  display_->setColumnColorOfSequence(*sequence,
                                     chooseSequenceColumnColor(display_->columnColorOfSequence(*sequence), used));
  // Must follow both the subscription and the colour change: the announcement reaches the observer
  // registered above, which redraws the labels in the new colour.
  display_->announceFragmentIonSelection(*sequence);
}

void SpectrumView::removeSequencesObject(Sequence* sequence) {
  const std::vector<Sequence*> linked = sequences();
  if (sequence == nullptr || std::find(linked.begin(), linked.end(), sequence) == linked.end()) {
    logSequenceRefused(sequence, "is not linked, so it is not unlinked");
    return;
  }
  if (Expected<void> removed = mutableSequences().erase(sequence); !removed) {
    logSequenceRefused(sequence, "cannot be unlinked: " + removed.error().message());
    return;
  }
  // Reached only once the link is gone; a failed erase returns earlier and keeps the subscription.
  selectionSubscriptions_.erase(sequence);
  if (drawsSequences()) display_->drawInfoLabels();
}

// Skips nulls and goes on after a failed insertion, so one refused sequence does not hold back the
// rest.
void SpectrumView::addSequences(const std::vector<Sequence*>& added) {
  RelationshipSet linked = mutableSequences();
  for (Sequence* sequence : added)
    if (sequence != nullptr) logUnlessDone(linked.insert(sequence), *this, "a sequence cannot be linked");
}

void SpectrumView::removeSequences(const std::vector<Sequence*>& removed) {
  RelationshipSet linked = mutableSequences();
  // Sequences that are not linked are passed over silently, unlike in removeSequencesObject, which
  // logs them.
  for (Sequence* sequence : removed)
    if (sequence != nullptr && linked.contains(sequence))
      logUnlessDone(linked.erase(sequence), *this, "a sequence cannot be unlinked");
}

void SpectrumView::removeAllSequences() {
  // The copy is needed because removeSequences shrinks the relationship while it walks this list.
  const std::vector<Sequence*> linked = sequences();
  if (drawsSequences()) {
    display_->drawInfoLabels();
    for (Sequence* sequence : linked) {
      display_->setColumnColorOfSequence(*sequence, textColor());
      display_->setTableColorOfSequence(*sequence, textColor());
    }
  }
  // Ends the subscriptions before the links go, so that no selection change redraws labels halfway
  // through the unlinking.
  selectionSubscriptions_.clear();
  removeSequences(linked);
}

// Unlinks every sequence, not just the given one, which need not be linked: its colours are reset
// in addition. With null the unlinking still happens.
void SpectrumView::unlinkFromAllSequences(Sequence* sequence) {
  removeAllSequences();
  if (sequence == nullptr || display_ == nullptr) return;
  display_->setColumnColorOfSequence(*sequence, textColor());
  display_->setTableColorOfSequence(*sequence, textColor());
}

// ---- lifecycle

void SpectrumView::awakeFromFetch() {
  display_ = nullptr;
  // A view that lost its spectrum goes, once the load has ended (not inside it).
  ManagedObjectContext* context = managedObjectContext();
  // The deletion below runs on the main queue, so only a context of that queue may have it posted.
  if (context == nullptr || context->concurrencyType() != ManagedObjectContext::ConcurrencyType::mainQueue) return;
  MainQueue::shared().post([this, alive = std::weak_ptr<const bool>(alive_)] {
    // The view may have been destroyed or given a spectrum since the post. The alive_ token is
    // tested first, because every later test reads this.
    if (alive.expired() || isDeleted() || isFault() || spectrum() != nullptr || managedObjectContext() == nullptr) return;
    logUnlessDone(managedObjectContext()->deleteObject(this), *this, "a spectrum view without spectrum stays");
  });
}

void SpectrumView::willSave() {
  // The isDeleted test keeps a view already on its way out from being deleted a second time.
  if (isDeleted() || spectrum() != nullptr || managedObjectContext() == nullptr) return;
  logUnlessDone(managedObjectContext()->deleteObject(this), *this, "a spectrum view without spectrum stays");
}

void SpectrumView::prepareForDeletion() {
  // Comes before the early return, so the subscriptions end even for a view without a collection.
  selectionSubscriptions_.clear();
  DataCollection* collection = dataCollection();
  if (collection == nullptr || managedObjectContext() == nullptr) return;
  // The panes go while the view still belongs to the collection that is passed along.
  DataCollectionPanes::of(*managedObjectContext()).removeAllPanesForDataObject(*collection, *this, true);
  logUnlessDone(collection->mutableSpectrumViews().erase(this), *this, "the view cannot leave its collection");
}

}  // namespace tessivane
