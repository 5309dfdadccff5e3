/*
 * Puts the settings view into a dialog with OK and Cancel and runs it as a sheet through the
 * window's queue. Both buttons lead to endWith(), which ends a sheet with a return code and merely
 * closes a dialog that was not begun as one. The conversion itself is left to the completion's
 * owner.
 */
#include "tessivane/windows/panels/SequenceToMarkerWindowController.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <utility>

#include "tessivane/ui/SheetQueue.h"

namespace tessivane {

SequenceToMarkerWindowController::SequenceToMarkerWindowController()
    : connections_(std::make_unique<QObject>()), window_(new QDialog) {
  QDialog& sheet = *window_;
  sheet.setObjectName(QString::fromLatin1(nibName.data(), qsizetype(nibName.size())));
  sheet.setWindowTitle("Convert Sequences into Markers");
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(new QLabel("Convert the identified sequences into a molecular marker group?", &sheet));
  // Adding the view to the layout makes it a child of the dialog, which deletes it from then on.
  layout->addWidget(viewController_.view());
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("Cancel", &sheet);
  auto* ok = new QPushButton("OK", &sheet);
  cancel->setObjectName("cancelWindow");
  ok->setObjectName("okWindow");
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, connections_.get(), [this] { okWindow(); });
  QObject::connect(cancel, &QPushButton::clicked, connections_.get(), [this] { cancelWindow(); });
}

SequenceToMarkerWindowController::~SequenceToMarkerWindowController() {
  // The button handlers capture this, so they are cut before the dialog, which may live on for a
  // while, is ended.
  connections_.reset();
  if (window_ == nullptr) return;
  // A sheet shown ends as Cancel would; one still waiting leaves its queue.
  if (isSheet_ && window_->isVisible())
    window_->done(cancelReturnCode);
  else
    delete window_.data();
}

QDialog* SequenceToMarkerWindowController::window() const { return window_.data(); }

void SequenceToMarkerWindowController::beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion) {
  // A second call is ignored and its completion dropped uncalled.
  if (window_ == nullptr || isSheet_) return;
  // Set before queueing, so that endWith() already uses done() if the sheet is shown at once.
  isSheet_ = true;
  SheetQueue::forWindow(window).enqueue(window_, std::move(completion));
}

void SequenceToMarkerWindowController::okWindow() { endWith(okReturnCode); }

void SequenceToMarkerWindowController::cancelWindow() { endWith(cancelReturnCode); }

void SequenceToMarkerWindowController::endWith(int returnCode) {
  if (window_ == nullptr) return;
  // Outside a sheet returnCode goes unused.
  if (isSheet_)
    window_->done(returnCode);
  else
    window_->close();
}

}  // namespace tessivane
