// DataCollectionListViewController - the list style of a collection window. For now a plain list of
// the objects the shown arrangement's panes display, by kind and name, refreshed when the view box
// presents it; the library objects, Add View and deletion come with the full list. Main thread.
#pragma once

#include <memory>
#include <string>

#include <QtCore/QPointer>
#include <QtWidgets/QListWidget>

#include "tessivane/windows/library/PresentedViewController.h"

namespace tessivane {

class PaneArrangement;

class DataCollectionListViewController final : public PresentedViewController {
public:
  static constexpr std::string_view listNibName = "DataCollectionListView";

  DataCollectionListViewController() = default;
  ~DataCollectionListViewController() override;
  DataCollectionListViewController(const DataCollectionListViewController&) = delete;
  DataCollectionListViewController& operator=(const DataCollectionListViewController&) = delete;

  void setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement);
  const std::shared_ptr<PaneArrangement>& representedObject() const { return arrangement_; }

  QWidget* presentedView() override;
  std::string nibName() const override { return std::string(listNibName); }
  bool isViewLoaded() const { return view_ != nullptr; }
  // Lists the objects of the arrangement's panes anew.
  void reloadData();

private:
  std::shared_ptr<PaneArrangement> arrangement_;
  QPointer<QListWidget> view_;
};

}  // namespace tessivane
