// MainMenu - menus made once, actions sent by selector.
#include "tessivane/ui/MainMenu.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "tessivane/ui/Responder.h"

namespace tessivane {

MainMenu::MainMenu()
    : file_(std::make_unique<QMenu>(QStringLiteral("&File"))),
      edit_(std::make_unique<QMenu>(QStringLiteral("&Edit"))),
      view_(std::make_unique<QMenu>(QStringLiteral("&View"))),
      window_(std::make_unique<QMenu>(QStringLiteral("&Window"))),
      help_(std::make_unique<QMenu>(QStringLiteral("&Help"))) {
  addAction(*file_, "Import Data Files...", importDataFilesSelector);
  file_->addSeparator();
  addResponderAction(*file_, "Print...", printWindowSelector)->setShortcut(QKeySequence::Print);
  file_->addSeparator();
  addAction(*file_, "&Quit Tessivane", terminateSelector)->setShortcut(QKeySequence::Quit);
  addResponderAction(*edit_, "Undo", undoSelector)->setShortcut(QKeySequence::Undo);
  addResponderAction(*edit_, "Redo", redoSelector)->setShortcut(QKeySequence::Redo);
  edit_->addSeparator();
  addResponderAction(*edit_, "Cut", cutSelector)->setShortcut(QKeySequence::Cut);
  addResponderAction(*edit_, "Copy", copySelector)->setShortcut(QKeySequence::Copy);
  addResponderAction(*edit_, "Copy Window", copyWindowSelector);
  addResponderAction(*edit_, "Delete", deleteSelector)->setShortcut(QKeySequence::Delete);
  followResponderChain(*edit_);
  followResponderChain(*view_);
  addResponderAction(*window_, "New Window", newWindowForTabSelector);
  addAction(*window_, "Viewer", showTessivaneViewerSelector);
  addAction(*help_, "Tessivane Help", showHelpSelector)->setShortcut(QKeySequence::HelpContents);
}

MainMenu::~MainMenu() = default;

void MainMenu::addMenusTo(QMenuBar& bar) const {
  for (QMenu* menu : {file_.get(), edit_.get(), view_.get(), window_.get(), help_.get()}) bar.addMenu(menu);
}

QAction* MainMenu::action(std::string_view selector) const {
  auto found = actions_.find(selector);
  return found != actions_.end() ? found->second : nullptr;
}

void MainMenu::setHandler(std::string_view selector, std::function<void()> handler) {
  QAction* target = action(selector);
  if (target == nullptr) return;
  target->setEnabled(static_cast<bool>(handler));
  handlers_.insert_or_assign(std::string(selector), std::move(handler));
}

QAction* MainMenu::addAction(QMenu& menu, const char* title, std::string_view selector) {
  QAction* added = menu.addAction(QString::fromUtf8(title));
  added->setProperty("selector", QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
  added->setEnabled(false);
  QObject::connect(added, &QAction::triggered, [this, key = std::string(selector)] {
    auto found = handlers_.find(key);
    if (found != handlers_.end() && found->second) found->second();
  });
  actions_.emplace(std::string(selector), added);
  return added;
}

QAction* MainMenu::addResponderAction(QMenu& menu, const char* title, std::string_view selector) {
  QAction* added = menu.addAction(QString::fromUtf8(title));
  added->setProperty("selector", QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
  QObject::connect(added, &QAction::triggered, [added, key = std::string(selector)] { sendAction(key, nullptr, added); });
  actions_.emplace(std::string(selector), added);
  return added;
}

QAction* MainMenu::addViewMenuItem(const char* title, std::string_view selector) { return addResponderAction(*view_, title, selector); }

void MainMenu::followResponderChain(QMenu& menu) {
  QObject::connect(&menu, &QMenu::aboutToShow, [&menu] { validateResponderMenu(menu); });
  QObject::connect(&menu, &QMenu::aboutToHide, [&menu] {
    for (QAction* action : menu.actions()) action->setEnabled(true);
  });
}

void MainMenu::validateResponderMenu(const QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    const QByteArray selector = action->property("selector").toByteArray();
    action->setEnabled(validateAction(std::string_view(selector.constData(), static_cast<std::size_t>(selector.size()))));
  }
}

}  // namespace tessivane
