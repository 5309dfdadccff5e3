/*
 * Runs the pane that lists a search result's peptides and turns clicks, menu commands, tool tips
 * and drops into calls on its manager. An action arrives as a selector name: validateAction
 * decides whether it is enabled, and performAction passes it to the manager or to a method here.
 * The manager is looked up for each use and may be null, as may its result, so both are checked
 * before work starts. Tool tips are found in stored rectangles, which have to be rebuilt whenever
 * the columns or the layout change.
 */
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include "exchange/PeptideListExport.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ProteinGroupRelation.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/ResultPaneLinkTransfer.h"
#include "tessivane/displays/search/SequenceGroupPanes.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// An empty informative text leaves the alert with its message alone. No completion handler is
// given, since nothing depends on the answer.
void showResultPaneWarning(QWidget* window, const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// The key under which addToContextMenu stores an item's selector and generateContextMenu reads it
// back; both must use the same one.
constexpr const char* paneItemSelectorProperty = sentActionProperty;

// The length is passed along because a string_view need not end in a null character.
QString qString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Read from the defaults at each call, so a changed setting takes effect at the next tool tip
// without rebuilding anything.
bool displayInfoMessages() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

struct PaneMenuItem {
  std::string_view title;
  std::string_view selector;
  // True sends the item to the manager and asks the manager whether it is enabled; false does both
  // with the pane.
  bool toManager;
};
// Only the first item goes straight to the manager. The other three go to the pane, which forwards
// them in performAction, so they are enabled by the pane's own rule that a result must exist.
constexpr PaneMenuItem paneMenuItems[] = {
    {"Fragment Spectrum", DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumSelector, true},
    {"Peptide Chromatogram", DatabaseSearchPeptide_Display::displayPeptideChromatogramSelector, false},
    {"m/z Chromatogram", DatabaseSearchPeptide_Display::displayMZChromatogramSelector, false},
    {"De Novo Retention Times", DatabaseSearchPeptide_Display::deNovoRetentionTimeDeterminationSelector, false},
};

// The pane's actions on the result as a whole, after the row items and in the View menu.
struct ResultMenuItem {
  const char* title;
  std::string_view selector;
};
// This table feeds both the context menu and menuCommands, so an entry added here appears in both.
// Its selector must also be known to isForwardedAction or isOwnAction, otherwise the pane leaves
// it to DisplayPane.
constexpr ResultMenuItem resultMenuItems[] = {
    {"Unlink Fragment Spectra\u2026", DatabaseSearchPeptide_Display::unlinkFragmentSpectraSelector},
    {"Replace Amino Acids\u2026", DatabaseSearchPeptide_Display::replaceAminoAcidsSelector},
    {"Reset Retention Times", DatabaseSearchPeptide_Display::resetDeterminedRetentionTimesSelector},
    {"Isotope Distribution", DatabaseSearchPeptide_Display::displayIsotopeDistributionWindowSelector},
    {"New Protein Group from Sequences", DatabaseSearchPeptide_Display::createProteinGroupViewSelector},
    {"New Molecular Marker Group from Sequences\u2026", DatabaseSearchPeptide_Display::createMarkerGroupViewSelector},
};

// The actions the pane hands to its manager as they are.
bool isForwardedAction(std::string_view selector) {
  // These selectors must match the branches of forwardAction. performAction returns after
  // forwarding, so a selector listed only here would be enabled in the menu and then do nothing.
  return selector == DatabaseSearchPeptide_Display::displayPeptideChromatogramSelector ||
         selector == DatabaseSearchPeptide_Display::displayMZChromatogramSelector ||
         selector == DatabaseSearchPeptide_Display::deNovoRetentionTimeDeterminationSelector ||
         selector == DatabaseSearchPeptide_Display::resetDeterminedRetentionTimesSelector ||
         selector == DatabaseSearchPeptide_Display::displayIsotopeDistributionWindowSelector;
}

// The actions with logic of the pane's own.
bool isOwnAction(std::string_view selector) {
  // Each selector here needs its branch in performAction; without one it would be validated as the
  // pane's own and then fall through to DisplayPane.
  return selector == DatabaseSearchPeptide_Display::unlinkFragmentSpectraSelector ||
         selector == DatabaseSearchPeptide_Display::createProteinGroupViewSelector ||
         selector == DatabaseSearchPeptide_Display::createMarkerGroupViewSelector ||
         selector == DatabaseSearchPeptide_Display::replaceAminoAcidsSelector ||
         selector == DatabaseSearchPeptide_Display::exportPeptideListSelector ||
         selector == DatabaseSearchPeptide_Display::exportMascotXMLFileSelector;
}

// Returns nothing and ignores a selector it has no branch for, so callers ask isForwardedAction
// first.
void forwardAction(DatabaseSearchPeptide_DisplayManager& manager, std::string_view selector) {
  if (selector == DatabaseSearchPeptide_Display::displayPeptideChromatogramSelector) manager.displayPeptideChromatogram();
  else if (selector == DatabaseSearchPeptide_Display::displayMZChromatogramSelector) manager.displayMZChromatogram();
  else if (selector == DatabaseSearchPeptide_Display::deNovoRetentionTimeDeterminationSelector)
    manager.deNovoRetentionTimeDeterminationOfSelectedPeptides();
  else if (selector == DatabaseSearchPeptide_Display::resetDeterminedRetentionTimesSelector)
    manager.resetDeterminedRetentionTimesAndMZ();
  else if (selector == DatabaseSearchPeptide_Display::displayIsotopeDistributionWindowSelector)
    manager.showIsotopeDistributionWindowForPeptides();
}

}  // namespace

DatabaseSearchPeptide_Display::DatabaseSearchPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideIDTable"), parent) {
  // A click opens the search's URL; with Option, or without a URL, it is edited.
  urlControl_ = new QToolButton(this);
  urlControl_->setObjectName(QStringLiteral("searchResultURL"));
  urlControl_->setText(QStringLiteral("URL"));
  urlControl_->setAutoRaise(true);
  setTag(*urlControl_, urlControlTag);
  // The manager and the Option key are both read at the moment of the click, so the button can be
  // connected before a manager is set. Without a manager a click does nothing.
  connect(urlControl_, &QToolButton::clicked, this, [this] {
    if (DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager()) manager->resultLinks().openResultURL(ModifierMap::current().option);
  });
  // Keeps a double click or a key press in the table from opening a cell editor.
  peptideTable()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The button receives its own tool tip events, so the pane has to filter them to answer with its
  // own text.
  urlControl_->installEventFilter(this);
  QHeaderView* header = peptideTable()->horizontalHeader();
  // Moving or resizing one column can shift the others as well, so all rectangles are computed
  // again rather than a single one.
  connect(header, &QHeaderView::sectionMoved, this, [this] { resetToolTipRects(); });
  connect(header, &QHeaderView::sectionResized, this, [this] { resetToolTipRects(); });
  // The URL button was created after the base class had made its children and would lie above
  // them; raising the pane controls puts them back on top.
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  setAcceptDrops(true);  // a protein group pane dropped on the pane
}

DatabaseSearchPeptide_Display::~DatabaseSearchPeptide_Display() = default;

// Null both when no manager is set and when the manager is of another class, so callers need only
// one check.
DatabaseSearchPeptide_DisplayManager* DatabaseSearchPeptide_Display::peptideDisplayManager() const {
  return dynamic_cast<DatabaseSearchPeptide_DisplayManager*>(displayManager());
}

// ---- Set-up

void DatabaseSearchPeptide_Display::awakeFromNib(DatabaseSearchPeptide_DisplayManager& manager) {
  // The base class is set up first because the rectangles computed at the end depend on the
  // table's model and the manager's result.
  PeptideTable_Display::awakeFromNib(manager);
  paneControls().setToolTipForViewLinker(QString::fromStdString(composeInfoTextForRegion("View Linker")));
  resetToolTipRects();
}

void DatabaseSearchPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  // Fits the columns present so far; the quantity columns are added only afterwards.
  peptideTable()->fitColumnsToTitles();
  auto* peptides = dynamic_cast<DatabaseSearchPeptide_DisplayManager*>(&manager);
  DatabaseSearchResult* result = peptides != nullptr ? peptides->searchResult() : nullptr;
  if (result == nullptr) return;
  // The name carries the result's URI, which ties the pane's object name to the stored result it
  // shows.
  setObjectName(QStringLiteral("peptidePane ") + QString::fromStdString(uriOfObject(*result)));
  // A group takes precedence over the single chromatogram: a group of 4 gives 4 columns, a lone
  // chromatogram gives 1, and a result linked to neither gives none.
  if (ChromatogramGroup* group = result->chromatogramGroup()) {
    for (Chromatogram* chromatogram : group->chromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  } else if (Chromatogram* chromatogram = result->chromatogram()) {
    manager.addIonTableColumnForChromatogram(chromatogram);
  }
}

// ---- Assistant and menu

std::vector<AssistantEntry> DatabaseSearchPeptide_Display::peptideTableAssistantEntries() {
  // The key's name comes from ModifierMap, so the texts agree with the tool tip of the URL button.
  // The region names in the entries are used again as plain strings in awakeFromNib and
  // resetToolTipRects, so a renamed region has to be changed in all three places.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  return {{"View Linker", "Click-drag",
           "Dragging onto a chromatogram defines the primary chromatogram: peptides are related to fragment "
           "spectra and quantified.\r\tDragging onto a chromatogram group  quantifies the peptides over all "
           "chromatograms if the primary chromatogram is part of the group."},
          {"View Linker", option + " Drag", "Dragging onto a chromatogram or chromatogram group requantifies the peptides."},
          {"Sequence", "Click", "Shows fragment spectrum and sequence."},
          {"Quantity", "Click",
           "Shows fragment spectrum, sequence and quantitative chromatogram which allows to edit the quantity "
           "figure if it was generated by integration."},
          {"Quantity", option + " Click",
           "Shows fragment spectrum, sequence and quantitative chromatogram by changing the mode of "
           "quantification."}};
}

std::vector<AssistantEntry> DatabaseSearchPeptide_Display::generateAssistantInfoText() {
  // The general pane entries come first and the table's own follow, which is also the order handed
  // to setAssistantInfo.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  for (AssistantEntry& entry : peptideTableAssistantEntries()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  // The context menu is made anew together with the info text, so calling this method replaces
  // both.
  generateContextMenu();
  return entries;
}

// Builds the menu through DisplayPane and then arranges for its items to be enabled or disabled
// each time it opens, since the manager or its result may have changed since the menu was made.
void DatabaseSearchPeptide_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  // The connection below belongs to the menu and not to the pane, so the handler must be able to
  // notice that the pane is gone.
  QPointer<DatabaseSearchPeptide_Display> self(this);
  connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
    if (self == nullptr) return;
    DatabaseSearchPeptide_DisplayManager* manager = self->peptideDisplayManager();
    for (QAction* action : menu->actions()) {
      const QByteArray selector = action->property(paneItemSelectorProperty).toByteArray();
      // Items without a selector, such as separators, keep the state they have.
      if (selector.isEmpty()) continue;
      const std::string_view name(selector.constData(), static_cast<std::size_t>(selector.size()));
      // The question goes to the same object that will receive the action. An item meant for the
      // manager is disabled when there is none.
      const bool enabled = action->property("toManager").toBool() ? manager != nullptr && manager->validateAction(name)
                                                                  : self->validateAction(name);
      action->setEnabled(enabled);
    }
  });
}

const std::vector<MainMenu::ViewCommand>& DatabaseSearchPeptide_Display::menuCommands() {
  // Built once at the first call and then shared by all panes, so the returned reference stays
  // valid. Nothing in it may depend on a particular pane or result.
  static const std::vector<MainMenu::ViewCommand> commands = [] {
    std::vector<MainMenu::ViewCommand> made;
    for (const ResultMenuItem& item : resultMenuItems) made.push_back({item.title, std::string(item.selector)});
    return made;
  }();
  return commands;
}

// Adds the row items, a separator and the result items, then lets DisplayPane add its own below
// them. A null menu gives null back.
QMenu* DatabaseSearchPeptide_Display::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  QPointer<DatabaseSearchPeptide_Display> self(this);
  const auto addItem = [&](std::string_view title, std::string_view selector, bool toManager) {
    QAction* action = menu->addAction(qString(title));
    // The property holds a copy of the selector's bytes with an explicit length, from which the
    // handler in generateContextMenu rebuilds a view.
    action->setProperty(paneItemSelectorProperty, QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
    action->setProperty("toManager", toManager);
    // The selector is captured as a view without copying its text. This works because the views
    // come from constexpr tables, whose text lasts as long as the program; a selector built at run
    // time would dangle here.
    connect(action, &QAction::triggered, this, [self, selector, toManager] {
      if (self == nullptr) return;
      // The target is looked up when the item is chosen, not when the menu is built, so a manager
      // set or replaced in between is the one used. With no manager nothing is sent.
      Responder* target = toManager ? static_cast<Responder*>(self->peptideDisplayManager()) : self.data();
      if (target != nullptr) sendAction(selector, target, nullptr);
    });
  };
  for (const PaneMenuItem& item : paneMenuItems) addItem(item.title, item.selector, item.toManager);
  menu->addSeparator();
  for (const ResultMenuItem& item : resultMenuItems) addItem(item.title, item.selector, false);
  return DisplayPane::addToContextMenu(menu);
}

// Must name every selector that performAction handles itself, including the two outside the lists
// above; the rest is DisplayPane's to answer.
bool DatabaseSearchPeptide_Display::respondsToAction(std::string_view selector) const {
  return isForwardedAction(selector) || isOwnAction(selector) || selector == selectAllSelector ||
         selector == displayProteinViewSelector || DisplayPane::respondsToAction(selector);
}

// The pane's listed actions need a result and not merely a manager. Select all and the protein
// view stay enabled without one.
bool DatabaseSearchPeptide_Display::validateAction(std::string_view selector) const {
  if (isForwardedAction(selector) || isOwnAction(selector)) {
    const DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
    return manager != nullptr && manager->searchResult() != nullptr;
  }
  if (selector == selectAllSelector || selector == displayProteinViewSelector) return true;
  return DisplayPane::validateAction(selector);
}

void DatabaseSearchPeptide_Display::performAction(std::string_view selector, QObject* sender) {
  // Selects the indexes 0 to count - 1, so 5 rows give 0, 1, 2, 3 and 4, and an empty table gives
  // an empty selection. The set is built first and handed over once, so the selection changes in a
  // single step.
  if (selector == selectAllSelector) {
    if (DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager()) {
      DatabaseSearchPeptide_DisplayManager::Rows& rows = manager->peptideTableController();
      std::set<std::size_t> all;
      for (std::size_t row = 0; row < rows.count(); ++row) all.insert(row);
      rows.setSelectionIndexes(std::move(all));
    }
    return;
  }
  // Returns even when there is no manager, so that a forwarded action never reaches DisplayPane.
  if (isForwardedAction(selector)) {
    if (DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager()) forwardAction(*manager, selector);
    return;
  }
  // Unlike the forwarded actions, these methods look up the manager and the result themselves, so
  // no check is made here.
  if (selector == unlinkFragmentSpectraSelector) unlinkFragmentSpectra();
  else if (selector == createProteinGroupViewSelector) createProteinGroupViewFromSequences();
  else if (selector == createMarkerGroupViewSelector) createMolecularMarkerGroupFromSequences();
  else if (selector == replaceAminoAcidsSelector) replaceAminoAcids();
  else if (selector == exportPeptideListSelector) exportPeptideList();
  else if (selector == exportMascotXMLFileSelector) exportMascotXMLFile();
  else if (selector == displayProteinViewSelector) displayProteinView();
  else DisplayPane::performAction(selector, sender);
}

// ---- Layout and colours

QWidget* DatabaseSearchPeptide_Display::tableArea() const { return peptideTable(); }

// Splits the top strip between title and URL button and gives the table the rest. In a pane 400
// wide with a button of 40, the title takes 0 to 360 and the button starts at 360. In a pane only
// 30 wide the title gets width 0 and the button starts at 0, since the lower bound of 0 prevents
// negative sizes.
void DatabaseSearchPeptide_Display::addStaticConstraints() {
  if (peptideTable() == nullptr || urlControl_ == nullptr) return;
  const int urlWidth = urlControl_->sizeHint().width();
  titleStrip()->setGeometry(0, 0, std::max(width() - urlWidth, 0), titleHeight);
  urlControl_->setGeometry(std::max(width() - urlWidth, 0), 0, urlWidth, titleHeight);
  tableArea()->setGeometry(0, titleHeight, width(), std::max(height() - titleHeight, 0));
  DisplayPane::addStaticConstraints();
  // Comes last because the rectangles are derived from the positions set above.
  resetToolTipRects();
}

// ---- Tool tips

void DatabaseSearchPeptide_Display::resetToolTipRects() {
  // The list is always rebuilt from empty, so rectangles of removed or hidden columns cannot
  // linger.
  toolTipRects_.clear();
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  RestorableTableView* table = peptideTable();
  if (result != nullptr && tableModel() != nullptr) {
    QWidget* viewport = table->viewport();
    // Gives a column's area in the pane's coordinates, as toolTipAt expects. It spans the full
    // height of the viewport, so the tip also appears below the last row, but not over the header.
    const auto columnRect = [this, table, viewport](int logical) {
      const QRect inViewport(table->columnViewportPosition(logical), 0, table->columnWidth(logical), viewport->height());
      return QRect(viewport->mapTo(this, inViewport.topLeft()), inViewport.size());
    };
    const auto addColumn = [&](const std::string& identifier, const char* region) {
      const int logical = tableModel()->columnIndex(identifier);
      // A column that the model does not have gives a negative index and is passed over like a
      // hidden one.
      if (logical >= 0 && !table->isColumnHidden(logical)) toolTipRects_.push_back({columnRect(logical), region});
    };
    std::string primaryURI;
    // The sequence tip is offered only with a primary chromatogram.
    if (Chromatogram* primary = result->chromatogram()) {
      primaryURI = uriOfObject(*primary);
      addColumn(std::string(DatabaseSearchPeptide_DisplayManager::sequenceColumn), "Sequence");
      addColumn(primaryURI, "Quantity");
    }
    if (ChromatogramGroup* group = result->chromatogramGroup())
      for (Chromatogram* chromatogram : group->chromatograms()) {
        const std::string uri = uriOfObject(*chromatogram);
        // The primary chromatogram may belong to the group as well; its column already has a
        // rectangle and must not get a second. With primary A in a group of A, B and C, the loop
        // adds only B and C.
        if (uri != primaryURI) addColumn(uri, "Quantity");
      }
  }
  // The button keeps its tip even when no result is present.
  if (urlControl_ != nullptr) toolTipRects_.push_back({urlControl_->geometry(), "URL"});
}

// Finds the text for a position in the pane's coordinates; the first rectangle that contains it
// decides. An empty answer means that there is no tip here or that info messages are switched off.
QString DatabaseSearchPeptide_Display::toolTipAt(QPoint panePosition) const {
  if (!displayInfoMessages()) return {};
  for (const ToolTipRect& tip : toolTipRects_) {
    if (!tip.rect.contains(panePosition)) continue;
    // The URL region has no assistant entry in this class, so its text is put together here
    // instead of being looked up.
    if (tip.region == "URL")
      return QStringLiteral("Click: Opens the URL of the original database search\r") + ModifierMap::keyNameOfOption() +
             QStringLiteral(" Click: Edits the URL of the original database search");
    return QString::fromStdString(composeInfoTextForRegion(tip.region));
  }
  return {};
}

void DatabaseSearchPeptide_Display::showToolTip(QPoint panePosition, QPoint globalPosition) {
  const QString text = toolTipAt(panePosition);
  // Hides a tip that may still be showing from the region left before.
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(globalPosition, text, this);
}

// ---- Events

bool DatabaseSearchPeptide_Display::event(QEvent* event) {
  const PaneDropHandlers drops{
      .offersPaneType =
          [](const DragInfo& info) {
            // Checks only that the drag carries the right format, which is enough to route it;
            // whether it holds a usable group is decided in draggingEntered.
            return info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(proteinGroupLinkageTypeName));
          },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  // Drag events are tried first, and one that was handled goes no further.
  if (routePaneDragEvent(*event, *this, drops)) return true;
  if (event->type() == QEvent::ToolTip) {
    // Over the pane's own regions; elsewhere the pane's layers answer as on every pane.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // With no text the event passes on to DisplayPane instead of hiding the tip, unlike in
    // showToolTip.
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, this);
      return true;
    }
  }
  return DisplayPane::event(event);
}

bool DatabaseSearchPeptide_Display::eventFilter(QObject* watched, QEvent* event) {
  // The event's position is relative to the button, so it is mapped to the pane before the
  // rectangles are searched. Returning true stops the event here, so the button does not answer it
  // as well.
  if (watched == urlControl_ && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    showToolTip(urlControl_->mapTo(this, help->pos()), help->globalPos());
    return true;
  }
  // The same for the table's cells, whose events arrive at the viewport and in its coordinates.
  if (peptideTable() != nullptr && watched == peptideTable()->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    showToolTip(peptideTable()->viewport()->mapTo(this, help->pos()), help->globalPos());
    return true;
  }
  return PeptideTable_Display::eventFilter(watched, event);
}

// ---- The unlinking sheet

QDialog* DatabaseSearchPeptide_Display::makeUnlinkingSheet() {
  // The sheet reports its end later through this callback, which must do nothing if the pane has
  // been deleted by then.
  QPointer<DatabaseSearchPeptide_Display> self(this);
  return PeptideUnlinkingSheet::make(*this, QStringLiteral("Unlink Entire Search"), [self](int returnCode) {
    if (self != nullptr) self->unlinkingSheetEnded(returnCode);
  });
}

void DatabaseSearchPeptide_Display::unlinkFragmentSpectra() {
  // The sheet is made at the first use and opened again after that, so unlinkingSheetEnded must
  // leave it in place.
  if (unlinkingSheet_ == nullptr) unlinkingSheet_ = makeUnlinkingSheet();
  PeptideUnlinkingSheet::open(*unlinkingSheet_);
}

// Acts on the sheet's return code. The manager is looked up now rather than when the sheet opened,
// since it may have changed while the user was deciding.
void DatabaseSearchPeptide_Display::unlinkingSheetEnded(int returnCode) {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == unlinkAll) {
    manager->resultLinks().unlinkFromAllChromatograms();
    return;
  }
  // Every other code, such as that of a cancelled sheet, leaves the links as they are.
  if (returnCode != unlinkByThreshold) return;
  // Without a threshold from the sheet nothing is unlinked. The threshold is passed on as text, so
  // turning it into a number is left to the code that receives it.
  if (const std::optional<PeptideUnlinkingSheet::Threshold> threshold = PeptideUnlinkingSheet::thresholdOf(*unlinkingSheet_))
    manager->unlinkPeptidesWithThresholdOfType(threshold->text, threshold->type);
}

// ---- Protein group and marker group panes

void DatabaseSearchPeptide_Display::createProteinGroupViewFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // The stored group is made first and its pane is opened from it, so each call asks the result
  // for a group again.
  SequenceGroupPanes::showProteinGroup(*this, result->createProteinGroup());
}

void DatabaseSearchPeptide_Display::createMolecularMarkerGroupFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // Marker groups need the primary chromatogram; a result without one ends in an alert rather than
  // an empty group.
  if (result->chromatogram() == nullptr) {
    SequenceGroupPanes::alertNoFragmentSpectra();
    return;
  }
  // The pane is not opened here but by the completion block, once the manager calls it.
  manager->createMolecularMarkerGroupWithCompletionBlock(
      SequenceGroupPanes::showMadeMarkerGroup(*this, result->managedObjectContext()));
}

// ---- Residue replacement and exports

void DatabaseSearchPeptide_Display::exportPeptideList() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || manager->searchResult() == nullptr) return;
  auto* panel = new SavePanelWithAccessory(
      window(), QString::fromUtf8(exportPeptidesMessage.data(), static_cast<qsizetype>(exportPeptidesMessage.size())));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  // Panel and pane are guarded separately, because either may be gone by the time the user
  // answers.
  QPointer<SavePanelWithAccessory> asked(panel);
  QPointer<DatabaseSearchPeptide_Display> self(this);
  SheetQueue::forWindow(window()).enqueue(panel, [asked, self](int resultCode) {
    if (asked == nullptr) return;
    // Done before the checks that follow, so the panel is released after a cancel and after the
    // pane's deletion too. The deletion waits for the event loop, which is why the chosen file can
    // still be read below.
    asked->deleteLater();
    if (self == nullptr || resultCode != QDialog::Accepted) return;
    const std::string file = asked->chosenFile();
    // An empty name writes nothing.
    if (!file.empty()) self->exportPeptideListTo(file);
  });
}

void DatabaseSearchPeptide_Display::exportPeptideListTo(const std::string& file) {
  // The result is looked up again because the pane may have lost it while the save panel was open.
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // Only a failure is told; a written file gives no message.
  if (Expected<void> written = saveIdentifiedPeptides(*result, file); !written)
    showResultPaneWarning(
        window(),
        QString::fromUtf8(peptideListNotSavedMessage.data(), static_cast<qsizetype>(peptideListNotSavedMessage.size())),
        QString::fromStdString(written.error().description()));
}

void DatabaseSearchPeptide_Display::exportMascotXMLFile() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // An environment without export actions makes this command do nothing.
  if (ExportActions* actions = paneEnvironment().exportActions)
    actions->exportDatabaseSearchResultInMascotXMLFormat(result);
}

// ---- Switching between the result panes

DisplayPane* DatabaseSearchPeptide_Display::replaceByPaneOfViewType(std::optional<std::string_view> viewType,
                                                                    bool removeWithoutResult) {
  // Opens another pane for the same result in this one's place and then removes this one. The
  // answer is the new pane or null, and null alone does not tell whether this pane is still there:
  // it stays when no replacement could be made, but goes when removeWithoutResult is set and there
  // is no result or grid host.
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  PaneGridHost* host = gridHost();
  DisplayPane* made = nullptr;
  if (result != nullptr && host != nullptr) {
    // The new pane is asked for at this pane's own position, which has to be read while the pane
    // is still in the window.
    const Point place = viewLocationInWindow();
    Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
    // Without a view type the key is left out altogether, so the request itself names no kind of
    // pane.
    if (viewType) context.emplace(std::string(PaneKindRegistry::viewTypeKey), Value(std::string(*viewType)));
    if (auto replacement = paneEnvironment().requests().openPane(
            {.nextTo = this, .dataObject = RepresentedObject{.storedObject = result}, .context = context}))
      made = replacement->view();
    // This pane is kept when the replacement fails, so the result does not disappear from the
    // window.
    if (made == nullptr) {
      logWarning(displaysLogCategory, "No pane could be made in place of a pane of the database search \"" +
                                          result->databaseSearchResultName() + "\"; the pane stays.");
      return nullptr;
    }
    // The links are read from this pane, so they have to be carried over before it is cut.
    transferLinksTo(*made);
  } else if (!removeWithoutResult) {
    return nullptr;
  }
  // Reached after a successful replacement, or without one when the caller wanted the pane removed
  // anyway; in the second case null is returned.
  cut();
  return made;
}

// Only the kinds of link in carriedLinkKinds go over to the new pane.
void DatabaseSearchPeptide_Display::transferLinksTo(DisplayPane& pane) { transferPaneLinks(*this, pane, carriedLinkKinds); }

// ---- A protein group pane dropped on the pane

ProteinGroup* DatabaseSearchPeptide_Display::droppedProteinGroup(const DragInfo& info) const {
  // The drag names nothing itself: the group is read from the dragged pane, which only a drag
  // within this window can give.
  if (info.mimeData == nullptr || !info.mimeData->hasFormat(pasteboardType(proteinGroupLinkageTypeName)))
    return nullptr;
  const DisplayPane* source = sourcePaneOf(info);
  // Refuses a drag whose source pane is unknown, is this pane itself or lies in another window.
  if (source == nullptr || source == this || source->window() != window()) return nullptr;
  const DisplayPane_DisplayManager* manager = source->displayManager();
  return manager != nullptr ? manager->representedObject().storedObject.as<ProteinGroup>() : nullptr;
}

// Tells whether the pane would take the drop, by the same conditions that performDragOperation
// checks again when it happens.
std::uint32_t DatabaseSearchPeptide_Display::draggingEntered(const DragInfo& info) {
  const DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || manager->searchResult() == nullptr || droppedProteinGroup(info) == nullptr) {
    // Also clears the hint that an earlier, acceptable drag may have left open.
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(
      QString::fromUtf8(relateProteinGroupText.data(), static_cast<qsizetype>(relateProteinGroupText.size())));
  return DragOperation::link;
}

bool DatabaseSearchPeptide_Display::performDragOperation(const DragInfo& info) {
  // The popover is closed before the checks, so it goes away when the drop is refused as well.
  closePopover();
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  // Read anew from the drag, since nothing is kept from draggingEntered.
  ProteinGroup* group = droppedProteinGroup(info);
  if (result == nullptr || group == nullptr) return false;
  // With Option the group's charges and times are cleared first, but only once the user has
  // answered the relation's question without cancelling it.
  relateDroppedProteinGroup(*group, result, info.sourceOperationMask == DragOperation::copy, info.sourcePane);
  // True means that the drop was accepted, not that the relation was made, as the user can still
  // cancel it.
  return true;
}

}  // namespace tessivane
