// Tests of the display manager base: its archive through the pane-kind registry and the archives it
// refuses, copies, the pasteboard, the display state that a save archives again, the data
// collection it finds by its represented object, and the arrangement's archives of its managers.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>

#include "platform/observe/NotificationCenter.h"
#include "stored/IonGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

using DisplayManagerTest = PaneTestWorld;

QImage redSquare() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(QColor(200, 20, 20));
  return image;
}

TEST_F(DisplayManagerTest, TheArchiveKeepsTheTypedStateThePictureAndTheLinkData) {
  first->setImageRepresentation(redSquare());
  first->setParkedViewLinksData({Data{1, 2, 3}});
  const Data archive = PaneKindRegistry::shared().encode(*first);
  auto decoded = std::dynamic_pointer_cast<NotePane_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  EXPECT_FALSE(decoded->couldNotBeRestored());
  EXPECT_EQ(decoded->note(), "first");
  EXPECT_EQ(decoded->imageRepresentation().convertToFormat(QImage::Format_ARGB32), redSquare());
  EXPECT_EQ(decoded->parkedViewLinksData(), (std::vector<Data>{Data{1, 2, 3}}));
  decoded->restoreLinks(nullptr);
  EXPECT_TRUE(decoded->parkedViewLinksData().empty());

  auto bare = makeManager<DisplayPane_DisplayManager>(paneEnvironment);  // no links, no picture: no such keys
  Expected<KeyedUnarchiver> plain = KeyedUnarchiver::create(PaneKindRegistry::shared().encode(*bare));
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->containsValueForKey(DisplayPane_DisplayManager::viewLinksDataKey));
  EXPECT_FALSE(plain->containsValueForKey(DisplayPane_DisplayManager::imageRepresentationKey));
}

TEST_F(DisplayManagerTest, ArchivesOfUnknownKindsOtherVersionsOrWrongTypesAreNotRestored) {
  auto archived = [](std::string_view tag, std::int64_t version, auto&& more) {
    KeyedArchiver archiver;
    archiver.encodeString(PaneKindRegistry::classKey, tag);
    archiver.encodeInteger(PaneKindRegistry::versionKey, version);
    more(archiver);
    return archiver.encodedData();
  };
  auto nothing = [](KeyedArchiver&) {};
  const std::vector<Data> bad = {
      Data{0xff, 0x00, 0x13},
      archived("NoSuchPane_DisplayManager", 1, nothing),
      archived(NotePane_DisplayManager::className, 2, [](KeyedArchiver& a) { a.encodeString("note", "x"); }),
      archived(NotePane_DisplayManager::className, 1, [](KeyedArchiver& a) { a.encodeInteger("note", 7); }),
      archived(NotePane_DisplayManager::className, 1,
               [](KeyedArchiver& a) {
                 a.encodeString("note", "x");
                 a.encodeString(DisplayPane_DisplayManager::imageRepresentationKey, "not a picture");
               }),
      archived(NotePane_DisplayManager::className, 1,
               [](KeyedArchiver& a) {
                 a.encodeString("note", "x");
                 a.encodeValue(DisplayPane_DisplayManager::viewLinksDataKey, ArchiveValue(ArchiveValue::Array{ArchiveValue("text")}));
               }),
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto decoded = paneEnvironment.decodePane(bad[i]);
    ASSERT_NE(decoded, nullptr) << i;
    EXPECT_TRUE(decoded->couldNotBeRestored()) << i;
  }
}

TEST_F(DisplayManagerTest, ACopyGoesThroughTheArchiveAndStartsWithoutLinks) {
  first->setParkedViewLinksData({Data{9}});
  auto copied = std::dynamic_pointer_cast<NotePane_DisplayManager>(first->copy());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied.get(), first.get());
  EXPECT_EQ(copied->note(), "first");
  EXPECT_EQ(copied->representedObject(), first->representedObject());
  EXPECT_TRUE(copied->parkedViewLinksData().empty());
  EXPECT_EQ(copied->numberOfLinks(), 0u);
  EXPECT_EQ(&copied->viewLinks() == &first->viewLinks(), false);
}

TEST_F(DisplayManagerTest, ThePasteboardGetsTheArchiveOnlyWhenAsked) {
  std::unique_ptr<QMimeData> data = first->pasteboardWriter();
  const QString type = pasteboardType("DisplayPaneLinkage");
  EXPECT_EQ(data->formats(), QStringList{type});
  const QByteArray bytes = data->data(type);
  auto decoded = paneEnvironment.decodePane(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  EXPECT_EQ(decoded->archiveTag(), NotePane_DisplayManager::className);
}

TEST_F(DisplayManagerTest, AStateChangeIsArchivedByTheNextSave) {
  ASSERT_FALSE(collection->hasChanges());
  first->setNote("changed");  // "note" affects stateRelevantKeyChanged
  EXPECT_TRUE(first->hasChanges());
  EXPECT_TRUE(collection->hasChanges());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(first->hasChanges());

  std::optional<Data> visible = collection->visibleViewsData();
  ASSERT_TRUE(visible.has_value());
  std::vector<PaneArrangement::Row> rows = arrangement->store().decodedRows(*visible);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<NotePane_DisplayManager>(rows[0][0])->note(), "changed");

  // A collection with changes of its own is only noted: the display waits for the save.
  collection->setName("renamed");
  second->setNote("second changed");
  EXPECT_TRUE(second->hasChanges());
}

TEST_F(DisplayManagerTest, ACollectionIsRestoredWithItsHiddenDisplaysAndAnUnreadableOneFailsAlone) {
  paneOf(second).hideView();
  arrangement->archiveIntoCollection();
  ASSERT_TRUE(context().save().has_value());

  window.reset();
  arrangement.reset();
  first.reset();
  second.reset();

  PaneArrangement restored(collection, paneEnvironment);
  ASSERT_EQ(restored.visibleViewControllers().size(), 1u);
  ASSERT_EQ(restored.hiddenViewControllers().size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<NotePane_DisplayManager>(restored.hiddenViewControllers()[0])->note(), "second");
  EXPECT_EQ(restored.visibleViewControllers()[0][0]->dataCollection(), collection);

  // One display of an unknown kind among good ones: only that one is marked, and left out.
  KeyedArchiver unknown;
  unknown.encodeString(PaneKindRegistry::classKey, "Gone_DisplayManager");
  const Data unknownArchive = unknown.encodedData();
  EXPECT_TRUE(paneEnvironment.decodePane(unknownArchive)->couldNotBeRestored());
  const Data row = KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{
      ArchiveValue(PaneKindRegistry::shared().encode(*restored.visibleViewControllers()[0][0])), ArchiveValue(unknownArchive)}));
  const Data mixed = KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{ArchiveValue(row)}));
  std::vector<PaneArrangement::Row> mixedRows = restored.store().decodedRows(mixed);
  ASSERT_EQ(mixedRows.size(), 1u);
  ASSERT_EQ(mixedRows[0].size(), 1u);
  EXPECT_FALSE(mixedRows[0][0]->couldNotBeRestored());
  EXPECT_TRUE(restored.store().decodedRows(Data{1, 2, 3}).empty());
}

TEST_F(DisplayManagerTest, TheCollectionComesFromTheRepresentedObjectOrElseFromWhatWasSet) {
  auto manager = makeManager<NotePane_DisplayManager>(paneEnvironment);
  DataCollection* other = context().insertNewObject<DataCollection>("DataCollection").value();
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  ASSERT_TRUE(ions->mutableSetValueForKey("dataCollections")->insert(collection).has_value());
  ASSERT_TRUE(ions->mutableSetValueForKey("dataCollections")->insert(other).has_value());
  manager->setRepresentedObject(RepresentedObject{.storedObject = ions});
  manager->setDataCollection(other);
  EXPECT_EQ(manager->dataCollection(), other);  // two collections: the one set
  ASSERT_TRUE(ions->mutableSetValueForKey("dataCollections")->erase(other).has_value());
  EXPECT_EQ(manager->dataCollection(), collection);  // exactly one

  ProteinGroup* proteins = context().insertNewObject<ProteinGroup>("ProteinGroup").value();
  manager->setRepresentedObject(RepresentedObject{.storedObject = proteins});
  manager->setDataCollection(other);  // also sets the group's own collection
  Expected<PropertyValue> own = proteins->valueForKey("dataCollection");
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(std::get<ManagedObject*>(*own), other);
  EXPECT_EQ(manager->dataCollection(), other);
}

// Displays keep no pointer into the main context: what they show and the collection they belong to
// are gone for them once another context's deletion is merged, or the context is reset, and the
// displays, their window and their collection's arrangement go on working.
// A pane may outlive the context of what it shows (a window still open when the application's
// store goes): its object and context then answer nullptr instead of a freed context.
TEST_F(DisplayManagerTest, APaneOutlivesTheContextOfItsObject) {
  auto elsewhere = std::make_unique<ManagedObjectContext>();
  elsewhere->setPersistentStoreCoordinator(context().sharedPersistentStoreCoordinator());
  IonGroup* ions = elsewhere->insertNewObject<IonGroup>("IonGroup").value();
  auto pane = makeManager<NotePane_DisplayManager>(paneEnvironment);
  pane->setRepresentedObject(RepresentedObject{.storedObject = ions});
  ASSERT_EQ(pane->representedObject().storedObject.get(), ions);
  elsewhere.reset();
  EXPECT_EQ(pane->representedObject().storedObject.get(), nullptr);
  EXPECT_EQ(pane->representedObject().storedObject.context(), nullptr);
}

TEST_F(DisplayManagerTest, DisplaysOutliveAMergedRemoteDeletionAndAReset) {
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  DataCollection* own = context().insertNewObject<DataCollection>("DataCollection").value();
  ProteinGroup* proteins = context().insertNewObject<ProteinGroup>("ProteinGroup").value();
  ASSERT_TRUE(proteins->setValueForKey("dataCollection", PropertyValue(static_cast<ManagedObject*>(collection))).has_value());
  ASSERT_TRUE(context().save().has_value());
  auto outside = makeManager<NotePane_DisplayManager>(paneEnvironment);
  outside->setRepresentedObject(RepresentedObject{.storedObject = ions});
  outside->setDataCollection(own);
  ASSERT_EQ(outside->representedObject().storedObject.get(), ions);
  ASSERT_EQ(outside->dataCollection(), own);

  ManagedObjectContext remote;
  remote.setPersistentStoreCoordinator(context().sharedPersistentStoreCoordinator());
  const std::vector<ManagedObjectID> deleted{ions->objectID(), own->objectID()};
  for (const ManagedObjectID& id : deleted) ASSERT_TRUE(remote.deleteObject(remote.objectWithID(id)).has_value());
  ASSERT_TRUE(remote.save().has_value());
  context().mergeChanges(ObjectIDChanges{.deleted = deleted});

  EXPECT_EQ(outside->representedObject().storedObject.get(), nullptr);
  EXPECT_TRUE(outside->representedObject().isNil());
  EXPECT_EQ(outside->dataCollection(), nullptr);
  outside->invalidateState();
  std::shared_ptr<DisplayPane_DisplayManager> copied = outside->copy();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->representedObject().isNil());

  // A pane of the window shows a stored object of its collection when the context is reset.
  first->setRepresentedObject(RepresentedObject{.storedObject = proteins});
  ASSERT_EQ(first->dataCollection(), collection);
  const ManagedObjectID collectionID = collection->objectID();
  context().reset();
  collection = nullptr;  // gone with the reset

  EXPECT_TRUE(first->representedObject().isNil());
  EXPECT_EQ(first->dataCollection(), nullptr);
  EXPECT_EQ(paneOf(first).dataCollection(), nullptr);
  EXPECT_EQ(arrangement->collection(), nullptr);
  first->invalidateState();
  paneOf(first).paneZoomWindow().open();  // no collection: no zoom window
  EXPECT_FALSE(paneOf(first).paneZoomWindow().isOpen());
  paneOf(second).hideView();
  EXPECT_EQ(visibleCount(), 1u);
  ASSERT_TRUE(context().save().has_value());

  // Once the context holds the collection again, its arrangement has it back.
  auto* again = dynamic_cast<DataCollection*>(context().objectWithID(collectionID));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(arrangement->collection(), again);
  EXPECT_EQ(PaneArrangement::of(again), arrangement.get());
}

}  // namespace
}  // namespace tessivane::testing
