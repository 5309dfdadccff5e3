#include "tessivane/windows/collection/DataCollectionListViewController.h"

#include <QtWidgets/QListWidget>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"

namespace tessivane {

DataCollectionListViewController::~DataCollectionListViewController() { delete view_.data(); }

void DataCollectionListViewController::setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement) {
  arrangement_ = std::move(arrangement);
  if (view_ != nullptr) reloadData();
}

QWidget* DataCollectionListViewController::presentedView() {
  if (view_ == nullptr) {
    view_ = new QListWidget;
    view_->setProperty("tag", 1);
    reloadData();
  }
  return view_;
}

void DataCollectionListViewController::reloadData() {
  if (view_ == nullptr) return;
  view_->clear();
  if (arrangement_ == nullptr) return;
  for (const PaneArrangement::Manager& manager : arrangement_->allViewControllers())
    view_->addItem(QString::fromStdString(manager->kindOfObject() + "\t" + manager->objectName()));
}

}  // namespace tessivane
