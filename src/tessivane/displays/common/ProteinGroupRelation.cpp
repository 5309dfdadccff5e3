#include "tessivane/displays/common/ProteinGroupRelation.h"

#include <functional>
#include <string_view>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include "stored/ProteinGroup.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

void relateDroppedProteinGroup(ProteinGroup& group, StoredObject* search, bool resetFirst, QWidget* sourcePane) {
  std::function<void()> answered;
  if (resetFirst) {
    ManagedObjectHandle relating(&group);
    answered = [relating] {
      if (auto* held = relating.as<ProteinGroup>()) held->resetChargeStateAndRetentionTime();
    };
  }
  QPointer<QWidget> source(sourcePane);
  group.relateSequencesToDatabaseSearchWithCompletionHandler(
      search,
      [source] {
        auto* pane = dynamic_cast<DisplayPane*>(source.data());
        auto* table = pane != nullptr ? pane->findChild<RestorableTableView*>(QStringLiteral("peptideTable")) : nullptr;
        auto* model = table != nullptr ? dynamic_cast<ArrayControllerModel*>(table->model()) : nullptr;
        if (model == nullptr) return;
        for (std::string_view column : {"chargeState", "retentionTime"})
          if (const int index = model->columnIndex(column); index >= 0) model->reloadColumn(index);
      },
      std::move(answered));
}

}  // namespace tessivane
