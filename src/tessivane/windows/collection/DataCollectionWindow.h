// DataCollectionWindow - the top-level window of a collection: a main window whose content is its
// controller's DataCollectionViewController. It offers the content's view box and utility pane to
// the parts of the window, answers the actions of its content, hands the others to its controller,
// and tells the
// controller when it closes. Main thread.
#pragma once

#include <functional>

#include <QtWidgets/QMainWindow>

#include "tessivane/ui/Responder.h"
#include "tessivane/windows/library/WindowContent.h"

namespace tessivane {

class DataCollectionViewController;

class DataCollectionWindow final : public QMainWindow, public WindowContent, public Responder {
public:
  DataCollectionWindow(DataCollectionViewController& content, Qt::WindowFlags flags);

  // Called once when the window closes (a second close tells nothing).
  void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

  ViewBox* dataViewBox() const override;
  UtilityViewController* utilityViewController() const override;
  ManagedObject* contentRepresentedObject() const override;

  DataCollectionViewController& windowContentViewController() const { return content_; }

  // The window answers and validates what its content answers (opening and closing the side
  // panes, the create actions of a shown grid); its controller comes after it in the chain.
  void setNextResponder(Responder* responder) { next_ = responder; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;
  Responder* nextResponder() const override { return next_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  DataCollectionViewController& content_;
  std::function<void()> closeHandler_;
  Responder* next_ = nullptr;
};

}  // namespace tessivane
