// ReusedRunTraces - extracted chromatograms read once per stretch of a thread's work.
#include "stored/runs/ReusedRunTraces.h"

#include <algorithm>

namespace tessivane {
namespace {

thread_local ReusedRunTraces* innermostOnThread = nullptr;

// Bit for bit: the kept points are those of exactly this window.
bool sameWindow(const ReusedRunTraces::Window& a, const ReusedRunTraces::Window& b) {
  return a.context == b.context && a.run == b.run && a.x1 == b.x1 && a.x2 == b.x2 && a.t1 == b.t1 && a.t2 == b.t2 &&
         a.steps == b.steps;
}

}  // namespace

ReusedRunTraces::ReusedRunTraces() : enclosing_(innermostOnThread) { innermostOnThread = this; }

ReusedRunTraces::~ReusedRunTraces() { innermostOnThread = enclosing_; }

ReusedRunTraces* ReusedRunTraces::ofCallingThread() { return innermostOnThread; }

const std::vector<XYPoint>* ReusedRunTraces::find(const Window& window) const {
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return sameWindow(kept.window, window); });
  return found == kept_.end() ? nullptr : &found->points;
}

void ReusedRunTraces::keep(const Window& window, std::vector<XYPoint> points) {
  if (find(window) == nullptr) kept_.push_back(Kept{window, std::move(points)});
}

}  // namespace tessivane
