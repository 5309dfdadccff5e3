// MassDataImportController - the MS data import window ("MassDataImportWindow"): the mzML, mzXML,
// mzData and m/z-intensity text files the MS data import service has analysed, one row each as the
// analysis gave it (MassDataFileDictionary). The user corrects the file type and the centroid
// findings, assigns spectrum description files to files of centroided spectra, looks into each file
// in portions of 5,000,000 bytes, adds files and starts the import. A row of centroided spectra
// without a description is proposed the shipped one that keeps centroids where they were measured,
// and a column tells of each file what the import will change of it (ImportChangesNote).
//
// The window speaks to the service over the connection the import action opened, and closes it on
// Cancel, after the import's reply, or when the window is closed with no import pending. The
// connection stays in the application's set of open connections until then.
//
// Main thread only; replies of the service are handled on the main queue.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "tessivane/windows/import/DataImportController.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/rules/ImportChangesNote.h"

namespace tessivane {

class ConnectionSet;
class MainQueue;
class ServiceConnection;

class MassDataImportController final : public DataImportController {
public:
  static constexpr const char* nibName = "MassDataImportWindow";
  static constexpr const char* selectFileTitle = "Select file";
  // The column that tells what the import will change of each file.
  static constexpr std::string_view importChangesColumn = "importChanges";
  static constexpr const char* importReason = "Spectra import";
  static constexpr const char* importFinishedReason = "Spectra import finished";
  // The column that no part of the import reads yet; its row key is ours.
  static constexpr const char* intensityNormalizationKey = "intensityNormalization";

  // The open panel of MS data files, with every type the service reads.
  static OpenPanelRequest dataFilesOpenPanelRequest();

  // The service's replies come on mainQueue.
  static std::shared_ptr<MassDataImportController> make(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                        std::weak_ptr<ConnectionSet> connections, MainQueue& mainQueue);
  ~MassDataImportController() override;

  void setMsImportConnection(std::shared_ptr<ServiceConnection> connection) { connection_ = std::move(connection); }
  // The folder of the spectrum description files that come with the program; the panel that
  // chooses a description file opens there, and rows of centroided spectra without a description
  // are proposed its centroided model. Empty: none was found.
  void setShippedDescriptionsFolder(std::filesystem::path folder);
  const std::filesystem::path& shippedDescriptionsFolder() const { return shippedDescriptionsFolder_; }
  const std::shared_ptr<ServiceConnection>& msImportConnection() const { return connection_; }
  // Whether an import has been sent and its reply not handled yet.
  bool isImportPending() const { return importPending_; }

  // ---- Actions ----
  void addFile() override;
  void importFiles() override;
  void cancelImportingFiles() override;
  // Assigns a spectrum description file to the row (or clears its assignment).
  void selectSpectrumDescriptionFile(std::size_t row);
  // True when every row of centroided spectra has a description file that is still there; else
  // the critical alert names the first that has not, and its link chooses one for that row from the
  // description files that come with the program.
  bool importProcessParameterCheck();
  void windowWillClose() override;

protected:
  std::vector<ColumnDescriptor> tableColumns() override;
  std::uint64_t portionLength() const override { return PreviewPortion::massDataLength; }
  std::optional<std::filesystem::path> previewFileOfRow(const Value::Dictionary& row) const override;
  std::vector<ByteRange> highlightsOfRow(const Value::Dictionary& row) const override;
  QFont previewFont() const override;
  void willLoadPortion(const PreviewPortion& portion, std::uint64_t fileSize) override;
  // Wide enough for every column, the notes of what the import changes the last, where the screen
  // has room.
  void windowDidLoad() override;

private:
  MassDataImportController(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                           std::weak_ptr<ConnectionSet> connections, MainQueue& mainQueue);

  ColumnDescriptor popUpColumn(std::string identifier, QString title, std::string key, QStringList choices,
                               const char* toolTip);
  QString toolTipText(const char* text) const;
  void analysisReplied(const Expected<Value::Array>& reply);
  void assignDescriptionFile(std::size_t row, const std::filesystem::path& file, const std::string& name);
  void offerDescriptionForAllRows(const Value& reference, const std::string& name);
  void importReplied(const Expected<Value::Array>& reply);
  void closeConnection();
  void setRowDescription(std::size_t row, const std::filesystem::path& file, const std::string& name);
  // Gives the rows from first to end that hold centroided spectra and no description the shipped
  // one that keeps centroids where they were measured.
  void proposeShippedDescriptions(std::size_t first, std::size_t end);
  ImportChangesNote noteOfRow(std::size_t row);
  std::optional<ImportChangesNote::Description> descriptionOfRow(const Value::Dictionary& row);

  std::weak_ptr<ConnectionSet> connections_;
  MainQueue& mainQueue_;
  std::shared_ptr<ServiceConnection> connection_;
  std::filesystem::path shippedDescriptionsFolder_;
  // What each description file read does to centroids, by its path.
  std::map<std::filesystem::path, ImportChangesNote::Description> descriptions_;
  bool importPending_ = false;
};

}  // namespace tessivane
