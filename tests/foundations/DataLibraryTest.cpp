// DataLibrary: the folders of the data library, free names, the folders for derived data of the
// stored objects registered as runs and spectra, and library-relative paths confined to the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/DataLibraryObjects.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// These tests work on real folders: each gets a library from create(), keeps its root and removes
// the whole tree at the end. Folder calls pick a free name, make the folder and return its path
// below the root with a leading slash. Path calls turn such strings back into locations and refuse
// those that lead outside, whether by name or through a link. The later tests register an object
// that says which stored objects are runs and spectra, on which the folders for derived data
// depend.
class DataLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Expected<std::shared_ptr<DataLibrary>> made = DataLibrary::create();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    library = *made;
    root = library->URLforLibraryFolder();
  }
  // Folders left behind would occupy names: with an old Scan.specData in place, the next test
  // would get Scan-0.specData.
  void TearDown() override { fs::remove_all(root); }

  std::shared_ptr<DataLibrary> library;
  fs::path root;
};

TEST_F(DataLibraryTest, MakesDataFoldersUnderFreeNames) {
  EXPECT_EQ(root, ApplicationDataContainer::storeDirectory());
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan.specData");
  // The first suffix is -0, so the second folder of a name carries 0 and the third would carry 1.
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan-0.specData");
  // The extension belongs to the name that must be free, so "Scan" needs no suffix here although
  // Scan.specData lies in the same folder.
  EXPECT_EQ(library->createDataFolderForChromatogramSpectrumWithBaseName("Scan"),
            "/MassSpectrometry Data/Spectra/Scan.chromSpecData");
  EXPECT_EQ(library->createDataFolderForChromatogramWithBaseName("Run 1"),
            "/MassSpectrometry Data/Chromatograms/Run 1.chromData");
  fs::path chromatogram = root / "MassSpectrometry Data/Chromatograms/Run 1.chromData";
  // A chromatogram folder gets both subfolders when it is made, so later calls can hand out either
  // path.
  EXPECT_TRUE(fs::is_directory(chromatogram / "acquired"));
  EXPECT_TRUE(fs::is_directory(chromatogram / "derived"));
  EXPECT_TRUE(fs::is_directory(root / "MassSpectrometry Data/Spectra/Scan-0.specData"));
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("a/b"), "/MassSpectrometry Data/Spectra/a_b.specData")
      << "a base name never makes a subfolder";
}

TEST_F(DataLibraryTest, FreeItemNamesCountFromZero) {
  fs::path folder = root / "names";
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", "e", folder), "b.e") << "the folder is made";
  // The call returns a name and makes nothing under it, so the test occupies names itself. The
  // temporary stream creates an empty file and closes it at the end of the statement.
  std::ofstream(folder / "b.e");
  std::ofstream(folder / "b-0.e");
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", "e", folder), "b-1.e");
  std::ofstream(folder / "b");
  // Without an extension the name has no dot. "b" is taken, and b-0 is free even though b-0.e
  // exists.
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", std::nullopt, folder), "b-0");

  EXPECT_FALSE(DataLibrary::createItemNameWithBaseName("", "e", folder).has_value());
  EXPECT_FALSE(DataLibrary::createItemNameWithBaseName("..", std::nullopt, folder).has_value());
  // The folder argument is an existing plain file here. That is an error naming the file, and the
  // file is left in place.
  Expected<std::string> inFile = DataLibrary::createItemNameWithBaseName("b", "e", folder / "b.e");
  ASSERT_FALSE(inFile.has_value());
  EXPECT_THAT(inFile.error().message(), HasSubstr("b.e"));
}

TEST_F(DataLibraryTest, LibraryFolderIsMadeAgainWhenItWasRemoved) {
  fs::remove_all(root);
  EXPECT_EQ(library->URLforLibraryFolder(), root);
  EXPECT_TRUE(fs::is_directory(root));
}

TEST_F(DataLibraryTest, PlainFileWhereAFolderBelongsIsReplaced) {
  // The parent has to exist first, because a file stream makes no folders. Otherwise the next line
  // would fail silently and there would be no plain file to replace.
  fs::create_directories(root / "MassSpectrometry Data");
  std::ofstream(root / "MassSpectrometry Data/Spectra") << "not a folder";
  std::ofstream(root / "Temporary Data") << "not a folder";
  // For its own fixed folders the library removes the file in the way and its content is lost,
  // unlike createItemNameWithBaseName, which reports an error in that case.
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan.specData");
  EXPECT_EQ(library->URLforTemporaryDataFolder(), root / "Temporary Data");
  EXPECT_TRUE(fs::is_directory(root / "Temporary Data"));
}

TEST_F(DataLibraryTest, SpectrumFoldersOfAChromatogram) {
  // A stored folder path is used as it is and only the subfolder is added: true picks "acquired",
  // false picks "derived".
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram("/MassSpectrometry Data/Chromatograms/R.chromData",
                                                                 "R", true),
            "/MassSpectrometry Data/Chromatograms/R.chromData/acquired");
  // Without a stored folder every call makes a new one; the caller stores the path.
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(std::nullopt, std::nullopt, false),
            "/MassSpectrometry Data/Chromatograms/Chromatogram.chromData/derived");
  // "Chromatogram" is the base name when none is given. The call before this one took it, so this
  // one gets -0.
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(std::nullopt, std::nullopt, false),
            "/MassSpectrometry Data/Chromatograms/Chromatogram-0.chromData/derived");
  // Stored paths pass the same confinement check as other relative paths.
  EXPECT_FALSE(library->relativePathForSpectrumFolderOfChromatogram("/../outside", "R", true).has_value());
}

TEST_F(DataLibraryTest, RelativePathsAreConfinedToTheLibrary) {
  struct Case {
    const char* what;
    std::string path;
    std::optional<fs::path> expected;
  };
  // An expected nullopt means the path is refused. Any ".." component is enough for that, without
  // working out where the path ends: /a/../b would stay inside. The NUL case passes its length, 4,
  // because the string would otherwise end at the NUL and test the valid path "/a".
  const Case cases[] = {
      {"leading slash", "/MassSpectrometry Data/Spectra/x.specData", "MassSpectrometry Data/Spectra/x.specData"},
      {"no leading slash", "MassSpectrometry Data/Spectra/x.specData", "MassSpectrometry Data/Spectra/x.specData"},
      {"doubled slashes and dots", "//a/./b//", "a/b"},
      {"empty", "", std::nullopt},
      {"the library itself", "/", std::nullopt},
      {"dot", "/.", std::nullopt},
      {"parent", "/..", std::nullopt},
      {"parent inside", "/a/../../outside", std::nullopt},
      {"harmless parent is refused too", "/a/../b", std::nullopt},
      {"NUL byte", std::string("/a\0b", 4), std::nullopt},
  };
  for (const Case& c : cases) {
    Expected<fs::path> location = library->URLForRelativePath(c.path);
    if (c.expected) {
      ASSERT_TRUE(location.has_value()) << c.what << ": " << location.error().message();
      EXPECT_EQ(*location, root / *c.expected) << c.what;
    } else {
      EXPECT_FALSE(location.has_value()) << c.what;
    }
  }
  // The link points to the folder above the library. The path through it has no "..", so only
  // following the link shows that it leaves.
  fs::create_directory_symlink(root.parent_path(), root / "link");
  EXPECT_FALSE(library->URLForRelativePath("/link/elsewhere").has_value()) << "a symbolic link out of the library";

  // The way back from location to path works on names alone here: a/b was never made. The root has
  // no relative path, just as "/" is refused above.
  EXPECT_EQ(library->relativePathForURL(root / "a" / "b"), "/a/b");
  EXPECT_FALSE(library->relativePathForURL(root).has_value());
  EXPECT_FALSE(library->relativePathForURL(root.parent_path() / "other").has_value());
}

// Links are followed one by one, dangling ones included: a link to a name outside that does not
// exist yet leads out all the same, since whatever is made through it lands at its target.
TEST_F(DataLibraryTest, LinksLeadingOutAreRefusedEvenWhereTheirTargetIsNotYetMade) {
  const fs::path outside = root.parent_path() / "outside";
  fs::create_directories(root / "MassSpectrometry Data");
  fs::create_symlink(outside / "later", root / "dangling");
  // A relative target counts from the folder that holds the link, so from the root it reaches the
  // same outside folder.
  fs::create_symlink("../outside", root / "up");
  // Two steps are needed to see that this leads out: chain to dangling, then dangling to
  // outside/later. Looking at the first target alone would find a name inside the library.
  fs::create_symlink("dangling", root / "chain");
  // This link points to itself, so following it never reaches an end and the path has to be
  // refused.
  fs::create_symlink("loop", root / "loop");
  // The target does not exist either, but it lies inside the library, so a dangling link alone is
  // no ground for refusal.
  fs::create_symlink("MassSpectrometry Data/new", root / "inner");
  fs::create_symlink(root / "MassSpectrometry Data", root / "data");
  struct Case {
    const char* what;
    const char* path;
    bool inside;
  };
  const Case cases[] = {
      {"dangling link out", "/dangling", false},
      {"below a dangling link out", "/dangling/Run.chromData", false},
      {"relative link out", "/up/x", false},
      {"link to a dangling link out", "/chain", false},
      {"a loop", "/loop", false},
      {"dangling link inside", "/inner", true},
      {"link to a folder inside", "/data/Chromatograms", true},
  };
  for (const Case& c : cases) {
    Expected<fs::path> location = library->URLForRelativePath(c.path);
    EXPECT_EQ(location.has_value(), c.inside) << c.what;
    if (!location) {
      // The message quotes the path as the caller gave it, not the place a link led to.
      EXPECT_THAT(location.error().message(), HasSubstr(c.path)) << c.what;
    }
  }
  // Calls that make folders have to check the path before they create anything. A check made
  // afterwards would leave a folder outside, which the last line looks for.
  EXPECT_FALSE(library->ensureAvailabilityOfLibraryFolder("/dangling/sub").has_value());
  EXPECT_FALSE(library->relativePathForSpectrumFolderOfChromatogram("/dangling", "R", true).has_value());
  EXPECT_FALSE(fs::exists(outside)) << "nothing is made outside the library";
}

TEST_F(DataLibraryTest, CallersWithTheSameBaseNameEachGetAFolder) {
  constexpr int threads = 4;
  constexpr int foldersEach = 10;
  // The outer vector has its full size before the threads start, and each thread appends only to
  // its own inner vector, so no lock is needed.
  std::vector<std::vector<std::string>> made(threads);
  std::vector<std::thread> workers;
  // The index is captured by value, since the loop goes on changing it while the workers run.
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < foldersEach; ++i) {
        Expected<std::string> path = library->createDataFolderForSpectrumWithBaseName("Scan");
        if (path) made[t].push_back(*path);
      }
    });
  for (std::thread& worker : workers) worker.join();
  std::set<std::string> distinct;
  for (const auto& paths : made) distinct.insert(paths.begin(), paths.end());
  // 4 threads with 10 folders each must give 40 different paths. If two callers found the same
  // name free and both took it, the set would be smaller; a failed call adds no path and shows in
  // the same way.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * foldersEach));
}

// The data library knows runs and spectra only through the registered DataLibraryObjects; here a
// batch of the test model stands for a run and a sample of it for a spectrum.
class BatchesAsRuns final : public DataLibraryObjects {
public:
  bool isRun(const ManagedObject& object) const override { return object.entity().name() == "Batch"; }
  bool isSpectrum(const ManagedObject& object) const override { return object.entity().name() == "Sample"; }
  // No stored folder is reported, so the library makes a new one and takes the batch name as its
  // base name.
  Expected<RunFolder> runFolder(ManagedObject& run) const override {
    return RunFolder{std::nullopt, dynamic_cast<testing::Batch&>(run).name()};
  }
  // A sample without a batch gives null as a successful result, meaning a spectrum that belongs to
  // no run.
  Expected<ManagedObject*> runOfSpectrum(ManagedObject& spectrum) const override {
    return dynamic_cast<testing::Sample&>(spectrum).batch();
  }
  // The label serves as the path of the data file, so a test chooses the file by setting the
  // label.
  Expected<std::optional<std::string>> dataFileRelativePath(ManagedObject& spectrum) const override {
    return dynamic_cast<testing::Sample&>(spectrum).label();
  }
};

// The store file is that of the program whose services are asked, not of the delegate the process
// installed last; a program without a store has none.
TEST(DataLibraryStoreFile, IsThatOfTheServicesAsked) {
  testing::TestProcessDelegate withStore;
  withStore.openStore(testing::testModel());
  const fs::path store = withStore.URLForStore();
  ASSERT_FALSE(store.empty());
  // Being made last, this delegate is the one the process installed most recently. An answer taken
  // from it would be an empty path, and the first check would fail.
  const testing::TestProcessDelegate installedLater;
  EXPECT_EQ(DataLibrary::URLForStore(withStore.services()), store);
  EXPECT_EQ(DataLibrary::URLForStore(installedLater.services()), fs::path());
}

// The registered objects are one setting for the whole process, so tests that change it share this
// fixture. The library comes from the same delegate as the inserted objects.
class RegisteredObjectsTest : public ::testing::Test {
protected:
  // Each test starts without registered objects and gives back what the process had registered.
  void SetUp() override {
    // The old pointer has to be read before it is cleared, or TearDown would put back null.
    registeredBefore = DataLibraryObjects::registered();
    DataLibraryObjects::setRegistered(nullptr);
    testing::registerTestTransformers();
    delegate.openStore(testing::testModel());
    library = delegate.dataLibrary();
  }
  void TearDown() override { DataLibraryObjects::setRegistered(registeredBefore); }
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> made = delegate.managedObjectContext().insertNewObject<T>(entity);
    // EXPECT is used because a failing ASSERT returns without a value, which a function returning
    // T* does not allow.
    EXPECT_TRUE(made.has_value()) << made.error().message();
    return *made;
  }

  const DataLibraryObjects* registeredBefore = nullptr;
  testing::TestProcessDelegate delegate;
  DataLibrary* library = nullptr;
};

TEST_F(RegisteredObjectsTest, WithoutRegisteredObjectsNothingHasADataFolder) {
  ASSERT_EQ(DataLibraryObjects::registered(), nullptr);
  auto* batch = insert<testing::Batch>("Batch");
  batch->setName("Run");
  // With nothing registered, even a named batch is neither run nor spectrum. Both calls fail, each
  // with its own message.
  Expected<std::string> derived = library->relativePathForDerivedDataFolderOfDataObject(*batch);
  ASSERT_FALSE(derived.has_value());
  EXPECT_THAT(derived.error().message(), HasSubstr("has no folder for derived data"));
  Expected<std::string> acquired = library->relativePathForSpectrumFolderOfChromatogram(*batch, true);
  ASSERT_FALSE(acquired.has_value());
  EXPECT_THAT(acquired.error().message(), HasSubstr("is no chromatogram"));
}

TEST_F(RegisteredObjectsTest, RunsAndSpectraAreTheRegisteredOnes) {
  BatchesAsRuns objects;
  // A plain pointer is registered, so the object has to live through all the library calls below.
  DataLibraryObjects::setRegistered(&objects);
  auto* batch = insert<testing::Batch>("Batch");
  batch->setName("Run");
  auto* inBatch = insert<testing::Sample>("Sample");
  // The two samples take different routes: this one leads to the folder of its run, the other has
  // no run and depends on the path of its data file.
  inBatch->setBatch(batch);
  auto* alone = insert<testing::Sample>("Sample");
  // The last component, Scan, is the file and Scan.specData is the folder around it. The missing
  // leading slash is accepted, and the returned path has one.
  alone->setLabel("MassSpectrometry Data/Spectra/Scan.specData/Scan");

  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(*batch, true),
            "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*inBatch),
            "/MassSpectrometry Data/Chromatograms/Run-0.chromData/derived")
      << "a run without a stored folder gets a new one at every call";
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*alone),
            "/MassSpectrometry Data/Spectra/Scan.specData/derived");
  // A tag is neither run nor spectrum for the registered object, so it gets an error and no
  // folder.
  EXPECT_FALSE(library->relativePathForDerivedDataFolderOfDataObject(*insert<testing::Tag>("Tag")).has_value());
}

}  // namespace
}  // namespace tessivane
