// The chromatogram entity: its spectrum model archives, data folder, texts, normalisation lookups
// and validation, on a store with the system's model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "foundations/DataLibrary.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/NormIonGroup.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "stored/runs/ChromatogramDataFolderRemoval.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// Gives each test a store with the system's model and a data library, both reached through a
// process delegate. Tests change objects in the delegate's context and, where they need to see
// what was stored and not what is held in memory, read them again through a second context on the
// same store.
class ChromatogramEntity : public ::testing::Test {
protected:
  // The store is opened first, as the tests' context comes from it. A failed assertion here keeps
  // the test body from running, so no test meets a delegate without its library.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().message();
    delegate_.setDataLibrary(*library);
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }

  // Inserts into the given context, or into the delegate's when none is given. A failure is
  // recorded with EXPECT because ASSERT can't be used in a function that returns a value; the
  // caller then gets null.
  template <typename T> T* insert(std::string_view entity, ManagedObjectContext* into = nullptr) {
    Expected<T*> object = (into != nullptr ? *into : context()).insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << object.error().message();
    return object.value_or(nullptr);
  }
  Chromatogram* newChromatogram() { return insert<Chromatogram>("Chromatogram"); }

  // A failed save ends only this helper, not the test that called it, so later expectations may
  // fail as a consequence.
  void save(ManagedObjectContext& which) {
    Expected<void> saved = which.save();
    ASSERT_TRUE(saved.has_value()) << saved.error().message();
  }

  // A context of its own on the same store.
  std::unique_ptr<ManagedObjectContext> otherContext() {
    // The new context shares the coordinator and therefore sees saved rows, but it has its own
    // objects: unsaved changes and decoded models of the first context don't show in it.
    auto other = std::make_unique<ManagedObjectContext>();
    other->setPersistentStoreCoordinator(delegate_.persistentDataContainer()->persistentStoreCoordinator());
    return other;
  }

  // A standard model with the same peak width at both spline points. The width serves as a mark:
  // reading back the values {0.3, 0.3} tells which model an object holds.
  static std::shared_ptr<SpectrumModel> modelWithWidths(double width) {
    auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
    model->setChromatographicPeakWidthParameters(SplineData{{1.0, 2.0}, {width, width}, {0.0, 0.0}});
    return model;
  }

  // Owns what the tests share. GoogleTest makes a new fixture for each test, so no store or
  // library object passes from one test to the next.
  testing::TestProcessDelegate delegate_;
};

// The info text is read from the store as outside input, within what a text can hold: every
// look a run may have reads back, while a value of more items or deeper nesting is refused before
// it is decoded.
TEST(ChromatogramInfoText, ValuesBeyondWhatATextHoldsAreErrors) {
  AttributedText text = infoTextWithHeading("Run 1");
  // Font, size, weight, colour, baseline and link are all set on one run, so an attribute lost on
  // the way through the archive shows when the runs are compared.
  text.append("details", TextAttributes{.fontFamily = "Menlo",
                                        .fontSize = 11,
                                        .bold = true,
                                        .color = TextColor{0.1, 0.2, 0.3, 1},
                                        .baselineOffset = 2,
                                        .link = "https://x"});
  Expected<AttributedText> read = infoTextFromArchive(archivedInfoText(text));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->runs(), text.runs());

  struct Case {
    const char* what;
    Value value;
    const char* message;
  };
  // The first value is flat but has 100,000 items against a limit of 65,536. The second holds
  // almost nothing, so only its nesting can refuse it. The messages tell the two limits apart.
  const Case cases[] = {
      {"a hundred thousand runs", Value(Value::Array(100'000, Value(Value::Dictionary{{"text", Value("x")}}))),
       "info text: CBOR data holds more than 65536 elements"},
      {"lists in lists", Value(Value::Array{Value(Value::Array{Value(Value::Array{Value(Value::Array{})})})}),
       "info text: CBOR data is nested deeper than 4 levels"},
  };
  for (const Case& c : cases) {
    // The values are encoded directly, since an AttributedText could not be brought into these
    // shapes.
    Expected<AttributedText> refused = infoTextFromArchive(ArchivedBytes{encodeCbor(c.value)});
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_THAT(refused.error().message(), ::testing::HasSubstr(c.message)) << c.what;
  }
}

TEST_F(ChromatogramEntity, StartsWithIdentityInfoTextAndNoModel) {
  Chromatogram* first = newChromatogram();
  Chromatogram* second = newChromatogram();
  ASSERT_TRUE(first->idTag().has_value());
  // The tag is set on insertion and has to differ between two runs made one after the other.
  EXPECT_NE(first->idTag(), second->idTag());
  ASSERT_TRUE(first->info().has_value());
  Expected<AttributedText> info = infoTextFromArchive(*first->info());
  ASSERT_TRUE(info.has_value()) << info.error().message();
  // The heading ends in a carriage return, and the blank after it is a run of its own because it
  // is not bold.
  ASSERT_EQ(info->runs().size(), 2u);
  EXPECT_EQ(info->runs()[0].text, "Chromatogram Info\r");
  EXPECT_TRUE(info->runs()[0].attributes.bold);
  EXPECT_EQ(info->runs()[1].text, " ");
  EXPECT_FALSE(info->runs()[1].attributes.bold);

  EXPECT_EQ(first->spectrumModel(), nullptr);
  EXPECT_EQ(first->fragmentSpectrumModel(), nullptr);
  EXPECT_EQ(first->name(), "Chromatogram");
  EXPECT_EQ(first->timeSpan(), (Interval{0.0, 0.0}));
  // A run without spectra answers true. No value is the answer for a spectrum whose own polarity
  // is unset, as PolarityComesFromAnMS1Spectrum shows.
  EXPECT_EQ(first->spectrumPolarity(), std::optional<bool>(true));
  EXPECT_FALSE(first->date().has_value());
  EXPECT_TRUE(first->dataDependentSelectorIsVisible());
  EXPECT_EQ(Chromatogram::fetchRequest().entityName, "Chromatogram");
}

TEST_F(ChromatogramEntity, SpectrumModelsTravelAsTopLevelArchives) {
  Chromatogram* chromatogram = newChromatogram();
  std::shared_ptr<SpectrumModel> model = modelWithWidths(0.3);
  std::shared_ptr<SpectrumModel> fragmentModel = modelWithWidths(0.7);
  chromatogram->setSpectrumModel(model);
  chromatogram->setFragmentSpectrumModel(fragmentModel);
  // The setter keeps the very object it was given and fills the archive attribute at once, so both
  // can be read before any save.
  EXPECT_EQ(chromatogram->spectrumModel(), model);
  EXPECT_EQ(chromatogram->spectrumModelData(), std::optional<Data>(model->archivedData()));
  EXPECT_EQ(chromatogram->fragmentSpectrumModelData(), std::optional<Data>(fragmentModel->archivedData()));
  save(context());

  std::unique_ptr<ManagedObjectContext> other = otherContext();
  Expected<ManagedObject*> found = other->existingObjectWithID(chromatogram->objectID());
  ASSERT_TRUE(found.has_value()) << found.error().message();
  auto* copy = dynamic_cast<Chromatogram*>(*found);
  ASSERT_NE(copy, nullptr);
  // This context never saw the model object, so it has to decode the archive. The result is
  // another object, which is why archives are compared and not pointers.
  std::shared_ptr<const SpectrumModel> decoded = copy->spectrumModel();
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->archivedData(), model->archivedData());
  EXPECT_EQ(copy->spectrumModel(), decoded) << "the decoded model is held, not decoded anew";
  ASSERT_NE(copy->fragmentSpectrumModel(), nullptr);
  EXPECT_EQ(copy->fragmentSpectrumModel()->chromatographicPeakWidthParameters().yValues,
            (std::vector<double>{0.7, 0.7}));
  // Reading a model fills a cache only. If it marked the object as changed, merely looking at a
  // run would make the next save write it.
  EXPECT_FALSE(copy->hasChanges()) << "decoding a model must not change the stored object";

  // Setting no model also clears the archive; otherwise the old model would come back on the next
  // load.
  chromatogram->setSpectrumModel(nullptr);
  EXPECT_FALSE(chromatogram->spectrumModelData().has_value());
}

TEST_F(ChromatogramEntity, RefreshReadsTheModelsAgainFromTheirArchives) {
  Chromatogram* chromatogram = newChromatogram();
  chromatogram->setSpectrumModel(modelWithWidths(0.3));
  save(context());
  // Holding the old model keeps its address in use, so the later comparison of pointers can't be
  // fooled by a new model at the same place.
  std::shared_ptr<const SpectrumModel> before = chromatogram->spectrumModel();

  std::unique_ptr<ManagedObjectContext> other = otherContext();
  auto* elsewhere = dynamic_cast<Chromatogram*>(*other->existingObjectWithID(chromatogram->objectID()));
  ASSERT_NE(elsewhere, nullptr);
  // The change is made and saved elsewhere. The first context still holds the model with width 0.3
  // until it is refreshed.
  elsewhere->setSpectrumModel(modelWithWidths(0.8));
  save(*other);

  // A refresh has to drop the decoded model along with the attribute values. If the cache outlived
  // it, the width would still read 0.3 and not 0.8.
  ASSERT_TRUE(context().refreshObject(chromatogram).has_value());
  std::shared_ptr<const SpectrumModel> after = chromatogram->spectrumModel();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->chromatographicPeakWidthParameters().yValues, (std::vector<double>{0.8, 0.8}));
}

TEST_F(ChromatogramEntity, AFaultHoldsSavedModelsWithoutReadingItsRow) {
  Chromatogram* chromatogram = newChromatogram();
  chromatogram->setSpectrumModel(modelWithWidths(0.3));
  chromatogram->setFragmentSpectrumModel(modelWithWidths(0.7));
  save(context());
  std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  std::shared_ptr<const SpectrumModel> fragmentModel = chromatogram->fragmentSpectrumModel();

  std::unique_ptr<ManagedObjectContext> other = otherContext();
  // Unlike existingObjectWithID, which is used for the loaded object below, objectWithID hands out
  // the object without fetching its row.
  auto* fault = dynamic_cast<Chromatogram*>(other->objectWithID(chromatogram->objectID()));
  ASSERT_NE(fault, nullptr);
  // The models come from a context that has just saved them, so they match the row that the fault
  // stands for.
  fault->holdSavedModels(model, fragmentModel);
  EXPECT_EQ(fault->spectrumModel(), model);
  EXPECT_EQ(fault->fragmentSpectrumModel(), fragmentModel);
  // Checked after both getters, because either of them could have loaded the row.
  EXPECT_TRUE(fault->isFault()) << "the models are answered without loading the row";

  std::unique_ptr<ManagedObjectContext> third = otherContext();
  Expected<ManagedObject*> found = third->existingObjectWithID(chromatogram->objectID());
  ASSERT_TRUE(found.has_value()) << found.error().message();
  auto* loaded = dynamic_cast<Chromatogram*>(*found);
  ASSERT_NE(loaded, nullptr);
  // On an object whose row is loaded the call has no effect. Had the two nulls been taken over,
  // the run would seem to have no models.
  loaded->holdSavedModels(nullptr, nullptr);
  std::shared_ptr<const SpectrumModel> ownModel = loaded->spectrumModel();
  ASSERT_NE(ownModel, nullptr) << "a loaded object decodes its own models";
  EXPECT_EQ(ownModel->archivedData(), model->archivedData());
}

TEST_F(ChromatogramEntity, UnreadableModelArchiveGivesNoModel) {
  Chromatogram* chromatogram = newChromatogram();
  // One archive holds bytes that don't decode as a model and the other is empty. Both give no
  // model, and neither makes the getter fail.
  chromatogram->setSpectrumModelData(Data{0xFF, 0x00, 0x13});
  chromatogram->setFragmentSpectrumModelData(Data{});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(chromatogram->spectrumModel(), nullptr);
  // The capture ends before the fragment model is read, so the message is checked for the
  // undecodable archive only.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("spectrum model"));
  EXPECT_EQ(chromatogram->fragmentSpectrumModel(), nullptr);
}

TEST_F(ChromatogramEntity, PeakModelIsMadeOnceAndFindsItsRun) {
  Chromatogram* chromatogram = newChromatogram();
  chromatogram->setChromatogramName("Run A");
  chromatogram->setSpectrumModel(modelWithWidths(0.4));
  std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram->chromatographicPeakModel();
  ASSERT_NE(peakModel, nullptr);
  // Later calls answer the same object, so whatever its users set on it is shared between them.
  EXPECT_EQ(chromatogram->chromatographicPeakModel(), peakModel);
  // The peak model names its run by the URI of the object ID, and chromatogram() leads from the
  // peak model back to that run, as its name shows.
  EXPECT_EQ(peakModel->chromatogramID(), chromatogram->objectID().uriRepresentation());
  // The widths come from the run's spectrum model, so that has to be set before the peak model is
  // asked for.
  EXPECT_EQ(peakModel->peakWidthParameters()->yValues, (std::vector<double>{0.4, 0.4}));
  std::shared_ptr<PeakModelChromatogram> run = peakModel->chromatogram();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->chromatogramName(), std::optional<std::string>("Run A"));
}

TEST_F(ChromatogramEntity, DataFolderLiesInTheLibraryOrNowhere) {
  Chromatogram* chromatogram = newChromatogram();
  EXPECT_FALSE(chromatogram->dataFolderURL().has_value());
  // An empty path counts as no path. Joined to the library's location it would name the library
  // folder itself.
  chromatogram->setDataFolderRelativePath("");
  EXPECT_FALSE(chromatogram->dataFolderURL().has_value());

  // The leading slash stands for the library folder, not the root of the file system. It has to go
  // before the paths are joined, because joining a std::filesystem path with an absolute one drops
  // the left side.
  chromatogram->setDataFolderRelativePath("/MassSpectrometry Data/Chromatograms/Run A.chromData");
  std::filesystem::path library = delegate_.dataLibrary()->URLforLibraryFolder();
  EXPECT_EQ(chromatogram->dataFolderURL(),
            std::optional(library / "MassSpectrometry Data/Chromatograms/Run A.chromData"));

  Chromatogram* escaping = newChromatogram();
  // The first ".." leads back to the library folder and the second one out of it, so the run has
  // no folder although the path starts inside the library.
  escaping->setDataFolderRelativePath("/MassSpectrometry Data/../../elsewhere");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(escaping->dataFolderURL().has_value());
  ::testing::internal::GetCapturedStderr();

  int heard = 0;
  // Observing starts after the relative path was set, so only the change through setDataFolderURL
  // is counted, and it must be reported exactly once.
  Subscription subscription = chromatogram->observe("dataFolderURL", [&](const Change&) { ++heard; });
  chromatogram->setDataFolderURL(library / "moved");
  EXPECT_EQ(chromatogram->dataFolderURL(), std::optional(library / "moved"));
  EXPECT_EQ(heard, 1);
}

TEST_F(ChromatogramEntity, TimeRangeTextShowsStartAndEnd) {
  struct Case {
    const char* what;
    std::optional<double> duration;
    const char* text;
  };
  // The text starts at 0.0 and keeps at least one digit after the point and at most two: 90.256
  // becomes 90.26. A missing duration and a duration of 0 both give a single 0.0 and no range.
  const Case cases[] = {
      {"no duration", std::nullopt, "0.0"},
      {"zero duration", 0.0, "0.0"},
      {"12.5 minutes", 12.5, "0.0 - 12.5"},
      {"rounded to two digits", 90.256, "0.0 - 90.26"},
      {"grouped thousands", 1234.0, "0.0 - 1 234.0"},
  };
  // The same run serves every row, so the text must be made from the present duration and not kept
  // from the row before.
  Chromatogram* chromatogram = newChromatogram();
  for (const Case& c : cases) {
    chromatogram->setDuration(c.duration);
    EXPECT_EQ(chromatogram->timeRange(), c.text) << c.what;
    EXPECT_EQ(chromatogram->timeSpan().length, c.duration.value_or(0.0)) << c.what;
  }
}

TEST_F(ChromatogramEntity, PolarityComesFromAnMS1Spectrum) {
  Chromatogram* chromatogram = newChromatogram();
  auto* spectrum = insert<Spectrum>("Spectrum");
  spectrum->setPolarity(false);
  ASSERT_TRUE(chromatogram->mutableSpectrum().insert(spectrum).has_value());
  EXPECT_EQ(chromatogram->spectrumPolarity(), std::optional<bool>(false));
  // An unset polarity is passed on as unset. It does not fall back to the true that a run without
  // spectra gives.
  spectrum->setPolarity(std::nullopt);
  EXPECT_EQ(chromatogram->spectrumPolarity(), std::nullopt);
}

TEST_F(ChromatogramEntity, NormalisationInForceDependsOnGroups) {
  Chromatogram* run = newChromatogram();
  EXPECT_EQ(run->chromatogramNormalization(), nullptr);
  EXPECT_FALSE(run->isNormalized());

  auto* groupA = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* groupB = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* normalizationA = insert<ChromatogramNormalization>("ChromatogramNormalization");
  normalizationA->setChromatogram(run);
  normalizationA->setChromatogramGroup(groupA);
  // The run belongs to no group yet. Its only normalisation is in force all the same, and is even
  // the answer for groupB, although it was made for groupA.
  EXPECT_EQ(run->chromatogramNormalization(), normalizationA) << "a single normalisation is in force";
  EXPECT_EQ(run->chromatogramNormalizationInGroup(groupB), normalizationA);

  auto* normalizationB = insert<ChromatogramNormalization>("ChromatogramNormalization");
  normalizationB->setChromatogram(run);
  normalizationB->setChromatogramGroup(groupB);
  // Both groups get norm ions of their own and take in the run, so from here on the answer depends
  // on which group is asked about.
  for (ChromatogramGroup* group : {groupA, groupB}) {
    auto* normIons = insert<NormIonGroup>("NormIonGroup");
    group->setNormIonGroup(normIons);
    ASSERT_TRUE(run->mutableChromatogramGroup().insert(group).has_value());
  }
  // Each normalisation is given the norm ions of its own group, so the two differ in group and in
  // norm ions alike.
  normalizationA->setNormIonGroup(groupA->normIonGroup());
  normalizationB->setNormIonGroup(groupB->normIonGroup());

  // With two groups there is no ground to prefer either normalisation, so the plain lookup gives
  // none. Callers have to name the group.
  EXPECT_EQ(run->chromatogramNormalization(), nullptr) << "two groups: none in force";
  EXPECT_EQ(run->chromatogramNormalizationInGroup(groupA), normalizationA);
  EXPECT_EQ(run->chromatogramNormalizationInGroup(groupB), normalizationB);

  // Only the membership ends here; normalizationB still points to the run and to groupB. The
  // choice therefore follows the groups the run is in, not the number of its normalisations.
  ASSERT_TRUE(run->mutableChromatogramGroup().erase(groupB).has_value());
  EXPECT_EQ(run->chromatogramNormalization(), normalizationA) << "one group: that group's normalisation";
  EXPECT_TRUE(run->isNormalized());
  // A normalisation for groupB still exists, but without membership it is not handed out.
  EXPECT_EQ(run->chromatogramNormalizationInGroup(groupB), nullptr) << "the run is not in that group";
}

TEST_F(ChromatogramEntity, AlignmentsAreFilteredByGroup) {
  Chromatogram* run = newChromatogram();
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* inGroup = insert<ChromatogramAlignment>("ChromatogramAlignment");
  auto* elsewhere = insert<ChromatogramAlignment>("ChromatogramAlignment");
  inGroup->setAlignedChromatogram(run);
  inGroup->setChromatogramGroup(group);
  elsewhere->setAlignedChromatogram(run);
  EXPECT_EQ(run->alignmentsWithinGroup(group), std::vector<ChromatogramAlignment*>{inGroup});
  // Null asks for the alignments that belong to no group, not for those of all groups.
  EXPECT_EQ(run->alignmentsWithinGroup(nullptr), std::vector<ChromatogramAlignment*>{elsewhere});
}

TEST_F(ChromatogramEntity, TheSaveRunsTheValidationExceptWhileImporting) {
  Chromatogram* run = newChromatogram();
  // An empty value is set by key to clear the flag. Setting it succeeds; it is the save that finds
  // the gap.
  ASSERT_TRUE(run->setValueForKey("destinedForDeletion", PropertyValue()).has_value());  // a required flag
  ::testing::internal::CaptureStderr();
  // The refusal is reported twice: as a line on the error stream, and as an error that names the
  // property at fault.
  Expected<void> refused = context().save();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Validation error in chromatogram, "));
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().description(), HasSubstr("destinedForDeletion"));

  // The same incomplete run is saved while the context is importing, which shows that the flag
  // skips the validation. It is turned off again so that later work in this context is validated.
  context().setImporting(true);
  EXPECT_TRUE(context().save().has_value());
  context().setImporting(false);
  // Validating a key the entity doesn't have is an error, so a misspelt key can't pass for a valid
  // value.
  EXPECT_FALSE(run->validateValue("noSuchKey", 1.0).has_value());
}

TEST_F(ChromatogramEntity, DerivedKeysFollowTheirSources) {
  Chromatogram* run = newChromatogram();
  int nameChanges = 0;
  int descriptionChanges = 0;
  Subscription name = run->observe("objectName", [&](const Change&) { ++nameChanges; });
  // The two observers listen to keys that are never set themselves. Their changes have to be
  // reported when the name or the spectra they derive from change.
  Subscription description = run->observe("objectDescription", [&](const Change&) { ++descriptionChanges; });
  run->setChromatogramName("Run B");
  EXPECT_EQ(nameChanges, 1);
  ASSERT_TRUE(run->mutableSpectrum().insert(insert<Spectrum>("Spectrum")).has_value());
  // The count is 1 after both the renaming and the insertion, so the new name did not report a
  // change of the description.
  EXPECT_EQ(descriptionChanges, 1);
}

TEST_F(ChromatogramEntity, DateLivesInMemoryOnly) {
  Chromatogram* run = newChromatogram();
  run->setDate(Date{1.7e9});
  // The date is held by this object only. The save below does not carry it to the store, so the
  // copy read in another context has none.
  EXPECT_EQ(run->date(), std::optional(Date{1.7e9}));
  save(context());
  std::unique_ptr<ManagedObjectContext> other = otherContext();
  auto* copy = dynamic_cast<Chromatogram*>(*other->existingObjectWithID(run->objectID()));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->date().has_value());
}

TEST_F(ChromatogramEntity, OnlyChromatogramDataFoldersAreRemoved) {
  namespace fs = std::filesystem;
  DataLibrary& library = *delegate_.dataLibrary();
  Expected<std::string> folder = library.createDataFolderForChromatogramWithBaseName("Run A");
  ASSERT_TRUE(folder.has_value()) << folder.error().message();
  const fs::path location = *library.URLForRelativePath(*folder);
  // A file in a subfolder makes the run's folder non-empty, so the removal at the end has to be
  // recursive, and a wrongly accepted path would show as a missing file.
  fs::create_directories(location / "acquired");
  std::ofstream(location / "acquired" / "s1.dat") << "points";

  // This folder lies in the library but outside the chromatograms folder. Both the path with ".."
  // and the link lead to it.
  const fs::path outside = library.URLforLibraryFolder() / "keep";
  fs::create_directories(outside);
  const fs::path chromatograms = library.URLForMassSpectrometryDataFolder() / "Chromatograms";
  // The link has the right place and the right ending. Only a look at what it is, or at where it
  // leads, tells it from a run's folder.
  fs::create_directory_symlink(outside, chromatograms / "Link.chromData");

  struct Case {
    const char* what;
    std::string path;
  };
  // What may go is a real folder directly inside the chromatograms folder. The rows miss that by
  // being too high, too deep, in the wrong branch, or by leading elsewhere through ".." or a link.
  const Case refused[] = {
      {"the library itself", "/"},
      {"the data folder", "/MassSpectrometry Data"},
      {"the chromatograms folder", "/MassSpectrometry Data/Chromatograms"},
      {"a spectrum folder", "/MassSpectrometry Data/Spectra/s.specData"},
      {"a way out", "/MassSpectrometry Data/Chromatograms/../../keep"},
      {"a folder below a run's folder", *folder + "/acquired"},
      {"a link to another folder", "/MassSpectrometry Data/Chromatograms/Link.chromData"},
  };
  for (const Case& c : refused) {
    // Removing and discarding have to refuse the same paths, as discarding ends in removal too.
    EXPECT_FALSE(removeChromatogramDataFolder(library, c.path).has_value()) << c.what;
    EXPECT_FALSE(discardChromatogramDataFolder(library, c.path).has_value()) << c.what;
  }
  // An error alone is not enough: the refused calls must also have left the link's target and the
  // run's file in place.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(location / "acquired" / "s1.dat"));

  Expected<void> removed = removeChromatogramDataFolder(library, *folder);
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  EXPECT_FALSE(fs::exists(location));
  // A folder that no longer exists counts as removed, so the call can be repeated after a deletion
  // that was broken off.
  EXPECT_TRUE(removeChromatogramDataFolder(library, *folder).has_value()) << "already gone";
  EXPECT_TRUE(discardChromatogramDataFolder(library, *folder).has_value()) << "already gone";
}

// A discarded run folder leaves the library's run folders at once and is removed in the background;
// what a process left in the trash when it ended goes at the next emptying.
TEST_F(ChromatogramEntity, DiscardedDataFoldersLeaveAtOnceAndGoInTheBackground) {
  namespace fs = std::filesystem;
  DataLibrary& library = *delegate_.dataLibrary();
  const fs::path trash = *library.URLforTemporaryDataFolder() / std::string(DataFolderTrash::folderName);
  // This folder is in the trash before anything is discarded, as if an earlier process had ended
  // before removing it.
  fs::create_directories(trash / "Left by a killed service.chromData" / "acquired");
  std::ofstream(trash / "Left by a killed service.chromData" / "acquired" / "s1.dat") << "points";
  const std::string folder = library.createDataFolderForChromatogramWithBaseName("Run A").value();
  const fs::path location = *library.URLForRelativePath(folder);
  fs::create_directories(location / "acquired");
  // A hundred files give the background removal real work, while the folder still has to be gone
  // from its place as soon as the discard returns.
  for (int i = 0; i < 100; ++i) std::ofstream(location / "acquired" / fmt::format("s{}.dat", i)) << "points";

  Expected<void> discarded = discardChromatogramDataFolder(library, folder);
  ASSERT_TRUE(discarded.has_value()) << discarded.error().message();
  // Checked before waiting for the background work, because the run's folder must be gone by the
  // time the call returns.
  EXPECT_FALSE(fs::exists(location));
  // Discarding looks after its own folder; what was already in the trash goes only through this
  // call.
  DataFolderTrash::emptyLeftovers(library);
  // Removal runs in the background, so without waiting the trash could still hold files when it is
  // checked.
  DataFolderTrash::waitUntilDone();
  EXPECT_TRUE(fs::is_empty(trash));
}

}  // namespace
}  // namespace tessivane
