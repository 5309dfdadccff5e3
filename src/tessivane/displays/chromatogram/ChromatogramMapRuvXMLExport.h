// ChromatogramMapRuvXMLExport - a run map pane's run exported as one ruvXML file in the background.
// The run is read by its object ID in a private context of the export's own, so no object of the
// main context is touched off the main thread; the result alert comes back to the main queue on the
// pane's window, and it is the only one: the export's own reports go to the log. Owned by its pane;
// main thread only.
#pragma once

#include <filesystem>

#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObjectID.h"

class QWidget;

namespace tessivane {

class ChromatogramMap_Display;
class MainQueue;

class ChromatogramMapRuvXMLExport {
public:
  explicit ChromatogramMapRuvXMLExport(ChromatogramMap_Display& pane);

  // The pane's run as one ruvXML file, after the save panel, written on the default queue.
  void exportChromatogramAsRuvXML();
  // Reads the run by runID in a private context of its own and writes it into file; the result
  // alert is shown on window from the main queue (a failed start's from mainQueue, which outlives
  // the work). False when the work could not be queued.
  static bool exportChromatogramInBackground(ProcessServices services, MainQueue& mainQueue, ManagedObjectID runID,
                                             std::filesystem::path file, QWidget* window);

private:
  ChromatogramMap_Display& pane_;
};

}  // namespace tessivane
