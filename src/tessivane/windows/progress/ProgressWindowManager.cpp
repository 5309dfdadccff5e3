// ProgressWindowManager - the progress window that long work reports to.
#include "tessivane/windows/progress/ProgressWindowManager.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "foundations/protocols/ProgressInfoFormat.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/rules/ProgressWindowPlacement.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

// The number of the change a thread queued last, for the wait of setMaximumIndicatorValue.
thread_local std::uint64_t progressWindowLastQueuedChange = 0;

// Returns a reference to the one store in use, so that setTopLeftPointStore can replace it in
// place. The default store keeps its point in a static that lasts as long as the process.
ProgressWindowManager::TopLeftPointStore& progressWindowPointStore() {
  static Point ownPoint = ProgressWindowPlacement::firstTopLeftPoint;
  static ProgressWindowManager::TopLeftPointStore store{[] { return ownPoint; }, [](Point point) { ownPoint = point; }};
  return store;
}

// The primary screen's visible frame in screen coordinates (y up), and the height that turns the
// window system's coordinates into those; none without a screen.
struct ProgressScreenGeometry {
  Rect visibleFrame;
  double flipHeight = 0;
};

std::optional<ProgressScreenGeometry> progressScreenGeometry() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  QRect full = screen->geometry();
  QRect available = screen->availableGeometry();
  // The screen's bottom edge in y-down coordinates: a screen starting at y 0 and 1080 high gives
  // 1080.
  double flipHeight = full.y() + full.height();
  Rect frame = ProgressWindowPlacement::fromWidgetRect(
      Rect{double(available.x()), double(available.y()), double(available.width()), double(available.height())},
      flipHeight);
  // An empty visible frame counts as no screen, so callers need only one test before placing a
  // window.
  if (isZeroRect(frame)) return std::nullopt;
  return ProgressScreenGeometry{frame, flipHeight};
}

}  // namespace

// What the main thread keeps of the manager: the state shown and the window. Main thread only.
class ProgressWindowManager::Side {
public:
  // The owner is held weakly because the manager's channel owns this object; a shared pointer
  // would form a cycle and the manager would never be destroyed.
  explicit Side(std::weak_ptr<ProgressWindowManager> owner) : owner_(std::move(owner)) {}

  // Showing and closing act on the window at once. The other kinds only alter the state and mark
  // it changed, so a hundred increments in one drain lead to a single display.
  void apply(const ProgressUpdate& update) {
    switch (update.kind) {
      case ProgressUpdate::Kind::show: return show();
      case ProgressUpdate::Kind::close: return close();
      default:
        state_.apply(update);
        changed_ = true;
        return;
    }
  }

  void setCancellable(bool cancellable) {
    state_.cancellable = cancellable;
    changed_ = true;
  }

  // Clears just the flag that makes show() return early; a window on screen stays there.
  void hide() { windowVisibility_ = false; }

  void setHideOKButton(bool hide) {
    hideOKButton_ = hide;
    changed_ = true;
  }

  // Leaves windowVisibility_ as it is, so a later show() does nothing until hide() has run. A
  // sheet is left to its queue.
  void orderOut() {
    if (window_ && !isSheet_) window_->hide();
  }

  void beginSheet(QPointer<QWidget> parent, bool hadParent, std::function<void(int)> completion) {
    makeWindow();
    refresh();
    isSheet_ = true;
    // A parent destroyed while this change was queued reads as null here, and the sheet then goes
    // to the queue for no window.
    QWidget* parentWindow = hadParent && parent ? parent.data() : nullptr;
    SheetQueue::forWindow(parentWindow).enqueue(window_, [completion = std::move(completion)](int resultCode) {
      if (completion) completion(resultCode);
    });
  }

  void endSheet() {
    if (window_ && isSheet_) window_->done(0);
  }

  // Without a window the changed mark stays set, so state gathered before the window exists is
  // shown once it is made.
  void refresh() {
    if (!changed_ || !window_) return;
    changed_ = false;
    window_->display(state_, hideOKButton_);
  }

  // The manager has gone: the window goes too.
  void destroy() {
    if (!window_) return;
    // The actions are cleared first, so that closing or hiding the window below can't call back
    // through them.
    window_->setCancelAction({});
    window_->setOKAction({});
    window_->setMovedAction({});
    if (isSheet_) {
      window_->done(0);  // the sheet queue deletes it
    } else {
      window_->hide();
      window_->deleteLater();
    }
    window_ = nullptr;
  }

  ProgressWindow* window() const { return window_.data(); }
  const ProgressWindowState& state() const { return state_; }
  bool windowVisibility() const { return windowVisibility_; }
  bool hideOKButton() const { return hideOKButton_; }
  bool isSheet() const { return isSheet_; }

private:
  // The flag, not the window's real visibility, decides: a window closed since the last show stays
  // closed until hide() resets the flag.
  void show() {
    if (windowVisibility_) return;
    windowVisibility_ = true;
    makeWindow();
    refresh();
    // Reached after makeWindow and refresh, so a sheet has its current content even though it
    // isn't shown from here.
    if (isSheet_) return;  // a sheet shows through its queue
    window_->show();
    window_->raise();
    window_->activateWindow();
  }

  // Doesn't delete the window or reset windowVisibility_; a plain window keeps its content and can
  // be shown again after hide().
  void close() {
    if (!window_) return;
    if (isSheet_) {
      window_->done(0);
    } else {
      window_->hide();
    }
  }

  // Makes the window on first need, and again if the previous one has been deleted, since the
  // QPointer then reads null.
  void makeWindow() {
    if (window_) return;
    window_ = new ProgressWindow;
    // Closing must not delete the window: this class, or the sheet queue for a sheet, disposes of
    // it.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The buttons hold the manager weakly, so an open window doesn't keep it alive and a click
    // after its end does nothing.
    window_->setCancelAction([owner = owner_] {
      if (std::shared_ptr<ProgressWindowManager> manager = owner.lock()) manager->cancel();
    });
    window_->setOKAction([owner = owner_] {
      if (std::shared_ptr<ProgressWindowManager> manager = owner.lock()) manager->closeWindow();
    });
    changed_ = true;
    // Gives the window its content and size before it is placed.
    refresh();
    place();
    // Set after place(), so that the window's own first positioning isn't recorded as a move.
    window_->setMovedAction([](QPoint position) { windowMoved(position); });
  }

  // The stored point is read, advanced and written back, so the next window of any manager starts
  // from the new point.
  void place() {
    std::optional<ProgressScreenGeometry> screen = progressScreenGeometry();
    if (!screen) return;  // nowhere to place it: the window system decides
    TopLeftPointStore& store = progressWindowPointStore();
    ProgressWindowPlacement placement(store.read());
    Point topLeft = placement.placeNewWindow(screen->visibleFrame);
    store.write(placement.storedPoint());
    Point position = ProgressWindowPlacement::toWidgetPosition(topLeft, screen->flipHeight);
    window_->move(static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
  }

  // Static because the point belongs to all progress windows; it goes to whichever store is set at
  // the time of the move.
  static void windowMoved(QPoint position) {
    std::optional<ProgressScreenGeometry> screen = progressScreenGeometry();
    if (!screen) return;
    TopLeftPointStore& store = progressWindowPointStore();
    ProgressWindowPlacement placement(store.read());
    placement.windowMoved(
        ProgressWindowPlacement::fromWidgetPosition(Point{double(position.x()), double(position.y())}, screen->flipHeight),
        screen->visibleFrame);
    store.write(placement.storedPoint());
  }

  std::weak_ptr<ProgressWindowManager> owner_;
  ProgressWindowState state_;
  // Turns null when the window is deleted elsewhere, as the sheet queue does with a sheet.
  QPointer<ProgressWindow> window_;
  bool windowVisibility_ = false;
  bool hideOKButton_ = true;
  bool isSheet_ = false;
  bool changed_ = true;
};

// The changes queued for the main thread. Shared by the manager and the main-queue tasks that
// apply the changes, so that these outlive the manager.
struct ProgressWindowManager::Channel : std::enable_shared_from_this<Channel> {
  using Change = std::function<void(Side&)>;

  // How long one turn of the main queue applies changes before it lets input through.
  static constexpr std::chrono::milliseconds turnBudget{4};
  // Spares a clock read per change. A bounded turn therefore looks at the time after 256 changes,
  // then 512, and may overrun the budget by the changes in between.
  static constexpr std::size_t changesBetweenClockReads = 256;

  explicit Channel(MainQueue& queue) : mainQueue(queue) {}

  // Queues change for the main thread; answers its number.
  std::uint64_t enqueue(Change change) {
    // Three changes queued before the main thread gets its turn are numbered 1, 2 and 3 but post
    // one turn: only the first finds drainScheduled false.
    std::uint64_t number = 0;
    bool schedule = false;
    {
      std::lock_guard lock(mutex);
      pending.push_back(std::move(change));
      number = ++queuedCount;
      schedule = !std::exchange(drainScheduled, true);
    }
    // Posted once the mutex is released, so the main queue is not entered with it held.
    if (schedule) scheduleTurn();
    return number;
  }

  // Applies the changes queued so far, in order, then shows the result. Main thread. A turn of the
  // main queue stops after turnBudget and leaves the rest to a next turn; a call on the main thread
  // (unbounded) applies everything, so that its own change shows at once. A change that calls back
  // into the manager (a sheet's completion, say) leaves what it queues to the next turn, behind the
  // rest of this one.
  void drain(bool bounded) {
    // A change may call the manager, which drains again on the main thread. Returning here keeps
    // that nested call from running later changes in the middle of the current one.
    if (draining) return;
    draining = true;
    {
      std::lock_guard lock(mutex);
      // Cleared under the same lock that takes the pending changes, so a change queued from now on
      // schedules a turn of its own.
      drainScheduled = false;
      // Changes left by a turn that ran out of time are older than the pending ones, so the new
      // ones go behind them; with nothing left over, a swap avoids moving each.
      if (backlog.empty()) {
        backlog.swap(pending);
      } else {
        for (Change& change : pending) backlog.push_back(std::move(change));
        pending.clear();
      }
    }
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    while (!backlog.empty()) {
      Change change = std::move(backlog.front());
      backlog.pop_front();
      change(*side);
      ++done;
      if (bounded && done % changesBetweenClockReads == 0 && std::chrono::steady_clock::now() - start > turnBudget)
        break;
    }
    // One display for the whole batch, before the counts go up, so a waiting worker wakes after
    // the window has been given its value.
    side->refresh();
    draining = false;
    bool schedule = false;
    {
      std::lock_guard lock(mutex);
      appliedCount += done;
      // A turn that stopped early needs another, unless a thread that queued a change meanwhile
      // has already scheduled it.
      if (!backlog.empty()) schedule = !std::exchange(drainScheduled, true);
    }
    if (done > 0) applied.notify_all();
    if (schedule) scheduleTurn();
  }

  void scheduleTurn() {
    // The task shares ownership of the channel, so a turn still waiting when the manager goes
    // finds its changes and window intact.
    mainQueue.post([channel = shared_from_this()] { channel->drain(true); });
  }

  MainQueue& mainQueue;
  std::mutex mutex;
  std::condition_variable applied;
  std::deque<Change> pending;
  bool drainScheduled = false;
  // Counts changes from 1 in queue order. With appliedCount it tells whether a change is done:
  // number 7 is applied once appliedCount reaches 7 or more. Both are guarded by the mutex.
  std::uint64_t queuedCount = 0;
  std::uint64_t appliedCount = 0;
  std::unique_ptr<Side> side;  // used on the main thread only
  std::deque<Change> backlog;  // main thread only: changes taken and not yet applied
  bool draining = false;       // main thread only
};

ProgressWindowManager::TopLeftPointStore ProgressWindowManager::setTopLeftPointStore(TopLeftPointStore store) {
  // Copied on the first call, before the exchange below, so that the module's own store can come
  // back later.
  static const TopLeftPointStore ownStore = progressWindowPointStore();
  // A store lacking either function counts as empty, since placing a window calls both.
  return std::exchange(progressWindowPointStore(), store.read && store.write ? std::move(store) : ownStore);
}

std::shared_ptr<ProgressWindowManager> ProgressWindowManager::make() { return make(Options()); }

std::shared_ptr<ProgressWindowManager> ProgressWindowManager::make(Options options) {
  std::shared_ptr<ProgressWindowManager> manager(new ProgressWindowManager(options));
  // Side needs a weak pointer to the manager, which exists only once a shared pointer owns it, so
  // it can't be made in the constructor. It must be there before the first change is applied.
  manager->channel_->side = std::make_unique<Side>(manager);
  return manager;
}

ProgressWindowManager::ProgressWindowManager(Options options)
    : channel_(std::make_shared<Channel>(options.mainQueue != nullptr ? *options.mainQueue : MainQueue::shared())),
      maximumValueWait_(options.maximumValueWait) {}

// May run on any thread, so the window is taken down by a main-queue task that holds the channel.
// Changes still queued are applied first, in full, and then the window goes.
ProgressWindowManager::~ProgressWindowManager() {
  channel_->mainQueue.post([channel = channel_] {
    channel->drain(false);
    channel->side->destroy();
  });
}

std::uint64_t ProgressWindowManager::enqueue(std::function<void(Side&)> change) {
  return channel_->enqueue(std::move(change));
}

void ProgressWindowManager::present(const ProgressUpdate& update, const ProgressState&) {
  // Captures a copy of the update, because the change may run after the caller has returned. The
  // number is kept per thread, so that presented() waits for this thread's change and not for
  // another's.
  progressWindowLastQueuedChange = enqueue([update](Side& side) { side.apply(update); });
}

void ProgressWindowManager::presentCancellable(bool cancellable) {
  progressWindowLastQueuedChange = enqueue([cancellable](Side& side) { side.setCancellable(cancellable); });
}

void ProgressWindowManager::presented(const ProgressUpdate* update) {
  // Waiting here would block the very thread that applies the changes, so they are applied
  // directly.
  if (channel_->mainQueue.isMainThread()) {
    channel_->drain(false);
    return;
  }
  // Other updates return at once on a worker, as does a maximum when the wait is zero, as in
  // forConnection().
  if (update == nullptr || update->kind != ProgressUpdate::Kind::maximumIndicatorValue ||
      maximumValueWait_.count() <= 0)
    return;
  std::uint64_t number = progressWindowLastQueuedChange;
  std::unique_lock lock(channel_->mutex);
  // Changes are applied in order, so a count at or past the number means this one is done. If the
  // time runs out, the worker simply goes on and the change stays queued.
  channel_->applied.wait_for(lock, maximumValueWait_, [&] { return channel_->appliedCount >= number; });
}

void ProgressWindowManager::hideWindow() {
  enqueue([](Side& side) { side.hide(); });
  if (channel_->mainQueue.isMainThread()) channel_->drain(false);
}

void ProgressWindowManager::beginSheetModalForWindow(QWidget* parent, std::function<void(int)> completion) {
  // The parent is tracked by a QPointer because it may be destroyed before the main thread gets
  // here.
  enqueue([parent = QPointer<QWidget>(parent), hadParent = parent != nullptr,
           completion = std::move(completion)](Side& side) mutable {
    side.beginSheet(parent, hadParent, std::move(completion));
  });
  if (channel_->mainQueue.isMainThread()) channel_->drain(false);
}

void ProgressWindowManager::endSheet() {
  enqueue([](Side& side) { side.endSheet(); });
  if (channel_->mainQueue.isMainThread()) channel_->drain(false);
}

void ProgressWindowManager::setHideOKButton(bool hide) {
  enqueue([hide](Side& side) { side.setHideOKButton(hide); });
  if (channel_->mainQueue.isMainThread()) channel_->drain(false);
}

ProgressWindowManager::Updater ProgressWindowManager::progressWindowUpdater() {
  // The manager is held weakly, so an updater that outlives it does nothing. The main queue is
  // held by reference and must outlive every updater.
  return [owner = weak_from_this(), &queue = channel_->mainQueue](Update update) {
    queue.post([owner, update = std::move(update)] {
      if (std::shared_ptr<ProgressWindowManager> manager = owner.lock()) manager->applyUpdate(update);
    });
  };
}

void ProgressWindowManager::applyUpdate(const Update& update) {
  // Tests whether a key is present, not its value: an increment of 0 still counts as a change and
  // doesn't order the window out.
  bool changesProgress = update.message || update.maximumIndicatorValue || update.incrementCounter1By ||
                         update.incrementCounter2By || update.incrementBy || update.info;
  // An Update with just a cancellation handler goes on below and leaves the window where it is.
  if (!changesProgress && !update.cancellationHandler) {
    enqueue([](Side& side) { side.orderOut(); });
    channel_->drain(false);
    return;
  }
  if (update.message) setMessageText(*update.message);
  // A NaN maximum is skipped along with the rewrite of the completed count; the other keys still
  // apply.
  if (update.maximumIndicatorValue && !std::isnan(*update.maximumIndicatorValue)) {
    // Applies what is queued first, so that the completed count read next includes earlier
    // increments.
    channel_->drain(false);
    std::int64_t completed = channel_->side->state().completedUnitCount;
    double maximum = *update.maximumIndicatorValue;
    setMaximumIndicatorValue(maximum == -1.0 ? maximum : std::trunc(maximum));
    // Writes back the count read before the maximum changed, so that progress already made
    // survives the new maximum.
    setIndicatorValue(static_cast<double>(completed));
  }
  if (update.incrementCounter1By) incrementCounter1By(*update.incrementCounter1By);
  if (update.incrementCounter2By) incrementCounter2By(*update.incrementCounter2By);
  // The fraction is dropped toward zero: 2.9 advances the bar by 2, and 0.5 by nothing.
  if (update.incrementBy) incrementProgressbarBy(std::trunc(*update.incrementBy));
  if (update.info) {
    // Read after the increments above, so the text shows the new counts: a counter at 4 raised by
    // 1 appears as 5.
    ProgressState counters = state();
    setInfoText(ProgressInfoFormat::forIncrements(*update.info, update.incrementCounter1By.has_value(),
                                                  update.incrementCounter2By.has_value(), counters.counter1,
                                                  counters.counter2));
  }
  if (update.cancellationHandler) setCancellationHandler(*update.cancellationHandler);
}

// This and the accessors below read Side without a lock, which is why they belong to the main
// thread. Changes still queued don't show in their answers.
ProgressWindow* ProgressWindowManager::window() const { return channel_->side->window(); }
const ProgressWindowState& ProgressWindowManager::shownState() const { return channel_->side->state(); }
bool ProgressWindowManager::windowVisibility() const { return channel_->side->windowVisibility(); }
bool ProgressWindowManager::hideOKButton() const { return channel_->side->hideOKButton(); }
bool ProgressWindowManager::isSheet() const { return channel_->side->isSheet(); }

}  // namespace tessivane
