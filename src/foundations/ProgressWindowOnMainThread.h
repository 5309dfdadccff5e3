// ProgressWindowOnMainThread - the progress window of an operation, made on the main thread
// whichever thread asks: an operation's initialiser may run on any thread, and windows are made
// where the main thread's event loop runs.
//
// The program installs in its services how its progress windows are made (the application its
// progress window manager); where none is installed, an operation reports to a manager that shows
// nothing. The factory is the services' own: it goes with the delegate that made them.
#pragma once

#include <functional>
#include <memory>

namespace tessivane {

class ProcessServices;
class ProgressManager;

using ProgressWindowFactory = std::function<std::shared_ptr<ProgressManager>()>;

// Installs factory in services for makeProgressWindowManagerOnMainThread; nullptr removes it.
// Thread-safe.
void setProgressWindowFactory(const ProcessServices& services, ProgressWindowFactory factory);

// A new progress manager from the factory installed in services, made on the main queue: at once on the main
// thread, else after the main thread has made it (the caller waits; do not call it from a thread
// the main thread waits for). Without a thread bound to the main queue it is made on the calling
// thread. Never null.
std::shared_ptr<ProgressManager> makeProgressWindowManagerOnMainThread(const ProcessServices& services);

}  // namespace tessivane
