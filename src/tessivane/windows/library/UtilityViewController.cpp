// UtilityViewController - the assistant and the properties of the object in focus.
#include "tessivane/windows/library/UtilityViewController.h"

#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/ContentWindows.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/ViewBox.h"
#include "tessivane/windows/library/WindowContent.h"

namespace tessivane {

// Only the reference is kept, so windows must outlive this controller.
UtilityViewController::UtilityViewController(const ContentWindows& windows) : windows_(windows) {}

// view_ is a QPointer: if a parent widget has already deleted the pane, it is null and the delete
// does nothing.
UtilityViewController::~UtilityViewController() {
  // The two views go with the pane's view, before their controllers.
  delete view_.data();
}

AssistantViewController& UtilityViewController::assistantViewController() {
  if (assistant_ == nullptr) assistant_ = std::make_unique<AssistantViewController>();
  return *assistant_;
}

DataPropertiesViewController& UtilityViewController::propertiesViewController() {
  if (properties_ == nullptr) properties_ = std::make_unique<DataPropertiesViewController>();
  return *properties_;
}

QWidget* UtilityViewController::view() {
  // The QPointer turns null when the pane is destroyed elsewhere, so this test sees only a living
  // pane.
  if (view_ != nullptr) return view_;
  view_ = new QWidget();
  view_->setObjectName(QStringLiteral("UtilityView"));
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Both halves ignore their own wishes, so that the equal stretches give them equal heights.
  for (QWidget* half : {static_cast<QWidget*>(assistantViewController().view()),
                        static_cast<QWidget*>(propertiesViewController().view())}) {
    // Ignored makes the layout disregard the half's height hint; with a stretch of 1 each, a pane
    // 600 high gives 300 to either half.
    half->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    layout->addWidget(half, 1);
  }
  return view_;
}

// The temporary shared pointer from lock() ends with this statement, so the result lives only as
// long as the manager's other owners keep it. Use it at once and don't store it.
DisplayPane_DisplayManager* UtilityViewController::representedObject() const {
  return represented_.lock().get();
}

// A null stored object fails both casts and comes back as null.
ManagedObject* UtilityViewController::describedObjectOf(const RepresentedObject& object) {
  ManagedObject* stored = object.storedObject.get();
  if (auto* spectrumView = dynamic_cast<SpectrumView*>(stored)) return spectrumView->spectrum();
  if (auto* map = dynamic_cast<ChromatogramMap*>(stored)) return map->chromatogram();
  return stored;
}

void UtilityViewController::setRepresentedObject(DisplayPane_DisplayManager* manager) {
  // A null representedObject() can mean that no manager was set or that the last one has been
  // destroyed. representsManager_ tells them apart: after a destroyed manager, a null argument
  // still goes on and replaces what the pane showed for it.
  if (manager == representedObject() && (manager != nullptr || !representsManager_)) return;
  ManagedObject* described = nullptr;
  if (manager != nullptr) {
    assistantViewController().setRepresentedObject(manager->view());
    described = describedObjectOf(manager->representedObject());
  } else {
    // Either window may be absent; its half of the pane is then given null instead of keeping the
    // previous object.
    WindowContent* library = windows_.libraryWindowContent();
    assistantViewController().setRepresentedObject(library != nullptr ? library->dataViewBox() : nullptr);
    WindowContent* main = windows_.mainWindowContent();
    described = main != nullptr ? main->contentRepresentedObject() : nullptr;
  }
  propertiesViewController().setRepresentedObject(described);
  // Held weakly, so that the utility pane doesn't keep a manager alive after its owners let it go.
  represented_ = manager != nullptr ? manager->weak_from_this() : std::weak_ptr<DisplayPane_DisplayManager>();
  representsManager_ = manager != nullptr;
}

}  // namespace tessivane
