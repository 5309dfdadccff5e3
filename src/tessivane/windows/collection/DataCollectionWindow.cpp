/*
 * Passes the window's questions and actions straight to the content controller, which it refers to
 * but does not own, and reports an accepted close through the handler.
 */
#include "tessivane/windows/collection/DataCollectionWindow.h"

#include <utility>

#include <QtGui/QCloseEvent>

#include "stored/DataCollection.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"

namespace tessivane {

DataCollectionWindow::DataCollectionWindow(DataCollectionViewController& content, Qt::WindowFlags flags)
    : QMainWindow(nullptr, flags), content_(content) {}

ViewBox* DataCollectionWindow::dataViewBox() const { return content_.dataViewBox(); }

UtilityViewController* DataCollectionWindow::utilityViewController() const { return &content_.utilityViewController(); }

ManagedObject* DataCollectionWindow::contentRepresentedObject() const { return content_.displayedDataCollection(); }

bool DataCollectionWindow::respondsToAction(std::string_view selector) const { return content_.respondsToAction(selector); }

bool DataCollectionWindow::validateAction(std::string_view selector) const { return content_.validateAction(selector); }

void DataCollectionWindow::performAction(std::string_view selector, QObject* sender) { content_.performAction(selector, sender); }

void DataCollectionWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // A refused close leaves the handler in place for the next attempt.
  if (!event->isAccepted()) return;
  // The member is emptied before the call, so a second close finds no handler, and the local copy
  // stays alive even if the handler's work resets the member.
  if (std::function<void()> handler = std::exchange(closeHandler_, nullptr)) handler();
}

}  // namespace tessivane
