// SpectrumGraphArchive - the spectrum curve's saved state, its copies, its mutation into another
// manager of its kind, and its deletion with undo.
#include "foundations/AttributesCopyDelete.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane {
namespace {

// The number under key, or fallback when the archive has none.
Expected<double> decodeNumberOr(KeyedUnarchiver& unarchiver, std::string_view key, double fallback) {
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeDouble(key);
}

void logIfFailed(const Expected<void>& done, std::string_view what) {
  if (!done) logError(displaysLogCategory, std::string(what) + ": " + done.error().message());
}

}  // namespace

// ---- Saved state

void SpectrumGraph_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  if (const SpectrumView* view = spectrumView()) {
    archiver.encodeUrl(spectrumViewURIKey, Url{uriOfObject(*view)});
    if (const SpectrumSingle* shown = view->spectrum()) archiver.encodeUrl(spectrumURIKey, Url{uriOfObject(*shown)});
  }
  archiver.encodeDouble(xShiftKey, xShift_);
  archiver.encodeDouble(yShiftKey, yShift_);
  archiver.encodeObject(lineColorKey, lineColor_);
  archiver.encodeDouble(alphaKey, alpha_);
  archiver.encodeDouble(dynamicScaleValueKey, dynamicScaleValue_);
  DisplayPane_DisplayManager::encodeState(archiver);
  archiver.encodeValue(displayedDataBoundsKey, archiveValueOfRect(displayedDataBounds_));
  ArchiveValue::Array magnifiers;
  for (const Rect& magnifier : magnifiers_) magnifiers.push_back(archiveValueOfRect(magnifier));
  archiver.encodeValue(magnifiersKey, ArchiveValue(std::move(magnifiers)));
}

Expected<void> SpectrumGraph_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  SpectrumView* view = nullptr;
  if (unarchiver.containsValueForKey(spectrumViewURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(spectrumViewURIKey);
    if (!uri) return unexpected(uri.error());
    view = dynamic_cast<SpectrumView*>(environment().objectOfURI(uri->absoluteString));
  }
  if (view != nullptr && view->spectrum() == nullptr && unarchiver.containsValueForKey(spectrumURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(spectrumURIKey);
    if (!uri) return unexpected(uri.error());
    if (auto* shown = dynamic_cast<SpectrumSingle*>(environment().objectOfURI(uri->absoluteString)))
      view->setSpectrum(shown);
  }
  if (view == nullptr && unarchiver.containsValueForKey(spectrumViewURIKey))
    logWarning(displaysLogCategory, "A spectrum display was restored without its spectrum view, which no longer exists.");
  setRepresentedObject(RepresentedObject{.storedObject = view});
  Expected<double> xShift = decodeNumberOr(unarchiver, xShiftKey, 0.0);
  Expected<double> yShift = decodeNumberOr(unarchiver, yShiftKey, 0.0);
  Expected<double> alpha = decodeNumberOr(unarchiver, alphaKey, 1.0);
  Expected<double> scale = decodeNumberOr(unarchiver, dynamicScaleValueKey, 0.0);
  for (const Expected<double>* number : {&xShift, &yShift, &alpha, &scale})
    if (!*number) return unexpected(number->error());
  if (unarchiver.containsValueForKey(lineColorKey)) {
    Expected<std::shared_ptr<Color>> color = unarchiver.decodeObject<Color>(lineColorKey, AllowedTypes{Color::typeName});
    if (!color) return unexpected(color.error());
    lineColor_ = **color;
  }
  Expected<Rect> bounds = decodeRect(unarchiver, displayedDataBoundsKey);
  if (!bounds) return unexpected(bounds.error());
  Expected<std::vector<Rect>> magnifiers = decodeRects(unarchiver, magnifiersKey);
  if (!magnifiers) return unexpected(magnifiers.error());
  xShift_ = *xShift;
  yShift_ = *yShift;
  alpha_ = *alpha;
  dynamicScaleValue_ = *scale;
  displayedDataBounds_ = *bounds;
  magnifiers_ = std::move(*magnifiers);
  pointsOfDrawnSpectrum_.clear();
  drawObjects_.clear();
  setHasChanges(false);
  return {};
}

// ---- Copies and mutation

void SpectrumGraph_DisplayManager::copyCurveStateInto(SpectrumGraph_DisplayManager& copy) const {
  if (SpectrumView* view = spectrumView()) {
    ManagedObjectContext* context = view->managedObjectContext();
    Expected<SpectrumView*> copiedView = context->insertNewObject<SpectrumView>(entityNameOfView);
    if (copiedView) {
      (*copiedView)->setSpectrum(view->spectrum());
      copy.setRepresentedObject(RepresentedObject{.storedObject = *copiedView});
    } else {
      logError(displaysLogCategory, "The copy of a spectrum display has no view of its own: " + copiedView.error().message());
    }
  }
  copy.displayedDataBounds_ = displayedDataBounds_;
  copy.dynamicScaleValue_ = dynamicScaleValue_;
  copy.pointsOfDrawnSpectrum_ = pointsOfDrawnSpectrum_;
  copy.magnifiers_ = magnifiers_;
  copy.drawObjects_.clear();
  for (const std::shared_ptr<Drawable>& element : drawObjects_) copy.drawObjects_.push_back(element->copyDrawable());
  copy.xShift_ = 0.0;
  copy.yShift_ = 0.0;
  copy.lineColor_ = Color::named(NamedColor::textColor);
  copy.alpha_ = 1.0;
}

std::shared_ptr<SpectrumGraph_DisplayManager> SpectrumGraph_DisplayManager::copySpectrumGraph() const {
  auto copied = std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(copy());
  if (copied != nullptr) copyCurveStateInto(*copied);
  return copied;
}

bool SpectrumGraph_DisplayManager::isOfClassOrSubclassOf(const DisplayPane_DisplayManager& other) const {
  return dynamic_cast<const SpectrumGraph_DisplayManager*>(&other) != nullptr;
}

void SpectrumGraph_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* graph = dynamic_cast<SpectrumGraph_DisplayManager*>(&other);
  if (graph == nullptr || !graph->isOfClassOrSubclassOf(*this)) return;
  setDisplayedDataBounds(graph->displayedDataBounds());
  redrawSpectrum();
  magnifiers_ = graph->magnifiers_;
}

// ---- Deletion with undo

void SpectrumGraph_DisplayManager::deleteWithUndo(UndoManager* undo) {
  SpectrumView* view = spectrumView();
  SpectrumSingle* shown = spectrum();
  ManagedObjectContext* context = view != nullptr ? view->managedObjectContext() : nullptr;
  SpectrumRestoration restoration;
  if (shown != nullptr && !shown->isPermanent() && shown->numberOfViews() == 1) {
    if (undo != nullptr) {
      if (Expected<ObjectDictionary> dictionary = objectAsDictionary(*shown)) restoration.spectrumDictionary = std::move(*dictionary);
      restoration.spectrumData = shown->dataArray();
    }
    logIfFailed(shown->managedObjectContext()->deleteObject(shown), "The spectrum shown only by a deleted display stays");
  } else if (undo != nullptr && shown != nullptr) {
    restoration.spectrumID = shown->objectID();
  }
  if (view != nullptr) logIfFailed(context->deleteObject(view), "The view of a deleted spectrum display stays");
  DisplayPane_DisplayManager::deleteWithUndo(undo);
  if (context != nullptr) logIfFailed(context->processPendingChanges(), "Deleting a spectrum display");
  if (undo == nullptr) return;
  std::weak_ptr<DisplayPane_DisplayManager> weak = weak_from_this();
  undo->registerUndo(this, [weak, restoration] {
    if (auto manager = std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(weak.lock())) manager->restoreAfterDeletion(restoration);
  });
}

SpectrumSingle* SpectrumGraph_DisplayManager::restoredSpectrum(const SpectrumRestoration& restoration,
                                                               ManagedObjectContext& context) {
  if (restoration.spectrumID) {
    Expected<ManagedObject*> object = context.existingObjectWithID(*restoration.spectrumID);
    auto* existing = object ? dynamic_cast<SpectrumSingle*>(*object) : nullptr;
    if (existing != nullptr && !existing->isDeleted()) return existing;
  }
  if (!restoration.spectrumDictionary) return nullptr;
  Expected<SpectrumSingle*> made = context.insertNewObject<SpectrumSingle>(restoration.spectrumDictionary->entityName);
  if (!made) return nullptr;
  SpectrumSingle* restored = *made;
  logIfFailed(restoreObjectFromDictionary(*restored, *restoration.spectrumDictionary), "The restored spectrum lacks attributes");
  // The import takes a free name beside the old file, which may still be the deleted spectrum's.
  const std::optional<std::string> path = restored->dataFileRelativePath();
  if (path && !restoration.spectrumData.empty()) {
    Expected<bool> written = restored->importDataPointsDataToRelativeFilePath(restoration.spectrumData, *path);
    if (!written) logError(displaysLogCategory, "The restored spectrum has no points: " + written.error().message());
  }
  return restored;
}

void SpectrumGraph_DisplayManager::restoreAfterDeletion(const SpectrumRestoration& restoration) {
  ManagedObjectContext* context = environment().mainContext;
  if (context == nullptr) return;
  SpectrumSingle* restored = restoredSpectrum(restoration, *context);
  Expected<SpectrumView*> view = context->insertNewObject<SpectrumView>(entityNameOfView);
  if (!view) return;
  (*view)->setSpectrum(restored);
  setSpectrumView(*view);
}

}  // namespace tessivane
