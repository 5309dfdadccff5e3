// ApplicationExportActions - the application's export actions. Each asks for the file in a new save
// panel and, once the user chose one, writes it:
// - a run as indexed mzML (the panel's check box may keep to the fragment spectra without
//   identification) and a search result as Mascot XML, through their writers, with a progress
//   window that the writer's completion closes before the result alert comes on the main queue;
// - an ion group and a spectrum as text, at once and atomically, in UTF-8; only a failure is told.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundations/ProcessServices.h"
#include "tessivane/application/AlertRequest.h"
#include "tessivane/displays/framework/ExportActions.h"

class QWidget;

namespace tessivane {

class ExportPanels;
class MainQueue;
class ProgressManager;

class ApplicationExportActions final : public ExportActions {
public:
  struct Host {
    std::shared_ptr<ExportPanels> panels{};
    // The main queue on which the alerts come; required.
    MainQueue* mainQueue = nullptr;
    // A new progress window, not shown yet.
    std::function<std::shared_ptr<ProgressManager>()> makeProgressWindow{};
    // The window the panels belong to; nullptr: none.
    std::function<QWidget*()> parentWindow{};
  };

  ApplicationExportActions(ProcessServices services, Host host);

  void exportChromatogramInMZMLFormat(Chromatogram* chromatogram) override;
  void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* result) override;
  void exportIonGroupInTextFormat(IonGroup* group) override;
  void exportSpectrumInTextFormat(SpectrumSingle* spectrum) override;
  std::shared_ptr<ProgressManager> makeProgressWindow() override;

private:
  QWidget* parentWindow() const;
  MainQueue& mainQueue() const;
  // Shows a new progress window with message; its updater, and the window to close.
  std::shared_ptr<ProgressManager> showProgressWindow(const std::string& message) const;

  ProcessServices services_;
  Host host_;
};

}  // namespace tessivane
