/*
 * Connects a text pane to the info text of one stored object. The represented object is the shared
 * state: the text, the title and the saved URI are derived from it on request, and the name
 * observation is renewed when it changes. Text goes to the pane when the view is made or the
 * object is replaced, and comes back through writeBackEditedText, which runs when editing ends and
 * before the main context saves. Saved state and drags carry the object's URI, never the text.
 */
#include "tessivane/displays/graph/Text_DisplayManager.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/Text_Display.h"

namespace tessivane {
namespace {

// An object of another type and one whose info was never set both give nullopt, which infoText
// turns into an empty text rather than an error.
std::optional<ArchivedBytes> storedInfoOf(const ManagedObject& object) {
  if (const auto* collection = dynamic_cast<const DataCollection*>(&object)) return collection->info();
  if (const auto* chromatogram = dynamic_cast<const Chromatogram*>(&object)) return chromatogram->info();
  return std::nullopt;
}

}  // namespace

// Calls the base setter by name because no view or saved state exists yet to refresh; the name
// observation, which the base call does not set up, has to be started separately.
Text_DisplayManager::Text_DisplayManager(ManagedObject* shown) : DisplayPane_DisplayManager(std::string(textViewNib)) {
  DisplayPane_DisplayManager::setRepresentedObject(RepresentedObject{.storedObject = shown});
  followNameOfShownObject();
}

// The observation is tied to the main context. Without one nothing is registered, and edits then
// reach the object only when editing ends.
void Text_DisplayManager::awakeInEnvironment() {
  if (ManagedObjectContext* context = environment().mainContext) {
    willSaveObservation_ = NotificationCenter::defaultCenter().addObserver(
        std::string(ManagedObjectContext::willSaveNotification), context, [this](const Notification&) { writeBackEditedText(); });
  }
}

// Both callbacks capture this, so they are cancelled before anything of the manager is torn down.
Text_DisplayManager::~Text_DisplayManager() {
  willSaveObservation_.cancel();
  nameObservation_.cancel();
}

DisplayPane* Text_DisplayManager::makeView() {
  auto* pane = new Text_Display();
  setView(pane);
  pane->showInfoText(infoText());
  pane->displayTitleOfContent();
  // Filling a new pane is not a change by the user, so the flag is cleared after the text and
  // title are set.
  setHasChanges(false);
  return pane;
}

// The cast is unchecked and rests on makeView creating a Text_Display; a different pane class
// there would break this and the other casts of the view.
Text_Display* Text_DisplayManager::textDisplay() { return static_cast<Text_Display*>(view()); }

// A dynamic_cast of null gives null, so a missing object and one of another type both end as
// nullptr.
ManagedObject* Text_DisplayManager::shownObject() const {
  ManagedObject* object = representedObject().storedObject.get();
  if (dynamic_cast<DataCollection*>(object) != nullptr || dynamic_cast<Chromatogram*>(object) != nullptr) return object;
  return nullptr;
}

void Text_DisplayManager::setRepresentedObject(RepresentedObject object) {
  DisplayPane_DisplayManager::setRepresentedObject(std::move(object));
  followNameOfShownObject();
  // Uses the view only if it is already loaded. A pane made later reads the new object's text in
  // makeView, so nothing is lost by skipping it here.
  if (auto* pane = static_cast<Text_Display*>(viewIfLoaded())) {
    pane->showInfoText(infoText());
    pane->displayTitleOfContent();
  }
  invalidateState();
}

// A renamed collection or chromatogram renames the title line.
void Text_DisplayManager::followNameOfShownObject() {
  // Cancelled before the early return, so that after switching to no object the former one can no
  // longer retitle the pane.
  nameObservation_.cancel();
  ManagedObject* object = shownObject();
  if (object == nullptr) return;
  const std::string_view key =
      dynamic_cast<DataCollection*>(object) != nullptr ? DataCollection::Keys::name : Chromatogram::Keys::chromatogramName;
  nameObservation_ = object->observe(std::string(key), [this](const Change&) { updateViewsTitleOfContent(); });
}

// ---- The text

Expected<AttributedText> Text_DisplayManager::infoText() const {
  const ManagedObject* object = shownObject();
  if (object == nullptr) return AttributedText();
  const std::optional<ArchivedBytes> stored = storedInfoOf(*object);
  // Empty bytes count as no text and never reach the decoder, so an object without info causes no
  // warning.
  if (!stored || stored->bytes.empty()) return AttributedText();
  Expected<AttributedText> text = infoTextFromArchive(*stored);
  if (!text)
    logWarning(displaysLogCategory, "The info text of \"" + object->objectID().uriRepresentation() +
                                        "\" cannot be read (" + text.error().message() + "); it is shown empty and kept until edited.");
  // The error is passed on after logging, and the stored bytes stay untouched because
  // writeBackEditedText acts only on an edited document.
  return text;
}

void Text_DisplayManager::setInfoText(const AttributedText& text) {
  ManagedObject* object = shownObject();
  if (auto* collection = dynamic_cast<DataCollection*>(object)) collection->setInfo(archivedInfoText(text));
  else if (auto* chromatogram = dynamic_cast<Chromatogram*>(object)) chromatogram->setInfo(archivedInfoText(text));
}

void Text_DisplayManager::writeBackEditedText() {
  auto* pane = static_cast<Text_Display*>(viewIfLoaded());
  // An unedited document is never stored. This keeps undecodable bytes from being replaced by the
  // empty text shown in their place.
  if (pane == nullptr || !pane->isEdited() || shownObject() == nullptr) return;
  setInfoText(pane->editedText());
  // Clears the edited state once the text is stored, so a save right after the end of editing does
  // not archive the same text again.
  pane->markWrittenBack();
}

void Text_DisplayManager::textViewDidChangeSelection() {
  PaneGridHost* host = parentViewController();
  DisplayPane* pane = viewIfLoaded();
  // Selection changes come often; the host is called only when another pane is active.
  if (host != nullptr && pane != nullptr && host->activeView() != pane) host->setActiveView(pane);
}

void Text_DisplayManager::textDidEndEditing() {
  writeBackEditedText();
  invalidateState();
}

// ---- Title, archive, pasteboard

std::string Text_DisplayManager::titleOfContent() const {
  // A missing name and an empty one are treated alike: an unnamed collection reads as the marker,
  // a space and "Data Collection Info". With no object the title is wholly empty, without the
  // marker.
  const std::string marker = std::string(titleMarker) + " ";
  ManagedObject* object = representedObject().storedObject.get();
  if (const auto* collection = dynamic_cast<const DataCollection*>(object)) {
    const std::string name = collection->name().value_or("");
    return marker + (name.empty() ? "Data Collection Info" : name);
  }
  if (const auto* chromatogram = dynamic_cast<const Chromatogram*>(object)) {
    const std::string name = chromatogram->chromatogramName().value_or("");
    return marker + (name.empty() ? std::string(Chromatogram::infoHeading) : name);
  }
  return {};
}

void Text_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  // The key is left out when nothing is shown, and decodeState takes its absence as an empty pane,
  // not as a failure.
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved object is named as it will be found later.
  if (const ManagedObject* object = shownObject()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*object)});
}

// Tells two failures apart. Base state or a URL that cannot be read returns an error, while a
// readable URI that leads to no suitable object is logged and flagged, and decoding still succeeds
// with an empty pane.
Expected<void> Text_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  ManagedObject* shown = nullptr;
  if (unarchiver.containsValueForKey(representedObjectURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(representedObjectURIKey);
    if (!uri) return unexpected(uri.error());
    shown = environment().objectOfURI(uri->absoluteString);
    if (dynamic_cast<DataCollection*>(shown) == nullptr && dynamic_cast<Chromatogram*>(shown) == nullptr) {
      logWarning(displaysLogCategory, "A text pane names \"" + uri->absoluteString + "\", which is not a data collection or "
                                          "chromatogram of this store; it was not restored.");
      setCouldNotBeRestored(true);
      shown = nullptr;
    }
  }
  // The base setter is used so that restoring does not mark the saved state stale, as this class's
  // own setter would.
  DisplayPane_DisplayManager::setRepresentedObject(RepresentedObject{.storedObject = shown});
  followNameOfShownObject();
  setHasChanges(false);
  return {};
}

// Writes the same key as encodeState but none of the base class's state.
Data Text_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const ManagedObject* object = shownObject()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*object)});
  return archiver.encodedData();
}

}  // namespace tessivane
