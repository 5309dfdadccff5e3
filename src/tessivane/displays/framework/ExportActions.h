// ExportActions - the application's export actions as the library and the panes call them, without
// naming the application's classes: a run as indexed mzML, a search result as Mascot XML, an ion
// group and a spectrum as text. Each asks for the file in a save panel first; a null object does
// nothing. The application registers its implementation at start. Main thread only.
#pragma once

namespace tessivane {

class Chromatogram;
class DatabaseSearchResult;
class IonGroup;
class SpectrumSingle;

class ExportActions {
public:
  virtual ~ExportActions() = default;

  // The registered actions; nullptr before the application registered its own.
  static ExportActions* shared();
  static void setShared(ExportActions* actions);

  virtual void exportChromatogramInMZMLFormat(Chromatogram* chromatogram) = 0;
  virtual void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* result) = 0;
  virtual void exportIonGroupInTextFormat(IonGroup* group) = 0;
  virtual void exportSpectrumInTextFormat(SpectrumSingle* spectrum) = 0;
};

}  // namespace tessivane
