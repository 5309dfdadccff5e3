// Tests of the migration of an old store: a store written with a declared "4.0" model carried to
// "5.0" and installed, the names taken beside it, the early ends that touch no file, a failing step,
// an old store that cannot be set aside (never deleted, nor its data folder), the finishing rebuild
// and the texts of the outcome; and of the store test at start that runs it.
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundations/ErrorDomains.h"
#include "foundations/StoreMigrationOperation.h"
#include "foundations/StoreModelRegistry.h"
#include "foundations/StoreObjectGraphCopy.h"
#include "foundations/StoreTest.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreFile.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::Batch;
using testing::Sample;
using testing::Tag;

// The test model as it was in version "4.0": tags had a colour, which "5.0" dropped.
std::shared_ptr<const ManagedObjectModel> declaredModelOfVersion(std::string version, bool withTagColour) {
  // Every declared version is built on testEntities(); the version string and, when asked for, a
  // string "colour" on Tag are what set them apart.
  std::vector<EntityDescription> entities = testing::testEntities();
  if (withTagColour)
    for (EntityDescription& entity : entities)
      if (entity.name() == "Tag") entity.addAttribute("colour", AttributeType::string);
  // Helpers that return a value throw on failure, because the fatal ASSERT macros of GoogleTest
  // work only in functions returning void.
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create(std::move(version), std::move(entities));
  if (!model) throw std::runtime_error(model.error().description());
  return *model;
}

// Built on the first call and shared afterwards, so a repeated SetUp registers the same model
// object again.
std::shared_ptr<const ManagedObjectModel> model40() {
  static auto model = declaredModelOfVersion("4.0", true);
  return model;
}

// Unlike model40() this is the test model itself, which the tests expect to carry version "5.0".
// It is the model of the container that receives the migrated store.
std::shared_ptr<const ManagedObjectModel> model50() {
  static auto model = testing::testModel();
  return model;
}

// Creates the parent folders first, since std::ofstream makes none and would fail silently. A file
// already there is truncated and gets the new contents.
void writeMigrationTestFile(const fs::path& file, std::string_view contents = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << contents;
}

// Every path under folder, relative to it.
std::set<std::string> listing(const fs::path& folder) {
  // Folders are listed beside files, so a stray empty folder shows up too. The sorted set makes
  // comparisons independent of the order in which the file system lists entries.
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.insert(fs::relative(entry.path(), folder).string());
  return paths;
}

// Every file under folder with its contents, but the write-ahead-log companions that SQLite may
// leave, empty, beside a store whose metadata was read.
std::map<std::string, std::string> contentsBesidesCompanions(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    if (name.ends_with("-wal") || name.ends_with("-shm")) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    // A folder gets a fixed marker in place of contents, so one that was made or removed during a
    // run also changes the map.
    files[name] = entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(file), {}) : "(folder)";
  }
  return files;
}

// The caller owns the container, and the store stays open as long as the container is kept. Tests
// use this both ways: writeStore drops it to release the file, while another test holds on to it
// to block a move.
std::unique_ptr<PersistentContainer> openStore(std::shared_ptr<const ManagedObjectModel> model, const fs::path& path) {
  auto container = std::make_unique<PersistentContainer>("Tessivane", std::move(model));
  container->setPersistentStoreDescription({.url = path});
  Expected<void> loaded = container->loadPersistentStores();
  if (!loaded) throw std::runtime_error(loaded.error().description());
  return container;
}

// Gives a test its own folder, model registry, report sink and progress recorder. A test writes an
// old store with writeStore, wires an operation with makeOperation, runs it to its end with run,
// and then reads the operation, the sink and the container. Tests that loop over cases empty the
// folder and call SetUp again within the same fixture object. The members are public because case
// lambdas reach them through a StoreMigrationTest reference.
class StoreMigrationTest : public ::testing::Test {
public:
  // Registers both models and the one step between them. Loops call it again by hand, sometimes
  // without clearing the registry, so registering the same models and step a second time has to
  // succeed.
  void SetUp() override {
    testing::registerTestTransformers();
    registry.registerModel(model40());
    registry.registerModel(model50());
    ASSERT_TRUE(registry.registerStep({"4.0", "5.0", copyObjectGraphByName}));
  }

  fs::path storeFolder() const { return folder.path(); }
  fs::path store() const { return folder.path() / "TessivaneStore.tessivane"; }
  // A sibling of the store file. makeOperation hands over the store's path but not this one.
  fs::path dataFolder() const { return folder.path() / "MassSpectrometry Data"; }

  // A store of model with a batch of two samples, one tagged "blue".
  void writeStore(std::shared_ptr<const ManagedObjectModel> model) {
    // The container lives for this call alone, so the store is closed before a migration opens or
    // moves the file.
    std::unique_ptr<PersistentContainer> container = openStore(model, store());
    ManagedObjectContext& context = container->viewContext();
    Batch* batch = *context.insertNewObject<Batch>("Batch");
    batch->setName("Run batch");
    Tag* tag = *context.insertNewObject<Tag>("Tag");
    tag->setName("blue");
    // Asking the model for the attribute lets one function write stores with and without the
    // colour.
    if (model->entity("Tag")->attribute("colour") != nullptr) {
      ASSERT_TRUE(tag->setValueForKey("colour", std::string("#00f")));
    }
    for (const char* label : {"first", "second"}) {
      Sample* sample = *context.insertNewObject<Sample>("Sample");
      sample->setLabel(std::string(label));
      sample->setBatch(batch);
      sample->setPeaks(testing::PeakList{{1.5, 2.5}});
      // Only "first" gets the tag, so a check can tell a link carried to the right sample from one
      // given to both. The string_view compares characters, where two const char* would compare
      // addresses.
      if (std::string_view(label) == "first") {
        ASSERT_TRUE(sample->mutableTags().insert(tag));
      }
    }
    ASSERT_TRUE(context.save());
  }

  // Returns an operation that is wired up but not started, so a test can still change it. It also
  // replaces the container member with a fresh one of model50() at the old store's path, where the
  // installed store is to be loaded. Tests must therefore read container after this call, not
  // before it.
  std::shared_ptr<StoreMigrationOperation> makeOperation(std::shared_ptr<const ManagedObjectModel> destination = model50()) {
    auto operation = std::make_shared<StoreMigrationOperation>(delegate.services());
    operation->setSourceStoreURL(store());
    operation->setDestinationModel(std::move(destination));
    operation->setReportSink(&sink);
    operation->setProgressManager(progress);
    container = std::make_shared<PersistentContainer>("Tessivane", model50());
    container->setPersistentStoreDescription({.url = store()});
    operation->setPersistentContainer(container);
    return operation;
  }

  // Blocks until the operation has finished, so the errors, flags and reports read afterwards are
  // final. A failed ASSERT in here ends this helper but not the test that called it.
  void run(const std::shared_ptr<StoreMigrationOperation>& operation) {
    ASSERT_TRUE(OperationQueue::defaultQueue().addOperation(operation));
    ASSERT_TRUE(operation->waitUntilFinished());
  }

  // Checks the domain on the way, since a code alone would also match an error of another domain.
  // The order is kept, so comparing with {128, 130} also proves which failure came first.
  std::vector<std::int64_t> errorCodes(const Operation& operation) const {
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) {
      EXPECT_EQ(error.domain(), tessivaneErrorDomain);
      codes.push_back(error.code());
    }
    return codes;
  }

  // Joins title and detail into one string, so a single vector comparison checks the number, order
  // and wording of the alerts. Tests that want the title alone cut at " | ".
  std::vector<std::string> reportTexts() const {
    std::vector<std::string> texts;
    for (const Report& report : sink.reports()) texts.push_back(report.messageText + " | " + report.informativeText);
    return texts;
  }

  testing::TemporaryFolder folder{"tessivane-migration"};
  testing::TestProcessDelegate delegate;
  // Initialised from delegate, which must therefore be declared above it. It is the registry of
  // the same services that the operations are built with, so steps registered here are the ones
  // they find.
  StoreModelRegistry& registry = delegate.services().registry<StoreModelRegistry>();
  // Handed to operations as a plain pointer, so it has to outlive them; tests keep their
  // operations in local variables, which end before the fixture.
  RecordingReportSink sink;
  std::shared_ptr<RecordingProgressManager> progress = std::make_shared<RecordingProgressManager>();
  // Null until makeOperation creates it.
  std::shared_ptr<PersistentContainer> container;
};

// The path without a failure: the objects are copied into a "-new" store beside the old one, the
// old file moves to "incompatible", and the copy takes its place and is loaded into the container.
TEST_F(StoreMigrationTest, CarriesTheObjectsOfA40StoreInto50AndInstallsIt) {
  writeStore(model40());
  writeMigrationTestFile(dataFolder() / "Chromatograms" / "run.chromData");
  auto operation = makeOperation();
  run(operation);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_TRUE(operation->regenerateChromatogramModel());
  EXPECT_TRUE(operation->destinationStoreExists() && operation->destinationStoreOpened() &&
              operation->destinationStoreInstalled());
  // This URL keeps naming the file the copy was written to, even after the install has moved that
  // file away, which is why the test later expects nothing there.
  EXPECT_EQ(operation->destinationStoreURL().filename(), "TessivaneStore-new.tessivane");
  EXPECT_EQ(operation->subprocessCount(), 0);
  ASSERT_TRUE(operation->finalSourceStoreFolderLocation());
  EXPECT_EQ(*operation->finalSourceStoreFolderLocation(), storeFolder() / "incompatible");
  // The old store, unchanged, beside its data; the data folder stays with the installed store.
  Expected<StoreMetadata> old = StoreFile::readMetadata(storeFolder() / "incompatible" / "TessivaneStore.tessivane");
  ASSERT_TRUE(old) << old.error().description();
  EXPECT_EQ(old->modelVersion, "4.0");
  EXPECT_TRUE(fs::exists(dataFolder() / "Chromatograms" / "run.chromData"));
  EXPECT_FALSE(fs::exists(operation->destinationStoreURL()));

  // The container holds the installed store, with every object and link carried over.
  ASSERT_NE(container->persistentStoreCoordinator()->persistentStore(), nullptr);
  EXPECT_EQ(container->persistentStoreCoordinator()->persistentStore()->metadata().modelVersion, "5.0");
  ManagedObjectContext& context = container->viewContext();
  Expected<ObjectList> batches = context.executeFetchRequest({.entityName = "Batch"});
  ASSERT_TRUE(batches && batches->size() == 1);
  auto* batch = static_cast<Batch*>(batches->front());
  EXPECT_EQ(batch->name(), "Run batch");
  std::set<std::string> labels, tagged;
  for (Sample* sample : batch->samples()) {
    labels.insert(sample->label().value_or(""));
    EXPECT_EQ(sample->peaks(), (testing::PeakList{{1.5, 2.5}}));
    // Writes a link as "label:tag", so the one expected entry "first:blue" proves both that the
    // link came over and that "second" received none.
    for (Tag* tag : sample->tags()) tagged.insert(sample->label().value_or("") + ":" + tag->name().value_or(""));
  }
  EXPECT_EQ(labels, (std::set<std::string>{"first", "second"}));
  EXPECT_EQ(tagged, (std::set<std::string>{"first:blue"}));

  EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                               "Store migration completed | The migrated store is installed.\nThe old store is in the folder "
                               "\"incompatible\" accessible via the \"File -> Show in Finder\" command."}));
  ASSERT_FALSE(progress->updates().empty());
  EXPECT_EQ(progress->updates().back().kind, ProgressUpdate::Kind::close);
}

// Names are tried plain first, then with _0, _1 and so on. For the new store the plain name and _0
// are taken, which leaves _1; for the folder just the plain name is taken, which leaves _0. The
// two counters run independently.
TEST_F(StoreMigrationTest, TakenNamesGetCountersFromZero) {
  writeStore(model40());
  writeMigrationTestFile(storeFolder() / "TessivaneStore-new.tessivane", "someone's file");
  // There is no _0 store, just its companion, and that is enough to rule the name out: SQLite
  // would take the file for the write-ahead log of a new store of that name.
  writeMigrationTestFile(storeFolder() / "TessivaneStore-new_0.tessivane-wal", "a companion");
  fs::create_directories(storeFolder() / "incompatible");
  auto operation = makeOperation();
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->destinationStoreURL().filename(), "TessivaneStore-new_1.tessivane");
  EXPECT_EQ(*operation->finalSourceStoreFolderLocation(), storeFolder() / "incompatible_0");
  EXPECT_TRUE(fs::exists(storeFolder() / "incompatible_0" / "TessivaneStore.tessivane"));
  std::ifstream untouched(storeFolder() / "TessivaneStore-new.tessivane");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "someone's file");
  ASSERT_EQ(sink.reports().size(), 1u);
  EXPECT_NE(sink.reports().front().informativeText.find("\"incompatible_0\""), std::string::npos);
}

// Each case spoils one thing and names the single error code that must follow. Whatever the fault,
// the operation ends cancelled, the files stay as they were and the container stays without a
// store.
TEST_F(StoreMigrationTest, EndsWithoutTouchingAFileWhenTheStoreOrTheWayIsUnknown) {
  struct Case {
    const char* what;
    std::function<void(StoreMigrationTest&, StoreMigrationOperation&)> prepare;
    std::int64_t code;
  };
  // Versions "3.5" and "6.0" are both unregistered but end differently: the older one is unknown,
  // 126, while the one newer than the destination has no way to it, 127.
  const Case cases[] = {
      {"no source URL", [](StoreMigrationTest&, StoreMigrationOperation& op) { op.setSourceStoreURL({}); }, 123},
      {"a folder in the store's place",
       [](StoreMigrationTest& t, StoreMigrationOperation&) { fs::create_directories(t.store()); }, 123},
      {"no destination model", [](StoreMigrationTest& t, StoreMigrationOperation& op) {
         // A good store is written first, so that the missing model is the only fault.
         t.writeStore(model40());
         op.setDestinationModel(nullptr);
       }, 124},
      {"unreadable metadata", [](StoreMigrationTest& t, StoreMigrationOperation&) { writeMigrationTestFile(t.store(), "not a store"); }, 125},
      {"a store of an unknown version",
       [](StoreMigrationTest& t, StoreMigrationOperation&) { t.writeStore(declaredModelOfVersion("3.5", true)); }, 126},
      {"no step leads to the model", [](StoreMigrationTest& t, StoreMigrationOperation&) {
         t.writeStore(model40());
         // Clearing drops the step along with the models. With "4.0" registered again the store's
         // version is known, so the run fails for want of a way, 127, and not for an unknown
         // version, 126.
         t.registry.clear();
         t.registry.registerModel(model40());
       }, 127},
      {"a store newer than the model",
       [](StoreMigrationTest& t, StoreMigrationOperation&) { t.writeStore(declaredModelOfVersion("6.0", false)); }, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder but keeps it, because the fixture's paths lead into it.
    for (const auto& entry : fs::directory_iterator(storeFolder())) fs::remove_all(entry.path());
    // Puts back the models and the step, which an earlier case may have cleared.
    SetUp();
    sink.clear();
    auto operation = makeOperation();
    // Comes after makeOperation, since a case may change the operation as well as the folder or
    // the registry.
    c.prepare(*this, *operation);
    // Taken after prepare, so the files a case writes itself belong to the expected state.
    const std::map<std::string, std::string> before = contentsBesidesCompanions(storeFolder());
    run(operation);
    EXPECT_EQ(errorCodes(*operation), std::vector<std::int64_t>{c.code});
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_EQ(contentsBesidesCompanions(storeFolder()), before);
    EXPECT_EQ(container->persistentStoreCoordinator()->persistentStore(), nullptr);
    // No result alert: the caller reports the cancelled migration. 127 is presented at once.
    EXPECT_EQ(sink.reports().size(), c.code == 127 ? 1u : 0u);
  }
}

// The step copies everything and then fails, so the new file already holds objects when the
// migration is given up. That file has to go. As no migrated store will use the data folder, it
// moves into "incompatible" with the old store, unlike after a migration that succeeds.
TEST_F(StoreMigrationTest, AStepThatFailsMidwayLeavesAnEmptyStoreAndTheOldDataSetAside) {
  writeStore(model40());
  writeMigrationTestFile(dataFolder() / "Spectra" / "s.specData");
  registry.clear();
  // Only the old model is registered again; the destination model reaches the operation through
  // makeOperation.
  registry.registerModel(model40());
  ASSERT_TRUE(registry.registerStep({"4.0", "5.0", [](ManagedObjectContext& source, ManagedObjectContext& destination) {
                                       if (Expected<void> copied = copyObjectGraphByName(source, destination); !copied) return copied;
                                       return Expected<void>(unexpected(Error::io("the disk is full")));
                                     }}));
  auto operation = makeOperation();
  run(operation);

  // The step's failure is wrapped in error 128 and not listed beside it, so the cause is looked
  // for inside the message.
  EXPECT_EQ(errorCodes(*operation), std::vector<std::int64_t>{128});
  EXPECT_NE(operation->errors().front().message().find("the disk is full"), std::string::npos);
  EXPECT_FALSE(operation->destinationStoreExists());
  EXPECT_FALSE(fs::exists(storeFolder() / "TessivaneStore-new.tessivane"));
  // The old store and its data are in "incompatible"; a new, empty store took its place.
  EXPECT_TRUE(fs::exists(storeFolder() / "incompatible" / "TessivaneStore.tessivane"));
  EXPECT_TRUE(fs::exists(storeFolder() / "incompatible" / "MassSpectrometry Data" / "Spectra" / "s.specData"));
  EXPECT_FALSE(fs::exists(dataFolder()));
  ASSERT_NE(container->persistentStoreCoordinator()->persistentStore(), nullptr);
  Expected<std::size_t> batches = container->viewContext().countForFetchRequest({.entityName = "Batch"});
  ASSERT_TRUE(batches);
  EXPECT_EQ(*batches, 0u);
  const std::vector<std::string> texts = reportTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, texts[0].find(" | ")), "An error occurred while migrating an incompatible store");
  EXPECT_EQ(texts[1],
            "Store migration failed | The store could not be migrated.\nAn empty store has been created instead.\nThe old "
            "store is in the folder \"incompatible\" accessible via the \"File -> Show in Finder\" command.");
}

// The step reports success but leaves garbage in place of the new store, so the fault shows only
// when that file is opened. This separates 129 from 128: the destination counts as existing but
// not as opened.
TEST_F(StoreMigrationTest, AMigratedStoreThatCannotBeOpenedIsReplacedByAnEmptyOne) {
  writeStore(model40());
  const fs::path migrated = storeFolder() / "TessivaneStore-new.tessivane";
  // Replaces the step SetUp registered for the same two versions. The path is captured by copy
  // because the registry keeps the step after this test's local variables are gone.
  ASSERT_TRUE(registry.registerStep({"4.0", "5.0", [migrated](ManagedObjectContext&, ManagedObjectContext&) {
                                       // The file written is lost behind the open store's back.
                                       fs::remove(migrated);
                                       writeMigrationTestFile(migrated, "garbage, not a store");
                                       return Expected<void>();
                                     }}));
  auto operation = makeOperation();
  run(operation);

  EXPECT_EQ(errorCodes(*operation), std::vector<std::int64_t>{129});
  EXPECT_TRUE(operation->destinationStoreExists());
  EXPECT_FALSE(operation->destinationStoreOpened());
  EXPECT_FALSE(fs::exists(migrated));
  EXPECT_TRUE(fs::exists(storeFolder() / "incompatible" / "TessivaneStore.tessivane"));
  ASSERT_EQ(sink.reports().size(), 2u);
  // The first 64 characters are 40 up to and including the line break and 24 after it, which
  // leaves the rest of the sentence unchecked here.
  EXPECT_EQ(sink.reports()[1].informativeText.substr(0, 64),
            "The migrated store could not be opened.\nAn empty store has been ");
}

// The user's store is never deleted: when it cannot be set aside (here: it is open), it stays in
// place with its companions, the migrated copy is dropped and no empty store is made; neither is the
// data folder moved or deleted.
TEST_F(StoreMigrationTest, AnOldStoreThatCannotBeMovedStaysInPlaceWithItsData) {
  // A failing step must not change what happens to the old store. With a working step the one
  // error is 130; with a failing one, 128 comes before it.
  for (bool stepFails : {false, true}) {
    SCOPED_TRACE(stepFails ? "the step fails too" : "the step succeeds");
    for (const auto& entry : fs::directory_iterator(storeFolder())) fs::remove_all(entry.path());
    sink.clear();
    registry.clear();
    SetUp();
    if (stepFails) {
      // Registered after SetUp, so that it takes the place of the step registered there.
      ASSERT_TRUE(registry.registerStep({"4.0", "5.0", [](ManagedObjectContext&, ManagedObjectContext&) {
                                           return Expected<void>(unexpected(Error::io("no space")));
                                         }}));
    }
    writeStore(model40());
    writeMigrationTestFile(dataFolder() / "Chromatograms" / "run.chromData");
    // Has to open before the run and stay open until the folder is listed. Its -wal and -shm files
    // are the companions expected there.
    std::unique_ptr<PersistentContainer> holder = openStore(model40(), store());  // keeps the store open
    auto operation = makeOperation();
    run(operation);

    std::vector<std::int64_t> expected{130};
    if (stepFails) expected.insert(expected.begin(), 128);
    EXPECT_EQ(errorCodes(*operation), expected);
    EXPECT_NE(operation->errors().back().message().find("The old store could not be moved."), std::string::npos);
    EXPECT_EQ(operation->errors().back().message().find("deleted"), std::string::npos);
    EXPECT_FALSE(operation->finalSourceStoreFolderLocation());
    EXPECT_EQ(listing(storeFolder()),
              (std::set<std::string>{"TessivaneStore.tessivane", "TessivaneStore.tessivane-wal", "TessivaneStore.tessivane-shm",
                                     "MassSpectrometry Data", "MassSpectrometry Data/Chromatograms",
                                     "MassSpectrometry Data/Chromatograms/run.chromData"}));
    // Closed only after the listing, since SQLite may remove the -wal and -shm files when the last
    // connection to a store ends.
    holder.reset();
    Expected<StoreMetadata> kept = StoreFile::readMetadata(store());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->modelVersion, "4.0");
    EXPECT_EQ(container->persistentStoreCoordinator()->persistentStore(), nullptr);
    ASSERT_EQ(sink.reports().size(), 2u);
    EXPECT_EQ(sink.reports()[1].messageText, "Store migration failed");
    EXPECT_EQ(sink.reports()[1].informativeText, "The old store could not be set aside and was left in place.");
  }
}

// Checks the optional work after a migration from "4.0": the operation calls the rebuild once,
// waits for the operation it returns and saves the result.
TEST_F(StoreMigrationTest, TheRebuildAfterA40MigrationIsWaitedForAndSaved) {
  writeStore(model40());
  auto operation = makeOperation();
  int rebuilds = 0;
  // The rebuild returns its work as an operation instead of doing it at once. That work renames
  // the batches without saving, so the new name reaches the file only if the migration waits for
  // it and saves afterwards.
  operation->setChromatogramModelRebuild([&](ManagedObjectContext& context) -> Expected<std::shared_ptr<Operation>> {
    ++rebuilds;
    // Captures the context by reference, so the context must live until this block has run.
    auto work = std::make_shared<BlockOperation>([&context] {
      (void)context.performAndWait([&context] {
        Expected<ObjectList> batches = context.executeFetchRequest({.entityName = "Batch"});
        // A failed fetch becomes an empty list and renames nothing; the test would then fail on
        // the name read back at the end.
        for (ManagedObject* batch : batches.value_or(ObjectList{})) static_cast<Batch*>(batch)->setName("rebuilt");
      });
    });
    return std::shared_ptr<Operation>(work);
  });
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(operation->subprocessCount(), 0);
  // Gives up the fixture's hold on the container. The name is then read through a new container,
  // so it must come from the file and not from objects in memory.
  container.reset();
  std::unique_ptr<PersistentContainer> reopened = openStore(model50(), store());
  Expected<ObjectList> batches = reopened->viewContext().executeFetchRequest({.entityName = "Batch"});
  ASSERT_TRUE(batches && batches->size() == 1);
  EXPECT_EQ(static_cast<Batch*>(batches->front())->name(), "rebuilt");
}

// A failing rebuild adds error 176 but does not undo the install. The same failing rebuild is set
// for a "4.5" store, where the empty error list shows that it was not called.
TEST_F(StoreMigrationTest, ARebuildThatCannotFetchItsChromatogramsIsError176AndOtherVersionsAreNotRebuilt) {
  for (const char* version : {"4.0", "4.5"}) {
    SCOPED_TRACE(version);
    for (const auto& entry : fs::directory_iterator(storeFolder())) fs::remove_all(entry.path());
    sink.clear();
    SetUp();
    // Version "4.5" has the same entities as "4.0", colour included, so the version alone can
    // decide whether a rebuild is wanted.
    registry.registerModel(declaredModelOfVersion("4.5", true));
    ASSERT_TRUE(registry.registerStep({"4.5", "5.0", copyObjectGraphByName}));
    writeStore(registry.modelOfVersion(version));
    auto operation = makeOperation();
    operation->setChromatogramModelRebuild([](ManagedObjectContext&) -> Expected<std::shared_ptr<Operation>> {
      return unexpected(Error::io("the chromatograms cannot be read"));
    });
    run(operation);
    EXPECT_EQ(errorCodes(*operation), std::string_view(version) == "4.0" ? std::vector<std::int64_t>{176}
                                                                          : std::vector<std::int64_t>{});
    EXPECT_TRUE(operation->destinationStoreInstalled());
  }
}

// Errors are added by hand and the operation is not run. One error gives the singular title and a
// plain reason, five fill the numbered list, and six give the same five lines followed by "...",
// while the title still says 6.
TEST(StoreMigrationOperation, TheErrorAlertListsAtMostFiveReasons) {
  testing::TestProcessDelegate delegate;
  for (std::size_t count : {1u, 5u, 6u}) {
    StoreMigrationOperation operation(delegate.services());
    for (std::size_t i = 1; i <= count; ++i) operation.addError(Error("Tessivane_Error", 128, fmt::format("failure {}", i)));
    // The first report lists the errors and the second tells the outcome, which is a failure here
    // because nothing was installed.
    std::vector<Report> reports = operation.resultReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].style, ReportStyle::warning);
    EXPECT_EQ(reports[1].style, ReportStyle::warning) << "Store migration failed";
    if (count == 1) {
      EXPECT_EQ(reports[0].messageText, "An error occurred while migrating an incompatible store");
      EXPECT_EQ(reports[0].informativeText, "Reason: failure 1");
      continue;
    }
    EXPECT_EQ(reports[0].messageText, fmt::format("{} errors occurred while migrating an incompatible store", count));
    std::string expected = "Reasons:\n";
    for (std::size_t i = 1; i <= std::min<std::size_t>(count, 5); ++i) expected += fmt::format("{}.: failure {}\n", i, i);
    if (count > 5) expected += "...";
    EXPECT_EQ(reports[0].informativeText, expected);
  }
}

// The filter returns nothing when there was no error or when only ignorable failures are left,
// whether they come alone or inside a summary. Otherwise it returns an error holding just the
// failures that count.
TEST(StoreMigrationOperation, ValidationFailuresOfTheJoinedIdentificationsAreFilteredOut) {
  const Error ignoredPeptide = Error::invalidArgument("tessivane-store://s/PeptideIDJoined/p1: PeptideIDJoined \"proteinID\" needs an object");
  const Error ignoredProtein =
      Error::invalidArgument("tessivane-store://s/ProteinIDJoined/p2: ProteinIDJoined \"databaseSearchResult\" needs an object");
  // Names the same "proteinID" as the ignored failure but on PeptideID, whose name is the
  // beginning of PeptideIDJoined. Neither the property nor a partial match of the entity may be
  // enough to drop a failure.
  const Error real = Error::invalidArgument("tessivane-store://s/PeptideID/p3: PeptideID \"proteinID\" needs an object");
  auto summary = [](std::vector<Error> details) { return Error("Tessivane.Platform", 1, "objects failed validation", std::move(details)); };

  EXPECT_FALSE(StoreMigrationOperation::clearOutIncorrectValidationErrors(std::nullopt));
  EXPECT_FALSE(StoreMigrationOperation::clearOutIncorrectValidationErrors(summary({ignoredPeptide, ignoredProtein})));
  EXPECT_FALSE(StoreMigrationOperation::clearOutIncorrectValidationErrors(ignoredPeptide));
  // A mixed summary keeps its own code, 1, and loses the ignorable detail; the last check shows
  // that a single real failure comes back unchanged.
  std::optional<Error> kept = StoreMigrationOperation::clearOutIncorrectValidationErrors(summary({ignoredPeptide, real}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->code(), 1);
  EXPECT_EQ(kept->underlyingErrors(), std::vector<Error>{real});
  EXPECT_EQ(StoreMigrationOperation::clearOutIncorrectValidationErrors(real), real);
}

// ---- The store test at start -------------------------------------------------------------------------

class StoreTestAtStart : public StoreMigrationTest {
public:
  // Replaces the container and stands in for the user interface: the question about removing old
  // data is answered with no, and a request for a progress window is counted and given the
  // fixture's recorder.
  StoreTest::Outcome testStore(std::shared_ptr<RecordingProgressManager>* opened = nullptr) {
    container = std::make_shared<PersistentContainer>("Tessivane", model50());
    container->setPersistentStoreDescription({.url = store()});
    StoreTest::Host host{
        .askToRemoveOldData = [] { return false; },
        .showStoreFolder = {},
        .openMigrationProgress = [this, opened]() -> std::shared_ptr<ProgressManager> {
          ++progressWindows;
          if (opened != nullptr) *opened = progress;
          return progress;
        },
        .chromatogramModelRebuild = {},
        .reports = &sink,
    };
    return StoreTest(delegate.services(), store(), dataFolder(), model50(), container, host).testStore();
  }

  // Runs testStore on a worker, as start-up does.
  StoreTest::Outcome testStoreOnAWorker() {
    // Starts as failed, so a block that did not run cannot pass for a good outcome. The block
    // writes to this local variable, hence the wait before returning.
    StoreTest::Outcome outcome = StoreTest::Outcome::failed;
    auto block = std::make_shared<BlockOperation>([&] { outcome = testStore(); });
    EXPECT_TRUE(OperationQueue::defaultQueue().addOperation(block));
    EXPECT_TRUE(block->waitUntilFinished());
    return outcome;
  }

  // Adds up over all calls of testStore in one test and is not reset between rounds of a loop.
  int progressWindows = 0;
};

TEST_F(StoreTestAtStart, AnOlderStoreIsMigratedWithItsProgressShownAndItsOutcomeTold) {
  writeStore(model40());
  EXPECT_EQ(testStoreOnAWorker(), StoreTest::Outcome::loadStore);

  EXPECT_EQ(progressWindows, 1);
  const std::vector<ProgressUpdate> updates = progress->updates();
  // Text, maximum, show and close make four updates at least; the check also guards the indexing
  // below it.
  ASSERT_GE(updates.size(), 4u);
  // Text and maximum come before show, so the window does not appear without them.
  EXPECT_EQ(updates[0], (ProgressUpdate{ProgressUpdate::Kind::messageText, 0, "Migrating the application store"}));
  EXPECT_EQ(updates[1], (ProgressUpdate{ProgressUpdate::Kind::maximumIndicatorValue, -1, ""}));
  EXPECT_EQ(updates[2].kind, ProgressUpdate::Kind::show);
  EXPECT_EQ(updates.back().kind, ProgressUpdate::Kind::close);
  ASSERT_EQ(sink.reports().size(), 1u);
  EXPECT_EQ(sink.reports()[0].messageText, "Store migration completed");
  ASSERT_NE(container->persistentStoreCoordinator()->persistentStore(), nullptr);
  EXPECT_EQ(container->persistentStoreCoordinator()->persistentStore()->metadata().modelVersion, "5.0");
}

// Version "3.5" is not registered, so the migration ends before touching a file and, as the cases
// above show, sends no alert itself. The single alert here is the one StoreTest adds. The outcome
// is still loadStore, and the progress is closed on this path too.
TEST_F(StoreTestAtStart, AMigrationThatEndsEarlyIsToldAsCancelledWithItsReason) {
  writeStore(declaredModelOfVersion("3.5", true));
  const std::map<std::string, std::string> before = contentsBesidesCompanions(storeFolder());
  EXPECT_EQ(testStoreOnAWorker(), StoreTest::Outcome::loadStore);

  ASSERT_EQ(sink.reports().size(), 1u);
  EXPECT_EQ(sink.reports()[0].style, ReportStyle::warning);
  EXPECT_EQ(sink.reports()[0].messageText, "Store migration of an incompatible store was cancelled.");
  EXPECT_EQ(sink.reports()[0].informativeText,
            "Reason: Error when migrating a store. The store description could not be found.");
  EXPECT_EQ(contentsBesidesCompanions(storeFolder()), before);
  EXPECT_EQ(progress->updates().back().kind, ProgressUpdate::Kind::close);
}

// Neither file leads to a migration: the first already has the wanted version, and the second has
// no metadata to read a version from. The window count and the sink are not reset between the
// rounds, so both checks cover the whole test.
TEST_F(StoreTestAtStart, AFittingStoreAndUnreadableMetadataAreLoadedAsTheyAre) {
  for (bool fitting : {true, false}) {
    SCOPED_TRACE(fitting ? "a fitting store" : "an empty file");
    for (const auto& entry : fs::directory_iterator(storeFolder())) fs::remove_all(entry.path());
    if (fitting) {
      writeStore(model50());
    } else {
      writeMigrationTestFile(store(), "");
    }
    EXPECT_EQ(testStore(), StoreTest::Outcome::loadStore);
    EXPECT_EQ(progressWindows, 0);
    EXPECT_TRUE(sink.reports().empty());
    EXPECT_EQ(listing(storeFolder()).count("incompatible"), 0u);
  }
}

// A "3.1" store leads to the question about old data instead of a migration, unlike "3.5". The
// host answers no, so the outcome is stop and the file must remain readable with its old version.
TEST_F(StoreTestAtStart, A31StoreIsLeftInPlaceWhenTheUserStops) {
  writeStore(declaredModelOfVersion("3.1", true));
  EXPECT_EQ(testStore(), StoreTest::Outcome::stop);
  Expected<StoreMetadata> kept = StoreFile::readMetadata(store());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->modelVersion, "3.1");
  EXPECT_EQ(progressWindows, 0);
}

}  // namespace
}  // namespace tessivane
