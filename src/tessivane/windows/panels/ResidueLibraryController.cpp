/*
 * Puts one residue library into a window of four tabs and carries it between memory, a file the
 * user picks and a copy in the library folder. The window is built on first demand and then
 * reused; a switch of tab, by the user or by code, ends in setCurrentViewController. The Save
 * button and the closing of the window share writeLibraryToURL, which saves first, then copies,
 * then remembers the copy. Closing goes on to pass the codes to the sequence editor and the panes
 * of the current collection. Panels and alerts are functions of the environment, and a file panel
 * answers later through a callback.
 */
#include "tessivane/windows/panels/ResidueLibraryController.h"

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "numerics/chemistry/ResidueLibrary.h"
#include "numerics/chemistry/ResidueLibraryFile.h"
#include "platform/core/Log.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/FileReference.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/panels/FragmentSeriesViewController.h"
#include "tessivane/windows/panels/ModResiduesViewController.h"
#include "tessivane/windows/panels/ResidueListTable.h"
#include "tessivane/windows/panels/ResiduesViewController.h"
#include "tessivane/windows/panels/TerminiResiduesViewController.h"

namespace tessivane {
namespace {

const QString libraryFilter = QStringLiteral("Residue libraries (*.aaLibrary)");

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Returns a function that makes a new dialog at each call. It keeps only the view of message, not
// the text, so the text must outlive it and end in a null character, as tr reads it from data();
// both callers pass constants made from string literals.
ResidueLibraryController::FileChooser panel(QFileDialog::AcceptMode mode, std::string_view message) {
  return [mode, message](QWidget* window, std::function<void(std::optional<std::filesystem::path>)> chosen) {
    auto* dialog = new QFileDialog(window, QObject::tr(message.data()));
    // Nothing keeps a pointer to the dialog after this function returns, so it deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    // Opening needs a file that exists, while saving may name a new one.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilter(libraryFilter);
    dialog->setDefaultSuffix(QString::fromLatin1(ResidueLibrary::fileExtension.data()));
    dialog->setOption(QFileDialog::ReadOnly, mode == QFileDialog::AcceptSave);
    dialog->setWindowModality(Qt::WindowModal);
    // Accepting and cancelling both end in finished, so chosen is told of either: the first
    // selected file, or nullopt on Cancel.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
      const QStringList files = dialog->selectedFiles();
      if (result == QDialog::Accepted && !files.isEmpty())
        chosen(std::filesystem::path(files.front().toStdString()));
      else
        chosen(std::nullopt);
    });
    // open() returns at once, before the user has answered. Whatever depends on the choice must
    // therefore stand in the callback and not after the call to the chooser.
    dialog->open();
  };
}

// Compares the files themselves and not the spelling of their paths, so a link to a file counts as
// that file. With an error code given, equivalent returns false instead of throwing, for example
// when first does not exist yet; writeLibraryToURL then goes on to make the copy.
bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  std::error_code error;
  return std::filesystem::equivalent(first, second, error);
}

}  // namespace

ResidueLibraryController::FileChooser ResidueLibraryController::openPanel() {
  return panel(QFileDialog::AcceptOpen, openPanelMessage);
}

ResidueLibraryController::FileChooser ResidueLibraryController::savePanel() {
  return panel(QFileDialog::AcceptSave, savePanelMessage);
}

// The library, defaults and defaultsController pointers must be set and stay valid while the
// controller uses them. The functions may be left empty: each is tested before it is called.
ResidueLibraryController::ResidueLibraryController(Environment environment) : environment_(std::move(environment)) {}

// The window has no parent, so it is deleted here, and its tabs, label and buttons go with it. The
// filter comes off first, so that no event during the deletion reaches eventFilter. The QPointer
// is null if the window was never built or is already gone.
ResidueLibraryController::~ResidueLibraryController() {
  if (window_ != nullptr) {
    window_->removeEventFilter(this);
    delete window_.data();
  }
}

QWidget* ResidueLibraryController::window() {
  loadWindow();
  return window_;
}

void ResidueLibraryController::loadWindow() {
  if (window_ != nullptr) return;
  buildWindow();
  QWidget* first = viewControllerWithTitle(ResiduesViewController::title);
  // setCurrentViewController returns early for the tab it already holds. Clearing the current tab
  // first makes the next call do its full work, including the choice of the focus.
  currentViewController_ = nullptr;
  setCurrentViewController(first);
  if (const auto& file = environment_.library->libraryFileURL(); file && !file->filename().empty()) showLibraryFileName(true);
}

void ResidueLibraryController::buildWindow() {
  ResidueLibrary& library = *environment_.library;
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setObjectName(fromView(nibName));
  // Qt shows a modification mark in place of "[*]" while setWindowModified is true, and nothing
  // otherwise.
  window->setWindowTitle(QObject::tr(windowTitle.data()) + QStringLiteral("[*]"));
  window->resize(640, 480);
  // The window itself must be able to take the focus, since windowWillClose moves it there to end
  // the editing of a cell.
  window->setFocusPolicy(Qt::StrongFocus);
  libraryFileName_ = new QLabel(window);
  libraryFileName_->setObjectName(QStringLiteral("libraryFileName"));
  libraryFileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto button = [window](const char* title, const char* name, auto action) {
    auto* pushButton = new QPushButton(QObject::tr(title), window);
    pushButton->setObjectName(QString::fromLatin1(name));
    // With window as the context the connection ends when the window is deleted. The destructor
    // deletes the window, so no click can reach an action whose controller is gone.
    QObject::connect(pushButton, &QPushButton::clicked, window, action);
    return pushButton;
  };
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QObject::tr("Library:"), window));
  top->addWidget(libraryFileName_, 1);
  top->addWidget(button("Open...", "openLibrary", [this] { openLibrary(); }));
  top->addWidget(button("Open Standard", "openDefaultLibrary", [this] { openDefaultLibrary(); }));
  top->addWidget(button("Save...", "saveLibrary", [this] { saveLibrary(); }));
  tabs_ = new QTabWidget(window);
  tabs_->setObjectName(QStringLiteral("viewSelector"));
  // Made without a parent; addTab hands each of them to the tab widget, and so to the window that
  // deletes them.
  viewControllers_ = {new ResiduesViewController(library), new ModResiduesViewController(library),
                      new TerminiResiduesViewController(library),
                      new FragmentSeriesViewController(*environment_.defaultsController)};
  // Paired with viewControllers_ by index, so both lists need the same order and length. The
  // titles set from here are also what viewControllerWithTitle searches.
  const std::string_view titles[] = {ResiduesViewController::title, ModResiduesViewController::title,
                                     TerminiResiduesViewController::title, FragmentSeriesViewController::title};
  for (std::size_t index = 0; index < viewControllers_.size(); ++index) {
    viewControllers_[index]->setWindowTitle(fromView(titles[index]));
    tabs_->addTab(viewControllers_[index], fromView(titles[index]));
  }
  // Connected after the loop because adding the first tab already makes it current and emits this
  // signal, at a time when window_ is not yet set. The index is -1 when no tab is left.
  QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0) setCurrentViewController(tabs_->widget(index));
  });
  auto* layout = new QVBoxLayout(window);
  layout->addLayout(top);
  layout->addWidget(tabs_);
  window->installEventFilter(this);
  window_ = window;
  window->setWindowModified(library.hasChanges());
  // The line above sets the mark for the state at loading; this subscription keeps it right from
  // then on.
  changesShown_ = library.observe(std::string(ResidueLibrary::hasChangesKey), [this](const auto&) {
    if (window_ != nullptr) window_->setWindowModified(environment_.library->hasChanges());
  });
}

void ResidueLibraryController::showWindow() {
  QWidget* shown = window();
  shown->show();
  // show() alone does not bring forward a window that is already visible behind others.
  shown->raise();
  shown->activateWindow();
}

void ResidueLibraryController::showResidueLibraryTab(std::string_view title) {
  // The tabs exist only once the window is built, so the search by title has to come after this.
  // An unknown title leaves the current tab as it is, and the window is still shown.
  loadWindow();
  if (QWidget* tab = viewControllerWithTitle(title)) setCurrentViewController(tab);
  showWindow();
}

QWidget* ResidueLibraryController::viewControllerWithTitle(std::string_view title) const {
  for (QWidget* controller : viewControllers_)
    if (controller->windowTitle() == fromView(title)) return controller;
  return nullptr;
}

void ResidueLibraryController::setCurrentViewController(QWidget* controller) {
  if (controller == currentViewController_) return;
  if (controller == nullptr) {
    currentViewController_ = nullptr;
    return;
  }
  if (!windowDidLoad()) {
    currentViewController_ = controller;
    return;
  }
  // Stored before the tab widget is switched: setCurrentWidget emits currentChanged, which calls
  // this method again, and that inner call must find the controller already current and return at
  // once.
  currentViewController_ = controller;
  if (tabs_->currentWidget() != controller) tabs_->setCurrentWidget(controller);
  // Searches all levels below the tab and gives the keyboard to the first widget whose "tag"
  // property is 1 and that can take the focus. A tab without such a widget leaves the focus alone.
  for (QWidget* child : controller->findChildren<QWidget*>())
    if (child->property("tag").toInt() == 1 && child->focusPolicy() != Qt::NoFocus) {
      child->setFocus();
      break;
    }
}

// ---- Files

void ResidueLibraryController::notifyUser(const std::string& message) {
  if (message.empty()) return;
  // The library may tell from any thread; the alert runs on the main thread, after the opening.
  QMetaObject::invokeMethod(
      this,
      [this, message] {
        if (environment_.runModalAlert)
          environment_.runModalAlert(AlertRequest{.style = ReportStyle::warning, .messageText = message, .buttons = {"OK"}});
      },
      Qt::QueuedConnection);
}

void ResidueLibraryController::openLibrary() {
  if (!environment_.chooseFileToOpen) return;
  environment_.chooseFileToOpen(window(), [this](std::optional<std::filesystem::path> file) {
    if (!file) return;
    environment_.library->openLibraryFileURLWithUserNotification(*file, [this](const std::string& message) { notifyUser(message); });
    // Read from the library after the call and not from the chosen path, so the label follows the
    // file the library itself reports.
    showLibraryFileName(false);
  });
}

void ResidueLibraryController::openDefaultLibrary() {
  environment_.library->openDefaultLibrary([this](const std::string& message) { notifyUser(message); });
}

void ResidueLibraryController::saveLibrary() {
  if (!environment_.chooseFileToSave) return;
  environment_.chooseFileToSave(window(), [this](std::optional<std::filesystem::path> file) {
    if (file) writeLibraryToURL(*file);
  });
}

// A failed save stops everything: no copy, no new default, the old label. A failed copy comes
// later, when the file at url is already written; it still leaves the default and the label as
// they were. The two cases have alerts of their own, the first as a sheet and the second run
// modally.
void ResidueLibraryController::writeLibraryToURL(const std::filesystem::path& url) {
  ResidueLibrary& library = *environment_.library;
  if (Expected<void> saved = library.saveToURL(url); !saved) {
    logWarning(windowsLogCategory, saved.error().description());
    if (environment_.presentAlert)
      environment_.presentAlert(AlertRequest{.style = ReportStyle::warning, .messageText = std::string(saveFailureMessage), .buttons = {"OK"}},
                                window_);
    return;
  }
  auto copyFailed = [this](const std::string& reason) {
    if (environment_.runModalAlert)
      environment_.runModalAlert(AlertRequest{.style = ReportStyle::critical,
                                              .messageText = std::string(ResidueLibrary::copyFailureMessage),
                                              .informativeText = reason,
                                              .buttons = {"OK"}});
  };
  const std::optional<std::filesystem::path> folder = library.residueLibraryFolder();
  if (!folder) {
    copyFailed("The folder of residue libraries cannot be made.");
    return;
  }
  // The copy keeps the file name alone: saving "/data/Mine.aaLibrary" leads to "Mine.aaLibrary" in
  // the library folder, in place of an earlier copy of that name.
  const std::filesystem::path destination = *folder / url.filename();
  // The remembered file is normally the copy itself, so a save on closing often has url and
  // destination the same; the file is then already in place and is not written a second time.
  if (!isSameFile(destination, url)) {
    Expected<Data> bytes = residue_library_file::readBytes(url);
    Expected<void> copied = bytes ? writeFileAtomically(destination, *bytes) : Expected<void>(unexpected(bytes.error()));
    if (!copied) {
      copyFailed(copied.error().description());
      return;
    }
  }
  // The reference is made only now that the file exists at destination. It names the copy and not
  // url, so the default does not depend on the file the user chose staying where it is.
  if (Expected<FileReference> reference = FileReference::toFile(destination)) {
    if (Expected<void> stored = environment_.defaults->setObject(ResidueLibrary::userDefaultsKey, reference->toValue()); !stored)
      logWarning(windowsLogCategory, stored.error().description());
  }
  if (libraryFileName_ != nullptr) libraryFileName_->setText(QString::fromStdString(url.stem().string()));
}

void ResidueLibraryController::showLibraryFileName(bool withExtension) {
  const auto& file = environment_.library->libraryFileURL();
  if (libraryFileName_ == nullptr || !file) return;
  // For "Mine.aaLibrary" this shows the whole name when the window loads and "Mine" after a
  // library was opened.
  libraryFileName_->setText(QString::fromStdString((withExtension ? file->filename() : file->stem()).string()));
}

// The default must be present, readable as a reference and resolve to a file; if one of these
// steps fails, the library's own file is the answer. That may be nullopt too, and windowWillClose
// then writes nothing.
std::optional<std::filesystem::path> ResidueLibraryController::rememberedLibraryFile() const {
  if (std::optional<Value> stored = environment_.defaults->objectForKey(ResidueLibrary::userDefaultsKey)) {
    if (Expected<FileReference> reference = FileReference::fromValue(*stored)) {
      if (Expected<std::filesystem::path> file = reference->resolve()) return *file;
    }
  }
  // A remembered file that moved away: the library's own file takes the changes.
  return environment_.library->libraryFileURL();
}

// ---- Closing

bool ResidueLibraryController::eventFilter(QObject* watched, QEvent* event) {
  // A filter sees the event before the window does, so the closing work is done first. The base
  // class returns false, which lets the window handle the close as usual.
  if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
  return QObject::eventFilter(watched, event);
}

void ResidueLibraryController::windowWillClose() {
  if (window_ != nullptr) {
    // Moving the focus to the window ends the editing of any cell, which commits it.
    window_->setFocus();
    window_->hide();
  }
  ResidueLibrary& library = *environment_.library;
  // Asked only after the focus has moved, so that an edit committed by that move counts as a
  // change and is written.
  if (library.hasChanges()) {
    if (std::optional<std::filesystem::path> file = rememberedLibraryFile()) writeLibraryToURL(*file);
    if (window_ != nullptr) window_->setWindowModified(false);
  }
  // Stands outside the branch above, so the editor and the panes are brought up to date even when
  // nothing was left to write.
  if (environment_.reloadSequenceCodes) environment_.reloadSequenceCodes();
  applyChangesToSequenceViews();
}

void ResidueLibraryController::applyChangesToSequenceViews() {
  DataCollection* collection = environment_.currentDataCollection ? environment_.currentDataCollection() : nullptr;
  PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  PaneGridHost* grid = arrangement != nullptr ? arrangement->graphicViewController() : nullptr;
  // No collection, no arrangement and no grid all end here: there are no panes to tell.
  if (grid == nullptr) return;
  // Hidden panes are told along with the visible ones; empty entries are skipped.
  for (const PaneGridHost::Managers& managers : {grid->visibleViewControllersArray(), grid->hiddenViewControllers()})
    for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : managers)
      if (manager) manager->residueLibraryDidChange();
}

}  // namespace tessivane
