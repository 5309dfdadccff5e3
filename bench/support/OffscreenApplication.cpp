// OffscreenApplication - the one QApplication of a benchmark.
#include "support/OffscreenApplication.h"

#include <QtWidgets/QApplication>

#include <string>

namespace tessivane::bench {

QApplication& startOffscreenApplication(const char* programName) {
  // QApplication keeps argc and argv for its lifetime: both live as long as the process. The
  // application is never destroyed: destroying it at exit, after the platform's input devices,
  // crashes the offscreen platform.
  static std::string name = programName;
  static int argc = 1;
  static char* argv[] = {name.data(), nullptr};
  static QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *application;
}

}  // namespace tessivane::bench
