// ApplicationShell - what the application's Qt-free half (ApplicationControl) needs of its GUI
// half: alerts, the file browser, the viewer window, progress displays and the end of the program.
//
// Every call but makeProgressManager is made on the main thread; all but runModalAlert return
// without waiting for the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/progress/ProgressManager.h"
#include "tessivane/application/AlertRequest.h"
#include "tessivane/application/DelayedTaskScheduler.h"

namespace tessivane {

class DataCollection;
class ScriptInterface;

class ApplicationShell {
public:
  using AlertCompletion = std::function<void(std::int64_t response)>;

  virtual ~ApplicationShell() = default;

  // Shows alert (on the viewer window when it is open, else on its own), after the alerts shown
  // before it, and calls completion with the code of the button chosen.
  virtual void presentAlert(const AlertRequest& alert, AlertCompletion completion) = 0;
  // Shows alert application-modal and returns the code of the button chosen once the user has
  // answered: for questions whose answer the asking code needs before it goes on.
  virtual std::int64_t runModalAlert(const AlertRequest& alert) = 0;
  // Shows folder in the file browser.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
  // Makes the viewer window when there is none and brings it to the front.
  virtual void showViewer() = 0;
  // Has the library window's source list make a new data collection and show it selected; false
  // where there is no such window (the caller then makes the collection itself).
  virtual bool addCollectionObject() { return false; }
  // Ends the program with exitCode once the alerts shown or waiting have been answered.
  virtual void terminate(int exitCode) = 0;
  // Ends the program with exitCode at once, alerts still shown or not.
  virtual void exitNow(int exitCode) { terminate(exitCode); }
  // Ends editing in the windows (a field being edited takes its text); false when an editor
  // refuses to end.
  virtual bool commitEditing() { return true; }
  // The program ends: what the windows keep of themselves is written.
  virtual void willTerminate() {}
  // A request to end the program was cancelled (the user chose to keep unsaved changes): the
  // program goes on, with a window to work in.
  virtual void terminationCancelled() {}
  // Opens a web address (already checked to be one) in the browser.
  virtual void openAddress(const std::string& address) { (void)address; }
  // A new display of a long operation's progress, callable from any thread; none where the program
  // shows none.
  virtual std::shared_ptr<ProgressManager> makeProgressManager() { return nullptr; }
  // Shows the introductory window (start-up has finished and "showIntroductoryWindow" is set).
  virtual void showIntroductoryWindow() {}
  // Runs tasks on the main thread after a delay (the blocks scripted work schedules).
  virtual DelayedTaskScheduler& delayedTaskScheduler() = 0;
  // The script interface was made, before it serves: the windows and panes add their commands.
  virtual void scriptInterfaceStarted(ScriptInterface& /*interface*/) {}
  // A script made collection: it enters the library window's list after the selection; false
  // where there is no such window.
  virtual bool addToTableOfContent(DataCollection& /*collection*/) { return false; }
};

}  // namespace tessivane
