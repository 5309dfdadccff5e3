// ResidueLibraryController - the residue library window, made once at start with the application's
// library and kept: tabs with the standard amino acids, the modified amino acids, the termini and
// the fragment ion series settings, the name of the library file, and buttons that open another
// library file ("aaLibrary"), the standard library, and save the library as a file.
//
// Saving writes the chosen file, puts a copy of it into the library folder ("ResidueLibraries",
// under a temporary name renamed over an older copy, so that a failed copy leaves the old one whole)
// and remembers the copy under the user default "ResidueLibrary" for the next start. Closing the
// window commits the edits, writes a changed library to its file, gives the sequence editor the new
// codes and rebuilds the sequence panes (visible and hidden) of the current collection.
//
// Open and save panels and alerts come from the environment (tests replace them). Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "tessivane/application/AlertRequest.h"
#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"

class QLabel;
class QTabWidget;
class QWidget;

namespace tessivane {

class DataCollection;
class ResidueLibrary;
class UserDefaults;
class UserDefaultsController;

class ResidueLibraryController final : public QObject, public ResidueLibraryWindowOpener {
public:
  static constexpr std::string_view nibName = "ResidueLibrary";
  static constexpr std::string_view windowTitle = "Residue Library";
  static constexpr std::string_view openPanelMessage = "Choose an amino acid library file (aaLibrary).";
  static constexpr std::string_view savePanelMessage = "Save the residue library.";
  static constexpr std::string_view saveFailureMessage = "Could not save the residue library.";

  // Asks for a file in a panel shown as a sheet on window; chosen gets nothing on Cancel.
  using FileChooser = std::function<void(QWidget* window, std::function<void(std::optional<std::filesystem::path>)> chosen)>;

  struct Environment {
    ResidueLibrary* library = nullptr;
    UserDefaults* defaults = nullptr;
    // The bindings of the fragment ion series settings.
    UserDefaultsController* defaultsController = nullptr;
    FileChooser chooseFileToOpen{};
    FileChooser chooseFileToSave{};
    // An alert as a sheet on window; one run modally.
    std::function<void(const AlertRequest& alert, QWidget* window)> presentAlert{};
    std::function<void(const AlertRequest& alert)> runModalAlert{};
    // The shared sequence editor takes the library's codes anew.
    std::function<void()> reloadSequenceCodes{};
    // The collection selected alone in the library window, or nullptr.
    std::function<DataCollection*()> currentDataCollection{};
  };

  // Open and save panels for "aaLibrary" files.
  static FileChooser openPanel();
  static FileChooser savePanel();

  explicit ResidueLibraryController(Environment environment);
  ~ResidueLibraryController() override;

  // Builds the tabs and the window (once) and shows "Standard Amino Acids".
  void loadWindow();
  bool windowDidLoad() const { return window_ != nullptr; }
  // The window, loaded on first use.
  QWidget* window();
  // Brings the window to the front as key window.
  void showWindow();
  void showResidueLibraryTab(std::string_view title) override;

  // The tabs in order; none before the window loaded.
  const std::vector<QWidget*>& viewControllers() const { return viewControllers_; }
  // The first tab titled title; nullptr for an unknown title or before the window loaded.
  QWidget* viewControllerWithTitle(std::string_view title) const;
  QWidget* currentViewController() const { return currentViewController_; }
  // Shows that tab; nullptr only clears the current tab; before the window loaded it is remembered.
  void setCurrentViewController(QWidget* controller);
  // The name of the library file shown.
  QLabel* libraryFileName() const { return libraryFileName_; }

  void openLibrary();
  void openDefaultLibrary();
  void saveLibrary();
  // Saves to url, puts a copy into the library folder and remembers the copy for the next start.
  void writeLibraryToURL(const std::filesystem::path& url);
  // Rebuilds the sequence panes of the current collection.
  void applyChangesToSequenceViews();
  // What closing the window does.
  void windowWillClose();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildWindow();
  void notifyUser(const std::string& message);
  void showLibraryFileName(bool withExtension);
  std::optional<std::filesystem::path> rememberedLibraryFile() const;

  Environment environment_;
  QPointer<QWidget> window_;
  QTabWidget* tabs_ = nullptr;
  QLabel* libraryFileName_ = nullptr;
  std::vector<QWidget*> viewControllers_;
  QWidget* currentViewController_ = nullptr;
  // The window shows that the library has changes not yet written.
  Subscription changesShown_;
};

}  // namespace tessivane
