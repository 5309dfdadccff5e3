// DatabaseSearchPeptide_DisplayManager - the search's URL (opened, and edited in a small modal
// window) and the links of the result to a chromatogram or chromatogram group, with the table's
// quantity columns kept in step.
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
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"

namespace tessivane {
namespace {

QLineEdit* urlFieldOf(QDialog* editor) {
  return editor != nullptr ? qobject_cast<QLineEdit*>(findByTag(editor, DatabaseSearchPeptide_DisplayManager::urlFieldTag))
                           : nullptr;
}

std::vector<Chromatogram*> chromatogramsOf(const ChromatogramGroup* group) {
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

}  // namespace

// ---- The search's URL

void DatabaseSearchPeptide_DisplayManager::openResultURL(bool optionHeld) {
  const DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  const std::optional<std::string> address = result->resultURLString();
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
  const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
  if (!url.isValid()) {
    openSearchResultURLEditor(QStringLiteral("The address cannot be read: %1").arg(QString::fromStdString(*address)));
    return;
  }
  environment().openURL(url);
}

void DatabaseSearchPeptide_DisplayManager::openSearchResultURLEditor(const QString& message) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  if (urlEditor_ == nullptr) {
    auto* editor = new QDialog(viewIfLoaded());
    editor->setObjectName(QStringLiteral("DatabaseResultURLEditor"));
    editor->setWindowTitle(QStringLiteral("Database Search URL"));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(editor);
    auto* note = new QLabel(editor);
    note->setObjectName(QStringLiteral("message"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* field = new QLineEdit(editor);
    field->setMinimumWidth(360);
    setTag(*field, urlFieldTag);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, editor);
    layout->addWidget(buttons);
    QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, editor, [self] {
      if (self != nullptr) self->acceptNewSearchResultURL();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, editor, [self] {
      if (self != nullptr) self->cancelNewSearchResultURL();
    });
    // Closing by the window's own button keeps what was typed, as the OK button does.
    QObject::connect(editor, &QDialog::finished, editor, [self, field] {
      if (self != nullptr && self->urlEditor_ != nullptr) self->acceptNewSearchResultURL();
      field->selectAll();
    });
    urlEditor_ = editor;
  }
  QLineEdit* field = urlFieldOf(urlEditor_);
  field->setText(QString::fromStdString(result->resultURLString().value_or("")));
  field->setToolTip(UserDefaults::standard().boolForKey("displayInfoMessages") ? QString::fromUtf8(urlEditorToolTip.data())
                                                                                : QString());
  auto* note = urlEditor_->findChild<QLabel*>(QStringLiteral("message"));
  note->setText(message);
  note->setVisible(!message.isEmpty());
  urlEditor_->setWindowModality(Qt::ApplicationModal);
  urlEditor_->show();
}

void DatabaseSearchPeptide_DisplayManager::acceptNewSearchResultURL() {
  if (QLineEdit* field = urlFieldOf(urlEditor_); field != nullptr && searchResult() != nullptr) {
    const std::string typed = field->text().trimmed().toStdString();
    searchResult()->setResultURLString(typed.empty() ? std::nullopt : std::optional<std::string>(typed));
  }
  closeURLEditor();
}

void DatabaseSearchPeptide_DisplayManager::cancelNewSearchResultURL() {
  if (QLineEdit* field = urlFieldOf(urlEditor_); field != nullptr && searchResult() != nullptr)
    field->setText(QString::fromStdString(searchResult()->resultURLString().value_or("")));
  closeURLEditor();
}

void DatabaseSearchPeptide_DisplayManager::closeURLEditor() {
  QPointer<QDialog> editor = urlEditor_;
  urlEditor_ = nullptr;
  if (editor == nullptr) return;
  if (QLineEdit* field = urlFieldOf(editor)) field->selectAll();
  editor->close();
}

// ---- Links to chromatograms

Expected<bool> DatabaseSearchPeptide_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                            bool keepRetentionTimesStatic) {
  return linkAnswer([&](Error* error) {
    return linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic, error);
  });
}

bool DatabaseSearchPeptide_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deleting,
                                                             bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return false;
  if (deleting) removeIonTableColumnForChromatogram(result->chromatogram());
  Expected<std::shared_ptr<Operation>> started = result->linkToChromatogram(chromatogram, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    return false;
  }
  std::weak_ptr<Operation> operation = *started;
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<Operation> finished = operation.lock();
    if (self == nullptr || (finished != nullptr && finished->isCancelled())) return;
    DisplayPane* pane = self->viewIfLoaded();
    if (pane != nullptr && pane->links() != nullptr) {
      const auto found = pane->links()->find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::DatabaseSearchMap)));
      if (found != pane->links()->end() && !found->second.empty() && found->second.front() != nullptr) {
        const Link& link = *found->second.front();
        DisplayPane_DisplayManager* partner =
            link.sourceOfLinkManager() == self.data() ? link.targetOfLinkManager() : link.sourceOfLinkManager();
        if (auto* map = dynamic_cast<Map_DisplayManager*>(partner)) map->infoDisplayManager().drawInfoLabels();
      }
      pane->displayTitleOfContent();
    }
    self->addIonTableColumnForChromatogram(linked.as<Chromatogram>());
    if (DatabaseSearchPeptide_Display* shown = self->peptideDisplay()) shown->tableModel()->reloadData();
  });
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(columns)), "the main queue refuses operations only while the process ends");
  return true;
}

bool DatabaseSearchPeptide_DisplayManager::linkToChromatogramGroup(ChromatogramGroup* group, bool deleting,
                                                                  bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return false;
  if (deleting)
    for (Chromatogram* chromatogram : chromatogramsOf(result->chromatogramGroup())) removeIonTableColumnForChromatogram(chromatogram);
  Expected<std::shared_ptr<PeptideQuantification>> started =
      result->linkToChromatogramGroup(group, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  ManagedObjectHandle linked(group);
  auto completion = std::make_shared<BlockOperation>([self, operation, linked] {
    if (self == nullptr) return;
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::informational);
    alert->addButtonWithTitle(QStringLiteral("OK"));
    if (finished == nullptr || finished->isCancelled()) {
      alert->setMessageText(QStringLiteral("Peptide quantification cancelled."));
    } else {
      for (Chromatogram* chromatogram : chromatogramsOf(linked.as<ChromatogramGroup>()))
        self->addIonTableColumnForChromatogram(chromatogram);
      if (DatabaseSearchPeptide_Display* shown = self->peptideDisplay()) shown->tableModel()->reloadData();
      alert->setMessageText(QStringLiteral("Peptide Quantification Completed"));
      alert->setInformativeText(QStringLiteral("%1 peptides quantified.").arg(finished->numberOfQuantifiedPeptides()));
    }
    alert->beginSheetModalForWindow(self->viewIfLoaded(), {});
  });
  ignoreResult(completion->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(completion)), "the main queue refuses operations only while the process ends");
  return true;
}

void DatabaseSearchPeptide_DisplayManager::unlinkFromAllChromatograms() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  if (Chromatogram* chromatogram = result->chromatogram()) removeIonTableColumnForChromatogram(chromatogram);
  if (Expected<void> unlinked = result->unlinkFromAllChromatograms(); !unlinked)
    logWarning(displaysLogCategory, "The search result was not unlinked: " + unlinked.error().message());
  if (DisplayPane* pane = viewIfLoaded()) {
    if (ViewLinks* links = pane->links()) {
      const auto found = links->find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::DatabaseSearchMap)));
      if (found != links->end()) {
        const LinkList maps = found->second;
        for (const std::shared_ptr<Link>& link : maps)
          if (link != nullptr) link->unregister();
      }
    }
    pane->displayTitleOfContent();
  }
}

void DatabaseSearchPeptide_DisplayManager::unlinkFromChromatogramGroup() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  for (Chromatogram* chromatogram : chromatogramsOf(result->chromatogramGroup()))
    if (chromatogram != result->chromatogram()) removeIonTableColumnForChromatogram(chromatogram);
  if (Expected<void> unlinked = result->unlinkFromChromatogramGroup(); !unlinked)
    logWarning(displaysLogCategory, "The search result was not unlinked from its group: " + unlinked.error().message());
}

void DatabaseSearchPeptide_DisplayManager::removeQuantifications() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  result->removeQuantifications();
  beginRedraw();
  if (DatabaseSearchPeptide_Display* pane = peptideDisplay())
    for (int column : pane->indexSetOfColumnsWithQuantityValues()) pane->tableModel()->reloadColumn(column);
}

}  // namespace tessivane
