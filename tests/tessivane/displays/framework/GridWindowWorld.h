// GridWindowWorld - a world of World whose panes are shown in a grid window over the pane
// arrangement of a data collection, with the window services the panes use.
//
// A world builds its store in SetUp, then calls showGridWindow: the collection (made there unless
// the world made one) is saved with the store and the window shown. TearDown closes the window,
// forgets the world's panes (forgetPanes) and the arrangement, lets the event loop finish with
// them, then tears World down.
#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "stored/DataCollection.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "support/panes/PaneGridTestWindow.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

template <class World>
class GridWindowWorld : public World {
protected:
  void showGridWindow(int width, int height) {
    if (collection == nullptr) collection = this->context().template insertNewObject<DataCollection>("DataCollection").value_or(nullptr);
    ASSERT_NE(collection, nullptr);
    ASSERT_TRUE(this->context().save().has_value());
    this->paneEnvironment.windowServices = &services_;
    arrangement = std::make_shared<PaneArrangement>(collection, this->paneEnvironment);
    window = std::make_unique<PaneGridTestWindow>(arrangement);
    window->resize(width, height);
    window->show();
    grid = window->grid();
  }

  void TearDown() override {
    closeGridWindow();
    World::TearDown();
  }
  void closeGridWindow() {
    window.reset();
    forgetPanes();
    arrangement.reset();
    QApplication::processEvents();
  }
  // The managers the world keeps let go, after the window and before the arrangement.
  virtual void forgetPanes() {}

  // The pane at the first link of kind of manager other than manager's own.
  static DisplayPane* linkedPane(const DisplayPane_DisplayManager& manager, LinkKind kind) {
    const auto found = manager.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == manager.viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    return link.sourceOfLinkManager() == &manager ? link.targetOfLink() : link.sourceOfLink();
  }

  DataCollection* collection = nullptr;
  std::shared_ptr<PaneArrangement> arrangement;
  std::unique_ptr<PaneGridTestWindow> window;
  DataCollectionGraphicsViewController* grid = nullptr;

private:
  PaneGridTestWindowServices services_;
};

}  // namespace tessivane::testing
