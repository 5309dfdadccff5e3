// Drops of stored objects onto the rows of a collection's list: the hint while dragging, reading
// the dragged object back from its reference, and the links, quantifications and marker detection
// a drop onto a chromatogram starts. Which drop does what is decided by CollectionListDrops.
#include <QtCore/QMimeData>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/rules/CollectionListDrops.h"

namespace tessivane {

namespace {
using CollectionListDrops::DraggedKind;
using CollectionListDrops::DropCase;
using CollectionListDrops::Target;

constexpr DraggedKind everyKind[] = {DraggedKind::searchResult, DraggedKind::chromatogram, DraggedKind::searchGroup,
                                     DraggedKind::ionGroup,     DraggedKind::proteinGroup, DraggedKind::markerGroup,
                                     DraggedKind::markerFragmentGroup};

std::vector<DraggedKind> offeredKinds(const QMimeData* data) {
  std::vector<DraggedKind> offered;
  if (data == nullptr) return offered;
  for (DraggedKind kind : everyKind)
    if (data->hasFormat(pasteboardType(CollectionListDrops::typeNameOf(kind)))) offered.push_back(kind);
  return offered;
}

Target targetKindOf(ManagedObject* object) {
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(object))
    return chromatogram->parallelFragmentation().value_or(false) ? Target::parallelFragmentationChromatogram
                                                                 : Target::chromatogram;
  if (dynamic_cast<ChromatogramGroup*>(object) != nullptr) return Target::chromatogramGroup;
  if (dynamic_cast<DatabaseSearchJoin*>(object) != nullptr) return Target::searchGroup;
  return Target::other;
}

QString localText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The link failure alerts: warning style, application-modal, one button "Ok".
void showLinkFailure(std::string_view message, const Error& error) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(localText(message));
  alert->setInformativeText(QString::fromStdString(CollectionListDrops::linkFailureReason(error.description())));
  alert->addButtonWithTitle(localText(CollectionListDrops::linkFailureButton));
  alert->beginSheetModalForWindow(nullptr, {});
}

bool isOfKind(ManagedObject& object, DraggedKind kind) {
  switch (kind) {
    case DraggedKind::chromatogram: return dynamic_cast<Chromatogram*>(&object) != nullptr;
    case DraggedKind::searchResult: return dynamic_cast<DatabaseSearchResult*>(&object) != nullptr;
    case DraggedKind::searchGroup: return dynamic_cast<DatabaseSearchJoin*>(&object) != nullptr;
    case DraggedKind::ionGroup: return dynamic_cast<IonGroup*>(&object) != nullptr;
    case DraggedKind::proteinGroup: return dynamic_cast<ProteinGroup*>(&object) != nullptr;
    case DraggedKind::markerGroup: return dynamic_cast<MolecularMarkerGroup*>(&object) != nullptr;
    case DraggedKind::markerFragmentGroup: return dynamic_cast<MarkerFragmentGroup*>(&object) != nullptr;
  }
  return false;
}

// The drops this list starts so far.
bool dropIsHandled(DropCase action) {
  switch (action) {
    case DropCase::markersInChromatogram:
    case DropCase::searchResultOntoChromatogram:
    case DropCase::ionGroupOntoChromatogram:
    case DropCase::searchGroupOntoChromatogram:
    case DropCase::proteinGroupOntoChromatogram: return true;
    default: return false;
  }
}

template <typename T>
void reportLinkToChromatogram(const Expected<T>& linked) {
  if (!linked) showLinkFailure(CollectionListDrops::linkToChromatogramFailed, linked.error());
}
}  // namespace

// ---- The target and the hint

std::optional<DataCollectionListViewController::DropTarget> DataCollectionListViewController::dropTargetOf(
    const QObject* table, long long proposedRow) {
  Rows* rows = controllerOfTable(table);
  if (rows == nullptr) return std::nullopt;
  const std::optional<std::size_t> row = CollectionListDrops::targetRow(proposedRow, rows->count());
  if (!row) return std::nullopt;
  ManagedObject* object = rows->objectAtArrangedIndex(*row).get();
  if (object == nullptr || object->isDeleted()) return std::nullopt;
  return DropTarget{object, targetKindOf(object), static_cast<int>(*row)};
}

std::uint32_t DataCollectionListViewController::validateDrop(const QObject* table, const DragInfo& info,
                                                             long long proposedRow, bool aboveRow) {
  if (aboveRow) return DragOperation::none;
  const std::vector<DraggedKind> offered = offeredKinds(info.mimeData);
  const std::optional<DropTarget> target = offered.empty() ? std::nullopt : dropTargetOf(table, proposedRow);
  const std::optional<DraggedKind> kind =
      target ? CollectionListDrops::decidingKind(target->kind, offered) : std::nullopt;
  if (!kind || !dropIsHandled(CollectionListDrops::dropCase(target->kind, *kind))) {
    closeDropHint();
    return DragOperation::none;
  }
  showDropHint(table, target->row, CollectionListDrops::hintText(target->kind, *kind));
  return DragOperation::copy;
}

void DataCollectionListViewController::showDropHint(const QObject* table, int row, const std::string& text) {
  auto* tableView = qobject_cast<const QTableView*>(table);
  if (tableView == nullptr) return;
  if (dropHint_ == nullptr) {
    // A tool tip window: a popup would take the mouse from the drag.
    dropHint_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    dropHint_->setAttribute(Qt::WA_DeleteOnClose);
    dropHint_->setAttribute(Qt::WA_ShowWithoutActivating);
    dropHint_->setObjectName(QStringLiteral("dropHint"));
    dropHint_->setAlignment(Qt::AlignCenter);
    QFont small = dropHint_->font();
    small.setPointSizeF(QApplication::font("QSmallFont").pointSizeF());
    dropHint_->setFont(small);
  }
  dropHint_->setText(QString::fromStdString(text));
  dropHint_->adjustSize();
  const double measured = dropHint_->fontMetrics().horizontalAdvance(dropHint_->text());
  dropHint_->resize(static_cast<int>(CollectionListDrops::hintWidth(measured)), dropHint_->height());
  const QWidget* viewport = tableView->viewport();
  const int rowBottom = tableView->rowViewportPosition(row) + tableView->rowHeight(row);
  dropHint_->move(viewport->mapToGlobal(QPoint(0, rowBottom)));
  dropHint_->show();
}

void DataCollectionListViewController::closeDropHint() {
  if (dropHint_ != nullptr) dropHint_->close();
}

QLabel* DataCollectionListViewController::dropHint() const {
  return dropHint_ != nullptr && dropHint_->isVisible() ? dropHint_.data() : nullptr;
}

// ---- The drop

void DataCollectionListViewController::showListAlert(const std::string& message, const std::string& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(message));
  alert->setInformativeText(QString::fromStdString(informative));
  alert->beginSheetModalForWindow(view_ != nullptr ? view_->window() : nullptr, {});
}

ManagedObject* DataCollectionListViewController::readDraggedObject(const DragInfo& info, DraggedKind kind,
                                                                   ManagedObjectContext& context) {
  const QString type = pasteboardType(CollectionListDrops::typeNameOf(kind));
  const QByteArray bytes = info.mimeData != nullptr ? info.mimeData->data(type) : QByteArray();
  // A reference is one archived URI: anything larger is not ours.
  if (bytes.isEmpty() || bytes.size() > CollectionListDrops::largestReferenceBytes) {
    showListAlert(CollectionListDrops::dataNotDeliveredAlert(kind), {});
    return nullptr;
  }
  const Data data(bytes.begin(), bytes.end());
  const std::optional<ManagedObjectID> id = StoredObjectPasteboard::objectIDForArchivedReference(data, context);
  if (!id) return nullptr;  // damaged, or no object of this store: refused without a word
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  ManagedObject* found = object ? *object : nullptr;
  if (found == nullptr || found->isDeleted() || !isOfKind(*found, kind)) {
    showListAlert(CollectionListDrops::objectNotFoundAlert(kind), {});
    return nullptr;
  }
  return found;
}

void DataCollectionListViewController::askRetentionTimes(std::function<void(bool keepRetentionTimesStatic)> link) {
  auto* question = new Alert();
  question->setAlertStyle(Alert::Style::informational);
  question->setMessageText(localText(CollectionListDrops::retentionQuestionMessage));
  question->setInformativeText(localText(CollectionListDrops::retentionQuestionInformative));
  for (std::string_view button : CollectionListDrops::retentionQuestionButtons)
    question->addButtonWithTitle(localText(button));
  question->beginSheetModalForWindow(view_ != nullptr ? view_->window() : nullptr,
                                     [link = std::move(link)](int response) {
                                       const std::optional<bool> keepStatic =
                                           CollectionListDrops::keepRetentionTimesStatic(response);
                                       if (keepStatic) link(*keepStatic);
                                     });
}

bool DataCollectionListViewController::acceptDrop(const QObject* table, const DragInfo& info, long long row,
                                                  bool aboveRow) {
  closeDropHint();
  if (aboveRow) return false;
  const std::optional<DropTarget> target = dropTargetOf(table, row);
  if (!target || target->object->managedObjectContext() == nullptr) return false;
  ManagedObjectContext& context = *target->object->managedObjectContext();
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(target->object))
    return dropOntoChromatogram(*chromatogram, info, context);
  return false;
}

bool DataCollectionListViewController::dropOntoChromatogram(Chromatogram& chromatogram, const DragInfo& info,
                                                            ManagedObjectContext& context) {
  const Target targetKind = targetKindOf(&chromatogram);
  const std::optional<DraggedKind> kind = CollectionListDrops::decidingKind(targetKind, offeredKinds(info.mimeData));
  if (!kind) return false;
  const DropCase action = CollectionListDrops::dropCase(targetKind, *kind);
  if (!dropIsHandled(action)) return false;
  ManagedObject* dragged = readDraggedObject(info, *kind, context);
  if (dragged == nullptr) return false;
  const bool option = CollectionListDrops::isOptionDrag(info.sourceOperationMask);
  const ManagedObjectHandle target(&chromatogram);
  const ManagedObjectHandle object(dragged);

  switch (action) {
    case DropCase::markersInChromatogram:
      ignoreResult(static_cast<MolecularMarkerGroup*>(dragged)->characterizeMarkersInChromatograms(
                       {&chromatogram}, CollectionListDrops::deletingFlag(action, option, false)),
                   "the marker group tells the user itself");
      return true;
    case DropCase::searchResultOntoChromatogram: {
      auto* result = static_cast<DatabaseSearchResult*>(dragged);
      if (!CollectionListDrops::rawFileNamesMatch(result->rawFileName(), chromatogram.rawFileName())) {
        showListAlert(CollectionListDrops::rawFileNameMismatchMessage(result->databaseSearchResultName(),
                                                                      chromatogram.chromatogramName().value_or("")),
                      std::string(CollectionListDrops::rawFileNameMismatchInformative));
        return false;
      }
      const bool deleting = CollectionListDrops::deletingFlag(action, option, result->chromatogram() == &chromatogram);
      askRetentionTimes([target, object, deleting](bool keepStatic) {
        auto* run = static_cast<Chromatogram*>(target.get());
        auto* linked = static_cast<DatabaseSearchResult*>(object.get());
        if (run == nullptr || linked == nullptr) return;
        reportLinkToChromatogram(linked->linkToChromatogram(run, deleting, keepStatic));
      });
      return true;
    }
    case DropCase::ionGroupOntoChromatogram: {
      auto* ions = static_cast<IonGroup*>(dragged);
      const bool deleting = CollectionListDrops::deletingFlag(action, option, ions->chromatogram() == &chromatogram);
      reportLinkToChromatogram(ions->linkToChromatogram(&chromatogram, deleting));
      return true;
    }
    case DropCase::searchGroupOntoChromatogram: {
      const bool deleting = CollectionListDrops::deletingFlag(action, option, false);
      askRetentionTimes([target, object, deleting](bool keepStatic) {
        auto* run = static_cast<Chromatogram*>(target.get());
        auto* join = static_cast<DatabaseSearchJoin*>(object.get());
        if (run == nullptr || join == nullptr) return;
        reportLinkToChromatogram(join->linkToChromatogram(run, deleting, keepStatic));
      });
      return true;
    }
    case DropCase::proteinGroupOntoChromatogram: {
      auto* proteins = static_cast<ProteinGroup*>(dragged);
      const bool deleting =
          CollectionListDrops::deletingFlag(action, option, proteins->chromatogram() == &chromatogram);
      askRetentionTimes([target, object, deleting](bool keepStatic) {
        auto* run = static_cast<Chromatogram*>(target.get());
        auto* group = static_cast<ProteinGroup*>(object.get());
        if (run == nullptr || group == nullptr) return;
        reportLinkToChromatogram(group->linkToChromatogram(run, deleting, keepStatic));
      });
      return true;
    }
    default: return false;
  }
}

}  // namespace tessivane
