// ExchangeImportActions - File > Import ruvXML Files... and Import ruvTxt Files...: the user chooses
// documents of the system's own exchange formats, their import operation runs on the default
// operation queue with its progress window, and once it has finished one alert tells what was
// imported (ImportSummary), as a sheet on the viewer when there is one.
//
// The ruvXML importer saves and announces what it made itself. After a ruvTxt import the main
// context is saved here (a failure becomes error 161 of the alert) and the imported objects are
// announced to the library ("dataLibraryChanged") in every case, also after a cancel or errors.
// Several imports may run at once, each with its own operation and alert. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "tessivane/application/ErrorCodes.h"
#include "tessivane/application/ImportSummary.h"
#include "tessivane/windows/import/ImportPanels.h"

class QWidget;

namespace tessivane {

class MainQueue;
class Operation;
class ProgressManager;
class RuvTxtImportOperation;
class XMLImportOperation;

class ExchangeImportActions {
public:
  static constexpr std::int64_t ruvTxtNotSavedCode = ApplicationErrorCodes::code("ruvTxtImportNotSaved");
  static constexpr std::string_view ruvTxtNotSavedMessage = "Error after import of an ruvTxt file. The store could not be saved.";

  struct Host {
    std::shared_ptr<ImportPanels> panels;
    ProcessServices services;
    // The viewer's window, on which the result is shown as a sheet; nullptr: shown on its own.
    std::function<QWidget*()> mainWindow{};
    // Saves the main context after a ruvTxt import; by default the services' main context's save.
    std::function<Expected<void>()> saveMainContext{};
    // A new progress window for each import; none: the import shows none.
    std::function<std::shared_ptr<ProgressManager>()> makeProgressManager{};
    // The queue of the main thread on which each import's result is told.
    MainQueue* mainQueue = nullptr;
  };

  static OpenPanelRequest ruvXMLOpenPanelRequest();
  static OpenPanelRequest ruvTxtOpenPanelRequest();

  explicit ExchangeImportActions(Host host) : host_(std::move(host)) {}

  // Both answer the import operation started, or null when the user chose nothing.
  std::shared_ptr<XMLImportOperation> importXML();
  std::shared_ptr<RuvTxtImportOperation> importRuvTxt();

private:
  // Queues operation on the default queue and result on the main queue after it.
  void start(const std::shared_ptr<Operation>& operation, std::function<void()> result) const;
  void xmlImportFinished(const XMLImportOperation& operation, std::size_t chosenFiles) const;
  void ruvTxtImportFinished(const RuvTxtImportOperation& operation) const;
  // The imported objects with the names of their entities, as the main context knows them.
  std::vector<ImportSummary::ImportedObject> importedObjects(const RuvTxtImportOperation& operation) const;
  [[nodiscard]] Expected<void> saveMainContext() const;
  void showSummary(const ImportSummary& summary) const;

  Host host_;
};

}  // namespace tessivane
