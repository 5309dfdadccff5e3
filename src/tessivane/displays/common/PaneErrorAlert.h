// PaneErrorAlert - an error a pane tells its user: a critical sheet on the pane's window with the
// error's message, its description below when that says more, and OK; without a window the
// process's report sink shows it. Main thread only.
#pragma once

class QWidget;

namespace tessivane {

class Error;

// Tells error on window (the pane, or nullptr while it has none).
void presentPaneError(const Error& error, QWidget* window);

}  // namespace tessivane
