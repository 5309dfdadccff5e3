// OffscreenApplication - the one QApplication of a benchmark of widgets, drawing or windows,
// started on the offscreen platform so that a benchmark needs no display.
#pragma once

class QApplication;

namespace tessivane::bench {

// Starts the process's QApplication on first call, named programName; later calls return it.
QApplication& startOffscreenApplication(const char* programName);

}  // namespace tessivane::bench
