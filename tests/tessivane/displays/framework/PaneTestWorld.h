// PaneTestWorld - what the pane framework tests share: a store with a data collection, a test kind
// of display whose manager keeps a note, describes its content, shows a data rectangle that it
// takes over from displays linked to it by "XAxis" or "XYAxis", and whose pane is made again from
// its note; and a test window of the grid over the collection's arrangement, with its window
// services registered.
#pragma once

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/DataCollection.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

inline Value::Dictionary notePaneContext() {
  return Value::Dictionary{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string("NoteView"))}};
}

// The pane of the test kind: made again as a note pane, and counting its layouts on request.
class NoteDisplayPane : public DisplayPane {
public:
  CreationInfo creationInfo() const override { return {displayManager()->representedObject(), notePaneContext()}; }
  void resizeSubviewsWithOldSize(Size oldSize) override {
    ++layoutsAsked;
    DisplayPane::resizeSubviewsWithOldSize(oldSize);
  }
  int layoutsAsked = 0;
};

// A display kind of the tests: a note that belongs to its state, and a described content.
class NotePane_DisplayManager : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "NotePane_DisplayManager";
  static constexpr std::string_view viewType = "NoteView";

  NotePane_DisplayManager() : DisplayPane_DisplayManager(std::string(viewType)) {}

  const std::string& note() const { return note_; }
  void setNote(std::string note) {
    willChangeValueForKey("note");
    note_ = std::move(note);
    didChangeValueForKey("note");
  }
  std::string kindOfObject() const override { return kind; }
  std::string objectName() const override { return name; }
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override {
    DisplayPane_DisplayManager::encodeState(archiver);
    archiver.encodeString("note", note_);
  }
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override {
    if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
    Expected<std::string> note = unarchiver.decodeString("note");
    if (!note) return unexpected(note.error());
    note_ = *note;
    return {};
  }
  void mutateToViewController(DisplayPane_DisplayManager& other) override {
    if (auto* notes = dynamic_cast<NotePane_DisplayManager*>(&other)) note_ = notes->note_ + " (taken over)";
  }

  Rect displayedDataBounds() const override { return displayedDataBounds_; }
  void setDisplayedDataBounds(const Rect& bounds) {
    if (bounds == displayedDataBounds_) return;
    willChangeValueForKey(displayedDataBoundsKey);
    displayedDataBounds_ = bounds;
    didChangeValueForKey(displayedDataBoundsKey);
  }
  // Takes over the x range ("XAxis") or the whole rectangle ("XYAxis").
  void observeLinkedDisplayedDataBounds(Link& link, DisplayPane_DisplayManager& observed) override {
    ++followed;
    Rect shown = displayedDataBounds_;
    const Rect theirs = observed.displayedDataBounds();
    shown.x = theirs.x;
    shown.width = theirs.width;
    if (link.typeOfLink() == LinkKinds::value(LinkKind::XYAxis)) {
      shown.y = theirs.y;
      shown.height = theirs.height;
    }
    setDisplayedDataBounds(shown);
  }
  NoteDisplayPane* notePane() { return dynamic_cast<NoteDisplayPane*>(view()); }

  std::string kind;
  std::string name;
  int followed = 0;

protected:
  DisplayPane* makeView() override { return new NoteDisplayPane(); }

  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override {
    static constexpr std::string_view affecting[] = {"note"};
    if (key == stateRelevantKeyChangedKey) return affecting;
    return {};
  }

private:
  std::string note_;
  Rect displayedDataBounds_;
};

inline void registerNotePaneKind(PaneKindRegistry& registry) {
  // Notes about stored objects too: an ion group shown as a note.
  registry.addRow(PaneFactoryRow{.number = 0,
                                 .objectClasses = {"IonGroup"},
                                 .classRule = ClassRule::kindOf,
                                 .viewTypeRule = ViewTypeRule::named,
                                 .viewType = std::string(NotePane_DisplayManager::viewType),
                                 .managerClass = std::string(NotePane_DisplayManager::className),
                                 .nib = std::string(NotePane_DisplayManager::viewType)});
  registry.add(PaneKind{
      .tag = std::string(NotePane_DisplayManager::className),
      .version = 1,
      .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<NotePane_DisplayManager>(environment); },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary& context) -> PaneKind::Manager {
        auto type = context.find(std::string(PaneKindRegistry::viewTypeKey));
        if (type == context.end() || type->second.stringValue() == nullptr ||
            *type->second.stringValue() != NotePane_DisplayManager::viewType)
          return nullptr;
        auto manager = makeManager<NotePane_DisplayManager>(environment);
        manager->setRepresentedObject(object);
        return manager;
      }});
}

class PaneTestWorld : public ::testing::Test {
protected:
  void SetUp() override {
    registerNotePaneKind(paneKinds_.registry());
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    paneEnvironment = testPaneEnvironment(&context());
    collection = context().insertNewObject<DataCollection>("DataCollection").value();
    collection->setName("Collection of the tests");
    ASSERT_TRUE(context().save().has_value());
    paneEnvironment.windowServices = &services_;
    arrangement = std::make_shared<PaneArrangement>(collection, paneEnvironment);
    first = addNotePane("first");
    second = addNotePane("second");
    window = std::make_unique<PaneGridTestWindow>(arrangement);
    window->resize(600, 400);
    window->show();  // offscreen: lays the grid out
    grid = window->grid();
    ASSERT_TRUE(context().save().has_value());
  }

  void TearDown() override {
    window.reset();
    first.reset();
    second.reset();
    arrangement.reset();
    QApplication::processEvents();  // managers let go of inside events
  }

  std::shared_ptr<NotePane_DisplayManager> addNotePane(const std::string& note) {
    auto made = arrangement->addViewControllerForDataObject(RepresentedObject{.model = std::make_shared<std::string>(note)}, notePaneContext());
    auto manager = std::dynamic_pointer_cast<NotePane_DisplayManager>(made);
    EXPECT_NE(manager, nullptr);
    manager->setNote(note);
    manager->setHasChanges(false);
    return manager;
  }

  ManagedObjectContext& context() { return container_->viewContext(); }
  DisplayPane& paneOf(const std::shared_ptr<NotePane_DisplayManager>& manager) { return *manager->view(); }
  std::size_t visibleCount() const { return grid->visibleViewControllersArray().size(); }

  DataCollection* collection = nullptr;
  std::shared_ptr<PaneArrangement> arrangement;
  std::shared_ptr<NotePane_DisplayManager> first;
  std::shared_ptr<NotePane_DisplayManager> second;
  std::unique_ptr<PaneGridTestWindow> window;
  DataCollectionGraphicsViewController* grid = nullptr;
  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // The hooks this test sets, put back as they were before it (its kinds too).
  ScopedPaneKinds paneKinds_;
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  PaneGridTestWindowServices services_;
};

}  // namespace tessivane::testing
