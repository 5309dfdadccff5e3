// MainMenu - menus made once, actions sent by selector.
#include "tessivane/ui/MainMenu.h"

#include <algorithm>
#include <utility>

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

// Builds the menus without a parent; the unique_ptrs own them, and the menu bars only show them.
// Items made by addAction start disabled until setHandler gives them something to call, while
// those made by addResponderAction start enabled. Both kinds are registered in actions_ by
// selector.
MainMenu::MainMenu()
    : file_(std::make_unique<QMenu>(QStringLiteral("&File"))),
      edit_(std::make_unique<QMenu>(QStringLiteral("&Edit"))),
      view_(std::make_unique<QMenu>(QStringLiteral("&View"))),
      window_(std::make_unique<QMenu>(QStringLiteral("&Window"))),
      help_(std::make_unique<QMenu>(QStringLiteral("&Help"))),
      msmsChromatogram_(std::make_unique<QMenu>(QStringLiteral("MS/MS Chromatogram"))) {
  addAction(*file_, "Import Data Files...", importDataFilesSelector);
  addAction(*file_, "Import Database Search Files...", importDatabaseSearchFilesSelector);
  addAction(*file_, "Import Ion Groups...", importIonGroupsSelector);
  addAction(*file_, "Import Molecular Markers...", importMolecularMarkersSelector);
  addAction(*file_, "Import Proteins...", importProteinsSelector);
  addAction(*file_, "Import ruvXML Files...", importXMLSelector);
  addAction(*file_, "Import ruvTxt Files...", importRuvTxtSelector);
  file_->addSeparator();
  addAction(*file_, "&Save", saveActionSelector)->setShortcut(QKeySequence::Save);
  addAction(*file_, "Check Application Store", cleanDatabaseSelector);
  addAction(*file_, "Recover Store...", recoverFromValidationErrorSelector);
  file_->addSeparator();
  addResponderAction(*file_, "Print...", printWindowSelector)->setShortcut(QKeySequence::Print);
  file_->addSeparator();
  addAction(*file_, "&Preferences...", showPreferenceWindowSelector)->setShortcut(QKeySequence::Preferences);
  file_->addSeparator();
  addAction(*file_, "&Quit Tessivane", terminateSelector)->setShortcut(QKeySequence::Quit);
  addResponderAction(*edit_, "Undo", undoSelector)->setShortcut(QKeySequence::Undo);
  addResponderAction(*edit_, "Redo", redoSelector)->setShortcut(QKeySequence::Redo);
  edit_->addSeparator();
  addResponderAction(*edit_, "Cut", cutSelector)->setShortcut(QKeySequence::Cut);
  addResponderAction(*edit_, "Copy", copySelector)->setShortcut(QKeySequence::Copy);
  addResponderAction(*edit_, "Paste", pasteSelector)->setShortcut(QKeySequence::Paste);
  addResponderAction(*edit_, "Copy Window", copyWindowSelector);
  addResponderAction(*edit_, "Delete", deleteSelector)->setShortcut(QKeySequence::Delete);
  // No shortcut: the tables and text fields keep theirs.
  addResponderAction(*edit_, "Select All", selectAllSelector);
  followResponderChain(*edit_);
  // This can precede the items: the connected functions read the menu's actions at each opening
  // and closing, so entries that addViewMenuItem appends later are covered too.
  followResponderChain(*view_);
  QMenu* run = view_->addMenu(QStringLiteral("Chromatogram"));
  addResponderAction(*run, "Centroid All Spectra...", centroidDataSelector);
  addResponderAction(*run, "Chromatographic Separation", showChromatographicSeparationSelector);
  run->addSeparator();
  addResponderAction(*run, "Show Normalization", showNormalizationSelector);
  addResponderAction(*run, "Reset Normalization", resetNormalizationSelector);
  addResponderAction(*run, "Reset Norm-Protein", resetNormProteinSelector);
  run->addSeparator();
  addResponderAction(*run, "Show Matched Spectrum", showMatchedSpectrumSelector);
  // A submenu needs its own call, since validating the View menu skips entries that hold a menu.
  followResponderChain(*run);
  addResponderAction(*view_, "Create New Anchor Points", toggleAnchorPointsCreationModeSelector);
  addOptionKeyMenu();
  view_->addSeparator();
  // The Window menu mixes handler items with responder items and is not passed to
  // followResponderChain. Closing a menu connected there enables all its items, which would also
  // enable those that have no handler.
  addResponderAction(*window_, "New Window", newWindowForTabSelector);
  addAction(*window_, "Viewer", showTessivaneViewerSelector);
  addAction(*window_, "Tasks", showTasksPanelSelector);
  addAction(*window_, "Residue Library", showResidueLibraryWindowSelector);
  window_->addSeparator();
  addAction(*window_, "Hide Tessivane", hideSelector);
  addAction(*window_, "Show All", unhideAllSelector);
  window_->addSeparator();
  // The tag identifies the item even after its title and selector change. In actions_ it stays
  // under the selector given here, so action() finds it by the opening selector only.
  addResponderAction(*window_, "Open Assistant", openDataCollectionAssistantViewSelector)->setProperty("tag", assistantItemTag);
  addResponderAction(*window_, "Open Hidden Views", openHiddenViewsPaneSelector)->setProperty("tag", hiddenViewsItemTag);
  // addMenusTo does not add this menu by itself; it reaches the bars when it is passed to
  // insertMenuAfter.
  addResponderAction(*msmsChromatogram_, "Fragment Chromatogram...", displayFragmentChromatogramPanelSelector);
  followResponderChain(*msmsChromatogram_);
  addAction(*help_, "Tessivane Help", showHelpSelector)->setShortcut(QKeySequence::HelpContents);
  addAction(*help_, "Tessivane Online Site", showOnlineSiteSelector);
  help_->addSeparator();
  QMenu* debug = help_->addMenu(QStringLiteral("Debug"));
  addAction(*debug, "Count Elements", countElementsSelector);
  addAction(*debug, "Test Environment", testEnvironmentForManagedObjectSelector);
  addAction(*debug, "Test Responder Chain", testResponderChainSelector);
}

MainMenu::~MainMenu() = default;

void MainMenu::addMenusTo(QMenuBar& bar) const {
  // The same QMenu objects go into every bar. QMenuBar::addMenu does not take ownership, so a bar
  // can be destroyed without taking the menus with it.
  for (QMenu* menu : {file_.get(), edit_.get(), view_.get(), window_.get(), help_.get()}) bar.addMenu(menu);
  // A destroyed bar leaves a null QPointer behind; such entries are dropped here, so the list
  // doesn't grow with each window opened and closed.
  std::erase_if(bars_, [](const QPointer<QMenuBar>& known) { return known == nullptr; });
  bars_.emplace_back(&bar);
  // Replayed in the order of insertion, so a menu placed after another inserted menu finds that
  // one already in the bar.
  for (const InsertedMenu& inserted : inserted_) insertInto(bar, *inserted.menu, inserted.after);
}

QString MainMenu::plainTitle(const QString& title) {
  QString plain = title;
  return plain.remove(QLatin1Char('&'));
}

void MainMenu::insertInto(QMenuBar& bar, QMenu& menu, std::string_view after) {
  const QString title = plainTitle(menu.title());
  const QString afterTitle = QString::fromUtf8(after.data(), static_cast<qsizetype>(after.size()));
  const QList<QAction*> items = bar.actions();
  // Compares titles rather than pointers, without mnemonic marks, so "&View" and "View" count as
  // the same menu. This also makes a repeated insertion harmless.
  for (const QAction* item : items)
    if (plainTitle(item->text()) == title) return;
  for (qsizetype index = 0; index < items.size(); ++index)
    if (plainTitle(items[index]->text()) == afterTitle) {
      // Qt inserts before a given action, so the menu goes before the successor of the match. With
      // File, Edit, View, Window, Help and after "View", the match is index 2 and the menu goes
      // before items[3], Window. After "Help", index 4 has no successor, and nullptr appends.
      bar.insertMenu(index + 1 < items.size() ? items[index + 1] : nullptr, &menu);
      return;
    }
  bar.addMenu(&menu);
}

void MainMenu::insertMenuAfter(QMenu& menu, std::string_view after) {
  // A menu inserted twice keeps its first position. Only a plain pointer is stored, so call
  // removeMenu before deleting the menu; otherwise the next addMenusTo would use a dangling
  // pointer.
  if (std::none_of(inserted_.begin(), inserted_.end(), [&menu](const InsertedMenu& known) { return known.menu == &menu; }))
    inserted_.push_back(InsertedMenu{&menu, std::string(after)});
  for (const QPointer<QMenuBar>& bar : bars_)
    if (bar != nullptr) insertInto(*bar, menu, after);
}

void MainMenu::removeMenu(QMenu& menu) {
  // Forgetting the menu here keeps it out of bars made later; the loop below clears the bars that
  // exist now.
  std::erase_if(inserted_, [&menu](const InsertedMenu& known) { return known.menu == &menu; });
  const QString title = plainTitle(menu.title());
  for (const QPointer<QMenuBar>& bar : bars_) {
    if (bar == nullptr) continue;
    // actions() returns a list of its own, so removing items from the bar doesn't disturb the
    // iteration.
    for (QAction* item : bar->actions())
      if (plainTitle(item->text()) == title) bar->removeAction(item);
  }
}

QAction* MainMenu::action(std::string_view selector) const {
  auto found = actions_.find(selector);
  return found != actions_.end() ? found->second : nullptr;
}

void MainMenu::setHandler(std::string_view selector, std::function<void()> handler) {
  QAction* target = action(selector);
  // A handler for a selector without an item is dropped, not kept for an item added later, so the
  // item must exist first. Responder items never look in handlers_; a handler set for one would
  // not be called.
  if (target == nullptr) return;
  // Tested before the move below, which leaves handler in an unspecified state.
  target->setEnabled(static_cast<bool>(handler));
  handlers_.insert_or_assign(std::string(selector), std::move(handler));
}

void MainMenu::addOptionKeyMenu() {
  QMenu* keys = view_->addMenu(QStringLiteral("Option Key"));
  // The group is exclusive by default, so checking one item unchecks the other. As a child of the
  // submenu it is deleted with it.
  auto* choice = new QActionGroup(keys);
  const std::pair<OptionKey, std::string_view> items[] = {{OptionKey::super, chooseSuperAsOptionKeySelector},
                                                           {OptionKey::alt, chooseAltAsOptionKeySelector}};
  for (const auto& [key, selector] : items) {
    // The key that isn't Option takes the part of Control: for OptionKey::super the title reads
    // "Super as Option (Alt as Control)".
    const QString option = key == OptionKey::super ? QStringLiteral("Super") : QStringLiteral("Alt");
    const QString control = key == OptionKey::super ? QStringLiteral("Alt") : QStringLiteral("Super");
    QAction* item = addAction(*keys, QStringLiteral("%1 as Option (%2 as Control)").arg(option, control).toUtf8().constData(), selector);
    item->setCheckable(true);
    choice->addAction(item);
  }
  // The check marks are set at each opening because the mapping can also be changed through
  // ModifierMap directly. Both lookups succeed, since the loop above registered the two selectors.
  QObject::connect(keys, &QMenu::aboutToShow, keys, [this] {
    const bool super = ModifierMap::optionKey() == OptionKey::super;
    action(chooseSuperAsOptionKeySelector)->setChecked(super);
    action(chooseAltAsOptionKeySelector)->setChecked(!super);
  });
}

QAction* MainMenu::addAction(QMenu& menu, const char* title, std::string_view selector) {
  QAction* added = menu.addAction(QString::fromUtf8(title));
  setSentAction(*added, selector);
  added->setEnabled(false);
  // The handler is looked up when the item is triggered, so setHandler can replace it at any time
  // without reconnecting. The key is copied into a string because the view passed in may not live
  // as long as the item.
  QObject::connect(added, &QAction::triggered, [this, key = std::string(selector)] {
    auto found = handlers_.find(key);
    if (found != handlers_.end() && found->second) found->second();
  });
  // emplace keeps the first entry: if a selector is used by two items, action() returns, and
  // setHandler enables, the one added first.
  actions_.emplace(std::string(selector), added);
  return added;
}

QAction* MainMenu::addResponderAction(QMenu& menu, const char* title, std::string_view selector) {
  QAction* added = menu.addAction(QString::fromUtf8(title));
  setSentAction(*added, selector);
  // The selector is read when the item is chosen: some items change theirs.
  QObject::connect(added, &QAction::triggered, [added] { sendAction(sentAction(*added), nullptr, added); });
  actions_.emplace(std::string(selector), added);
  return added;
}

QAction* MainMenu::addViewMenuItem(const char* title, std::string_view selector) { return addResponderAction(*view_, title, selector); }

QMenu* MainMenu::addViewSubmenu(const char* title, const std::vector<ViewCommand>& commands) {
  QMenu* submenu = view_->addMenu(QString::fromUtf8(title));
  for (const ViewCommand& command : commands) {
    // The test for an empty submenu prevents a separator at the top. With startsGroup on the first
    // and fourth of five commands, only the fourth gets a separator before it.
    if (command.startsGroup && !submenu->isEmpty()) submenu->addSeparator();
    addResponderAction(*submenu, command.title, command.selector);
  }
  followResponderChain(*submenu);
  return submenu;
}

QMenu* MainMenu::addViewSubmenu(const char* title, std::span<const MenuCommand> commands) {
  std::vector<ViewCommand> made;
  // startsGroup keeps its default of false, so a submenu made from a MenuCommand table has no
  // separators.
  for (const MenuCommand& command : commands) made.push_back({command.title, std::string(command.selector)});
  return addViewSubmenu(title, made);
}

void MainMenu::followResponderChain(QMenu& menu) {
  // Capturing the menu by reference is sound because the menu is also the sender, so the
  // connection ends when it is destroyed.
  QObject::connect(&menu, &QMenu::aboutToShow, [&menu] { validateResponderMenu(menu); });
  QObject::connect(&menu, &QMenu::aboutToHide, [&menu] {
    // Qt ignores the shortcut of a disabled action. If Copy was greyed at the last opening and
    // stayed so, its shortcut would do nothing until the menu was opened again, even after the
    // focus had moved to something that can copy.
    for (QAction* action : menu.actions()) action->setEnabled(true);
  });
}

void MainMenu::validateResponderMenu(const QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || action->menu() != nullptr) continue;  // a submenu validates its own items
    // Uses the selector the item carries now, so an item whose selector has changed is validated
    // for its current command.
    action->setEnabled(validateAction(sentAction(*action)));
  }
}

}  // namespace tessivane
