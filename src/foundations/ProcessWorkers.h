// ProcessWorkers - work shared out among a program's workers: the calling thread and operations of
// the default queue of its services, as many as their thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace tessivane {

class ProcessServices;

// The thread count of services, or the calling thread's share of it while a ProcessWorkerShare
// lives on it.
std::size_t processWorkerCount(const ProcessServices& services);

// Limits processWorkerCount on the calling thread to workers (at least 1) while it lives: a
// thread that is one of several parallel slices of an operation then shares the workers with the
// other slices instead of queueing helpers behind them for every small read. Scopes nest; the
// innermost applies.
class ProcessWorkerShare {
public:
  explicit ProcessWorkerShare(std::size_t workers);
  ~ProcessWorkerShare();
  ProcessWorkerShare(const ProcessWorkerShare&) = delete;
  ProcessWorkerShare& operator=(const ProcessWorkerShare&) = delete;

private:
  std::size_t previous_;
};

// Runs work on the calling thread and on workers - 1 operations of the default queue of services
// and returns when all of them have ended. work claims its share itself.
void runOnProcessWorkers(const ProcessServices& services, const std::function<void()>& work, std::size_t workers);

}  // namespace tessivane
