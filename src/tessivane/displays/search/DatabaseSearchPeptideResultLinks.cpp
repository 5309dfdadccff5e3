/*
 * Edits and opens the web address of a search result, and links the result to chromatograms or
 * releases it from them while the peptide table's quantity columns follow. Linking starts an
 * operation and returns at once; a second operation on the main queue depends on it and adds the
 * columns when it has ended. Unlinking does its work directly, within the call. The address editor
 * is a dialog remembered in urlEditor_, and clearing that pointer before the dialog closes is what
 * tells its close handler that the input has already been dealt with.
 */
#include "tessivane/displays/search/DatabaseSearchPeptideResultLinks.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/identifications/PeptideQuantification.h"
#include "tessivane/application/OnlineSite.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

// Null for a missing editor, and also when the tagged widget is not a line edit, so callers need
// just one test.
QLineEdit* urlFieldOf(QDialog* editor) {
  return editor != nullptr
             ? qobject_cast<QLineEdit*>(findByTag(editor, DatabaseSearchPeptide_DisplayManager::urlFieldTag))
             : nullptr;
}

// A null group gives an empty list, so loops over an unlinked result's runs simply do nothing.
std::vector<Chromatogram*> chromatogramsOf(const ChromatogramGroup* group) {
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

}  // namespace

// ---- The search's URL

void DatabaseSearchPeptideResultLinks::openResultURL(bool optionHeld) {
  const DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return;
  const std::optional<std::string> address = result->resultURLString();
  // An absent and an empty address are treated alike, as there is nothing to open. Holding the
  // option key leads to the editor even when an address exists, which is how an existing one can
  // be changed.
  if (!address || address->empty() || optionHeld) {
    openSearchResultURLEditor();
    return;
  }
  // Imported results name any address; only a web address goes to the browser.
  if (!OnlineSite::isWebAddress(*address)) {
    openSearchResultURLEditor(QStringLiteral("Only web addresses (http or https) are opened. This address was not "
                                             "opened: %1")
                                  .arg(QString::fromStdString(*address)));
    return;
  }
  // Strict parsing makes a malformed address invalid, where Qt's tolerant mode would try to repair
  // it and could open something other than what is stored.
  const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
  if (!url.isValid()) {
    openSearchResultURLEditor(QStringLiteral("The address cannot be read: %1").arg(QString::fromStdString(*address)));
    return;
  }
  pane_.environment().openURL(url);
}

// Builds the dialog on first use and reuses it while it is remembered. Field, tooltip and message
// are set again on each call, so text typed but not accepted is replaced by the stored address.
void DatabaseSearchPeptideResultLinks::openSearchResultURLEditor(const QString& message) {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return;
  if (urlEditor_ == nullptr) {
    auto* editor = new QDialog(pane_.viewIfLoaded());
    editor->setObjectName(QStringLiteral("DatabaseResultURLEditor"));
    editor->setWindowTitle(QStringLiteral("Database Search URL"));
    // The dialog deletes itself when it closes, so the next opening after a close builds a new
    // one.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(editor);
    auto* note = new QLabel(editor);
    note->setObjectName(QStringLiteral("message"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* field = new QLineEdit(editor);
    field->setMinimumWidth(360);
    setTag(*field, DatabaseSearchPeptide_DisplayManager::urlFieldTag);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, editor);
    layout->addWidget(buttons);
    // The handlers capture this, which they may use only while the pane manager exists; the
    // guarded pointer is tested first for that reason. With the editor as context object, the
    // connections end when the dialog is destroyed.
    QPointer<DatabaseSearchPeptide_DisplayManager> alive(&pane_);
    QObject::connect(buttons, &QDialogButtonBox::accepted, editor, [this, alive] {
      if (alive != nullptr) acceptNewSearchResultURL();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, editor, [this, alive] {
      if (alive != nullptr) cancelNewSearchResultURL();
    });
    // Closing by the window's own button keeps what was typed, as the OK button does.
    QObject::connect(editor, &QDialog::finished, editor, [this, alive, field] {
      // OK and Cancel clear urlEditor_ before they close the dialog, so this test fails for them
      // and nothing is accepted a second time. After Cancel, for example, the pointer is null here
      // and the stored address stays as it was.
      if (alive != nullptr && urlEditor_ != nullptr) acceptNewSearchResultURL();
      field->selectAll();
    });
    urlEditor_ = editor;
  }
  QLineEdit* field = urlFieldOf(urlEditor_);
  field->setText(QString::fromStdString(result->resultURLString().value_or("")));
  field->setToolTip(UserDefaults::standard().boolForKey("displayInfoMessages")
                        ? QString::fromUtf8(DatabaseSearchPeptide_DisplayManager::urlEditorToolTip.data())
                        : QString());
  auto* note = urlEditor_->findChild<QLabel*>(QStringLiteral("message"));
  note->setText(message);
  // An empty message hides the label, so a normal opening shows the field alone.
  note->setVisible(!message.isEmpty());
  urlEditor_->setWindowModality(Qt::ApplicationModal);
  urlEditor_->show();
}

void DatabaseSearchPeptideResultLinks::acceptNewSearchResultURL() {
  if (QLineEdit* field = urlFieldOf(urlEditor_); field != nullptr && pane_.searchResult() != nullptr) {
    // Surrounding blanks are removed, and an empty rest is stored as no address. Typing three
    // spaces therefore clears the address, and the next attempt to open it leads back to this
    // editor.
    const std::string typed = field->text().trimmed().toStdString();
    pane_.searchResult()->setResultURLString(typed.empty() ? std::nullopt : std::optional<std::string>(typed));
  }
  closeURLEditor();
}

void DatabaseSearchPeptideResultLinks::cancelNewSearchResultURL() {
  // Puts the stored address back into the field and writes nothing to the result.
  if (QLineEdit* field = urlFieldOf(urlEditor_); field != nullptr && pane_.searchResult() != nullptr)
    field->setText(QString::fromStdString(pane_.searchResult()->resultURLString().value_or("")));
  closeURLEditor();
}

void DatabaseSearchPeptideResultLinks::closeURLEditor() {
  // The order matters: closing emits finished, whose handler accepts the text while urlEditor_ is
  // set. The pointer is therefore moved to a local guarded one and cleared before the dialog is
  // closed.
  QPointer<QDialog> editor = urlEditor_;
  urlEditor_ = nullptr;
  if (editor == nullptr) return;
  if (QLineEdit* field = urlFieldOf(editor)) field->selectAll();
  editor->close();
}

// ---- Links to chromatograms

bool DatabaseSearchPeptideResultLinks::linkToChromatogram(Chromatogram* chromatogram, bool deleting,
                                                          bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return false;
  // The column of the old run goes first, while the result still names that run; after the new
  // link is started, chromatogram() can no longer be relied on to return it.
  if (deleting) pane_.removeIonTableColumnForChromatogram(result->chromatogram());
  Expected<std::shared_ptr<Operation>> started =
      result->linkToChromatogram(chromatogram, deleting, keepRetentionTimesStatic);
  // A failure and a null operation both return false, but only a failure has an error to pass on;
  // with a null operation the caller's error stays untouched.
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    return false;
  }
  // The block holds the operation weakly and so does not keep it alive. If it has been released by
  // the time the block runs, it is taken as not cancelled and the column is added.
  std::weak_ptr<Operation> operation = *started;
  QPointer<DatabaseSearchPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<Operation> finished = operation.lock();
    if (self == nullptr || (finished != nullptr && finished->isCancelled())) return;
    DisplayPane* pane = self->viewIfLoaded();
    if (pane != nullptr && pane->links() != nullptr) {
      const auto found =
          pane->links()->find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::DatabaseSearchMap)));
      if (found != pane->links()->end() && !found->second.empty() && found->second.front() != nullptr) {
        const Link& link = *found->second.front();
        // A link joins two panes and this one can be at either end, so the partner is whichever
        // end is not this manager. If this manager is the source, the target is taken, and the
        // other way round.
        DisplayPane_DisplayManager* partner =
            link.sourceOfLinkManager() == self.data() ? link.targetOfLinkManager() : link.sourceOfLinkManager();
        if (auto* map = dynamic_cast<Map_DisplayManager*>(partner)) map->infoDisplayManager().drawInfoLabels();
      }
      pane->displayTitleOfContent();
    }
    self->addIonTableColumnForChromatogram(linked.as<Chromatogram>());
    if (DatabaseSearchPeptide_Display* shown = self->peptideDisplay()) shown->tableModel()->reloadData();
  });
  // The dependency has to be in place before the operation is queued, otherwise the block could
  // run before linking has ended.
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(columns)),
               "the main queue refuses operations only while the process ends");
  // True means that linking has been started; the new column appears later.
  return true;
}

bool DatabaseSearchPeptideResultLinks::linkToChromatogramGroup(ChromatogramGroup* group, bool deleting,
                                                               bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return false;
  // The columns of the group linked so far are removed before linking, while the result still
  // names that group.
  if (deleting)
    for (Chromatogram* chromatogram : chromatogramsOf(result->chromatogramGroup()))
      pane_.removeIonTableColumnForChromatogram(chromatogram);
  Expected<std::shared_ptr<PeptideQuantification>> started =
      result->linkToChromatogramGroup(group, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<DatabaseSearchPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(group);
  // Ends with an alert in either case, whether cancelled or completed, as long as the pane manager
  // still exists.
  auto completion = std::make_shared<BlockOperation>([self, operation, linked] {
    if (self == nullptr) return;
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::informational);
    alert->addButtonWithTitle(QStringLiteral("OK"));
    // Here a released operation counts as cancelled, unlike in linkToChromatogram, because the
    // completed branch reads the number of quantified peptides from it.
    if (finished == nullptr || finished->isCancelled()) {
      alert->setMessageText(QStringLiteral("Peptide quantification cancelled."));
    } else {
      for (Chromatogram* chromatogram : chromatogramsOf(linked.as<ChromatogramGroup>()))
        self->addIonTableColumnForChromatogram(chromatogram);
      // One reload after the loop covers all the columns added above.
      if (DatabaseSearchPeptide_Display* shown = self->peptideDisplay()) shown->tableModel()->reloadData();
      alert->setMessageText(QStringLiteral("Peptide Quantification Completed"));
      alert->setInformativeText(QStringLiteral("%1 peptides quantified.").arg(finished->numberOfQuantifiedPeptides()));
    }
    alert->beginSheetModalForWindow(self->viewIfLoaded(), {});
  });
  ignoreResult(completion->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(completion)),
               "the main queue refuses operations only while the process ends");
  return true;
}

void DatabaseSearchPeptideResultLinks::unlinkFromAllChromatograms() {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return;
  if (Chromatogram* chromatogram = result->chromatogram()) pane_.removeIonTableColumnForChromatogram(chromatogram);
  // A failure is only logged; the links between the panes are still removed and the title is
  // redrawn below.
  if (Expected<void> unlinked = result->unlinkFromAllChromatograms(); !unlinked)
    logWarning(displaysLogCategory, "The search result was not unlinked: " + unlinked.error().message());
  if (DisplayPane* pane = pane_.viewIfLoaded()) {
    if (ViewLinks* links = pane->links()) {
      const auto found = links->find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::DatabaseSearchMap)));
      if (found != links->end()) {
        // The loop runs over a copy, because unregistering can change the list of links, and the
        // copied shared pointers keep each link alive during its own call.
        const LinkList maps = found->second;
        for (const std::shared_ptr<Link>& link : maps)
          if (link != nullptr) link->unregister();
      }
    }
    pane->displayTitleOfContent();
  }
}

void DatabaseSearchPeptideResultLinks::unlinkFromChromatogramGroup() {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return;
  // The run linked directly keeps its column, since only the group is released. With runs A, B and
  // C in the group and A linked directly, the columns of B and C go.
  for (Chromatogram* chromatogram : chromatogramsOf(result->chromatogramGroup()))
    if (chromatogram != result->chromatogram()) pane_.removeIonTableColumnForChromatogram(chromatogram);
  if (Expected<void> unlinked = result->unlinkFromChromatogramGroup(); !unlinked)
    logWarning(displaysLogCategory, "The search result was not unlinked from its group: " + unlinked.error().message());
}

void DatabaseSearchPeptideResultLinks::removeQuantifications() {
  DatabaseSearchResult* result = pane_.searchResult();
  if (result == nullptr) return;
  result->removeQuantifications();
  pane_.beginRedraw();
  // Only the columns that hold quantities are reloaded, as the other cells do not depend on the
  // removed values.
  if (DatabaseSearchPeptide_Display* pane = pane_.peptideDisplay())
    for (int column : pane->indexSetOfColumnsWithQuantityValues()) pane->tableModel()->reloadColumn(column);
}

}  // namespace tessivane
