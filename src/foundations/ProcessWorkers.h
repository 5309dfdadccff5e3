// ProcessWorkers - work shared out among the process's workers: the calling thread and operations
// of the process's default queue, as many as its maximum number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace tessivane {

// The process delegate's maximumNumberOfThreads, at least 1 (1 without a delegate).
std::size_t processWorkerCount();

// Runs work on the calling thread and on workers - 1 operations of the default queue (none without
// a delegate) and returns when all of them have ended. work claims its share itself.
void runOnProcessWorkers(const std::function<void()>& work, std::size_t workers);

}  // namespace tessivane
