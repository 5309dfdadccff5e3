// The program tessivane: the Qt application around the two halves of its delegate.
#include <clocale>
#include <memory>

#include <QtCore/QTimer>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>

#include "platform/core/ApplicationPaths.h"
#include "platform/core/FreedMemory.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/TessivaneModel.h"
#include "tessivane/application/ApplicationControl.h"
#include "operations/RunOperations.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/MainQueueDriver.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/TerminationSignalNotifier.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"

int main(int argc, char** argv) {
  using namespace tessivane;
  // Before any thread starts: the home of the store and its folders, the same for every part and child.
  resolveApplicationDataFolderAtStart();
  keepFreedMemoryForReuse();
  MainQueue::shared().bindToCurrentThread();
  // Windows are placed by position (cascades, the zoom window), which only X11 (or XWayland)
  // allows; the offscreen platform of the tests is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessivane"));
  QApplication::setQuitOnLastWindowClosed(false);  // closing the viewer quits in order, below
  std::setlocale(LC_NUMERIC, "C");                  // numbers in files are read and written in the C locale

  MainQueueDriver mainQueueDriver(MainQueue::shared());
  ApplicationControlGUI gui;
  ApplicationControl control(gui, tessivaneModel(), UserDefaults::standard(), MainQueue::shared());
  registerRunOperations(control.services());  // the characterisation of runs, also after a store migration at start
  gui.setApplicationControl(&control);
  TerminationSignalNotifier terminationSignal([&gui] { gui.quit(); });
  QObject::connect(&application, &QGuiApplication::lastWindowClosed, [&gui] { gui.quit(); });
  // The session ending (logout, shutdown) asks the same question as Quit.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, [&gui](QSessionManager&) { gui.quit(); });

  // Option's drags go to the panes, not to the window manager (ui/rules/OptionKeyChoice.h).
  ModifierMap::setOptionKey(chooseOptionKey(UserDefaults::standard().stringForKey(optionKeySettingKey),
                                            qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString()));
  control.init();
  Appearance::shared().start(UserDefaults::standard());
  QTimer::singleShot(0, [&control] { control.applicationDidFinishLaunching(); });
  const int exitCode = QApplication::exec();
  Appearance::shared().stop();
  return exitCode;
}
