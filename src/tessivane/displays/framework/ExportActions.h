// ExportActions - the application's export actions as the library and the panes call them, without
// naming the application's classes: a run as indexed mzML, a search result as Mascot XML, an ion
// group and a spectrum as text. Each asks for the file in a save panel first; a null object does
// nothing. The application lends its implementation to the panes in their environment and to the
// library window, with the progress windows of the exports that panes start themselves. Main thread
// only.
#pragma once

#include <memory>

namespace tessivane {

class Chromatogram;
class DatabaseSearchResult;
class IonGroup;
class ProgressManager;
class SpectrumSingle;

class ExportActions {
public:
  virtual ~ExportActions() = default;

  virtual void exportChromatogramInMZMLFormat(Chromatogram* chromatogram) = 0;
  virtual void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* result) = 0;
  virtual void exportIonGroupInTextFormat(IonGroup* group) = 0;
  virtual void exportSpectrumInTextFormat(SpectrumSingle* spectrum) = 0;
  // A new progress window, not shown yet; none where the program shows none.
  virtual std::shared_ptr<ProgressManager> makeProgressWindow() { return nullptr; }
};

}  // namespace tessivane
