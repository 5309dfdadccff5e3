// ProgressWindowManager - the progress window (or sheet) that long work reports to.
//
// Made on any thread; its window follows on the main thread. Every call of the progress manager,
// from any thread, reaches the window on the main thread in the order of the calls: the calls are
// queued under the manager's lock, and the main queue applies what has been queued in one go, so a
// flood of updates from many threads costs the main thread one short slice per turn. Called on the
// main thread, a change is shown at once.
//
// A worker's setMaximumIndicatorValue waits until the main thread has applied it, at most
// Options::maximumValueWait; on the main thread it never waits. The counters change under the
// manager's lock, in call order.
//
// The window is a panel (showWindow) or a sheet of another window through that window's SheetQueue
// (beginSheetModalForWindow); closeWindow, endSheet and the OK button end either. showWindow shows
// the window once until hideWindow. New windows cascade from the point kept by the application
// (setTopLeftPointStore), starting at (560, 880); moving a window moves the point for the next.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/progress/ProgressManager.h"
#include "tessivane/drawing/rules/Rects.h"

class QWidget;

namespace tessivane {

class MainQueue;
class ProgressWindow;
struct ProgressWindowState;

class ProgressWindowManager final : public ProgressManager,
                                    public std::enable_shared_from_this<ProgressWindowManager> {
public:
  struct Options {
    // The main queue; the process's shared one when none.
    MainQueue* mainQueue = nullptr;
    std::chrono::milliseconds maximumValueWait{2000};

    // For a window that a service's connection drives: the connection's thread never waits for the
    // main thread.
    static Options forConnection() {
      Options options;
      options.maximumValueWait = std::chrono::milliseconds(0);
      return options;
    }
  };

  // The keys of the updater's dictionary, each applied only when present.
  struct Update {
    std::optional<std::string> message;
    std::optional<double> maximumIndicatorValue;  // the completed count stays
    std::optional<std::int64_t> incrementCounter1By;
    std::optional<std::int64_t> incrementCounter2By;
    std::optional<double> incrementBy;  // by its integer value
    std::optional<std::string> info;    // a format of the counters (ProgressInfoFormat)
    std::optional<std::function<void()>> cancellationHandler;
  };
  using Updater = std::function<void(Update)>;

  // Where the point for the next progress window is kept (the application's delegate); a point of
  // the window module's own until one is set, and again after an empty store is set. Main thread.
  // Answers the store set before, so that a scope can put it back.
  struct TopLeftPointStore {
    std::function<Point()> read;
    std::function<void(Point)> write;
  };
  static TopLeftPointStore setTopLeftPointStore(TopLeftPointStore store);

  static std::shared_ptr<ProgressWindowManager> make();
  static std::shared_ptr<ProgressWindowManager> make(Options options);
  // Closes the window, if it is still shown.
  ~ProgressWindowManager() override;
  ProgressWindowManager(const ProgressWindowManager&) = delete;
  ProgressWindowManager& operator=(const ProgressWindowManager&) = delete;

  // Lets showWindow show the window again; the window itself is not touched.
  void hideWindow();
  // Shows the window as a sheet of parent, after the sheets before it; completion gets the code it
  // ended with (0 for endSheet).
  void beginSheetModalForWindow(QWidget* parent, std::function<void(int resultCode)> completion);
  void endSheet();
  void setHideOKButton(bool hide);

  // A function, callable from any thread, that applies an Update on the main queue: in the order
  // message, maximum, counter increments, bar increment, info (filled with counter 1 when only its
  // increment came, with both counters when both came, else shown as it stands), cancellation
  // handler. An Update without any key orders the window out.
  Updater progressWindowUpdater();

  // ---- Main thread ----
  // The window once made, or nullptr.
  ProgressWindow* window() const;
  const ProgressWindowState& shownState() const;
  // Whether showWindow has shown the window (and hideWindow not yet undone it).
  bool windowVisibility() const;
  bool hideOKButton() const;
  bool isSheet() const;

protected:
  void present(const ProgressUpdate& update, const ProgressState& state) override;
  void presentCancellable(bool cancellable) override;
  void presented(const ProgressUpdate* update) override;

private:
  class Side;
  struct Channel;

  explicit ProgressWindowManager(Options options);
  // Queues change for the main thread, behind what was queued before; answers its number.
  std::uint64_t enqueue(std::function<void(Side&)> change);
  void applyUpdate(const Update& update);

  std::shared_ptr<Channel> channel_;
  std::chrono::milliseconds maximumValueWait_;
};

}  // namespace tessivane
