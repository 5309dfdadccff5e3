// DataLibrary: the folders of the data library, free names, the folders for derived data of stored
// objects, and library-relative paths confined to the library.
#include "foundations/DataLibrary.h"

#include <fstream>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundations/ApplicationDataContainer.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class DataLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Expected<std::shared_ptr<DataLibrary>> made = DataLibrary::create();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    library = *made;
    root = library->URLforLibraryFolder();
  }
  void TearDown() override { fs::remove_all(root); }

  std::shared_ptr<DataLibrary> library;
  fs::path root;
};

TEST_F(DataLibraryTest, MakesDataFoldersUnderFreeNames) {
  EXPECT_EQ(root, ApplicationDataContainer::storeDirectory());
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan.specData");
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan-0.specData");
  EXPECT_EQ(library->createDataFolderForChromatogramSpectrumWithBaseName("Scan"),
            "/MassSpectrometry Data/Spectra/Scan.chromSpecData");
  EXPECT_EQ(library->createDataFolderForChromatogramWithBaseName("Run 1"),
            "/MassSpectrometry Data/Chromatograms/Run 1.chromData");
  fs::path chromatogram = root / "MassSpectrometry Data/Chromatograms/Run 1.chromData";
  EXPECT_TRUE(fs::is_directory(chromatogram / "acquired"));
  EXPECT_TRUE(fs::is_directory(chromatogram / "derived"));
  EXPECT_TRUE(fs::is_directory(root / "MassSpectrometry Data/Spectra/Scan-0.specData"));
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("a/b"), "/MassSpectrometry Data/Spectra/a_b.specData")
      << "a base name never makes a subfolder";
}

TEST_F(DataLibraryTest, FreeItemNamesCountFromZero) {
  fs::path folder = root / "names";
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", "e", folder), "b.e") << "the folder is made";
  std::ofstream(folder / "b.e");
  std::ofstream(folder / "b-0.e");
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", "e", folder), "b-1.e");
  std::ofstream(folder / "b");
  EXPECT_EQ(DataLibrary::createItemNameWithBaseName("b", std::nullopt, folder), "b-0");

  EXPECT_FALSE(DataLibrary::createItemNameWithBaseName("", "e", folder).has_value());
  EXPECT_FALSE(DataLibrary::createItemNameWithBaseName("..", std::nullopt, folder).has_value());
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
  fs::create_directories(root / "MassSpectrometry Data");
  std::ofstream(root / "MassSpectrometry Data/Spectra") << "not a folder";
  std::ofstream(root / "Temporary Data") << "not a folder";
  EXPECT_EQ(library->createDataFolderForSpectrumWithBaseName("Scan"), "/MassSpectrometry Data/Spectra/Scan.specData");
  EXPECT_EQ(library->URLforTemporaryDataFolder(), root / "Temporary Data");
  EXPECT_TRUE(fs::is_directory(root / "Temporary Data"));
}

TEST_F(DataLibraryTest, SpectrumFoldersOfAChromatogram) {
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram("/MassSpectrometry Data/Chromatograms/R.chromData",
                                                                 "R", true),
            "/MassSpectrometry Data/Chromatograms/R.chromData/acquired");
  // Without a stored folder every call makes a new one; the caller stores the path.
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(std::nullopt, std::nullopt, false),
            "/MassSpectrometry Data/Chromatograms/Chromatogram.chromData/derived");
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(std::nullopt, std::nullopt, false),
            "/MassSpectrometry Data/Chromatograms/Chromatogram-0.chromData/derived");
  EXPECT_FALSE(library->relativePathForSpectrumFolderOfChromatogram("/../outside", "R", true).has_value());
}

TEST_F(DataLibraryTest, RelativePathsAreConfinedToTheLibrary) {
  struct Case {
    const char* what;
    std::string path;
    std::optional<fs::path> expected;
  };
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
  fs::create_directory_symlink(root.parent_path(), root / "link");
  EXPECT_FALSE(library->URLForRelativePath("/link/elsewhere").has_value()) << "a symbolic link out of the library";

  EXPECT_EQ(library->relativePathForURL(root / "a" / "b"), "/a/b");
  EXPECT_FALSE(library->relativePathForURL(root).has_value());
  EXPECT_FALSE(library->relativePathForURL(root.parent_path() / "other").has_value());
}

TEST_F(DataLibraryTest, CallersWithTheSameBaseNameEachGetAFolder) {
  constexpr int threads = 4;
  constexpr int foldersEach = 10;
  std::vector<std::vector<std::string>> made(threads);
  std::vector<std::thread> workers;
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
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * foldersEach));
}

class DerivedDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library = delegate.dataLibrary();
    root = library->URLforLibraryFolder();
  }
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> made = delegate.managedObjectContext().insertNewObject<T>(entity);
    EXPECT_TRUE(made.has_value()) << made.error().message();
    return *made;
  }

  testing::TestProcessDelegate delegate;
  DataLibrary* library = nullptr;
  fs::path root;
};

TEST_F(DerivedDataFolderTest, ChromatogramsAndTheirSpectraShareTheDerivedFolder) {
  auto* run = insert<Chromatogram>("Chromatogram");
  run->setDataFolderRelativePath("/MassSpectrometry Data/Chromatograms/Run.chromData");
  auto* ms1 = insert<Spectrum>("Spectrum");
  ms1->setChromatogramNative(run);
  auto* fragment = insert<FragmentSpectrum>("FragmentSpectrum");
  fragment->setPrecursorChromatogram(run);
  auto* copy = insert<Spectrum>("Spectrum");
  copy->setChromatogramDerived(run);
  for (ManagedObject* object : std::initializer_list<ManagedObject*>{run, ms1, fragment, copy})
    EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*object),
              "/MassSpectrometry Data/Chromatograms/Run.chromData/derived")
        << object->entity().name();
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(*run, true),
            "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired");
  EXPECT_FALSE(library->relativePathForSpectrumFolderOfChromatogram(*ms1, true).has_value()) << "not a chromatogram";
}

TEST_F(DerivedDataFolderTest, ChromatogramWithoutAFolderGetsANewOneAtEveryCall) {
  auto* run = insert<Chromatogram>("Chromatogram");
  run->setChromatogramName("Run 1");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*run),
            "/MassSpectrometry Data/Chromatograms/Run 1.chromData/derived");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*run),
            "/MassSpectrometry Data/Chromatograms/Run 1-0.chromData/derived");
  EXPECT_TRUE(fs::is_directory(root / "MassSpectrometry Data/Chromatograms/Run 1-0.chromData/derived"));
  EXPECT_EQ(run->dataFolderRelativePath(), std::nullopt) << "the caller stores the path";
  auto* unnamed = insert<Chromatogram>("Chromatogram");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*unnamed),
            "/MassSpectrometry Data/Chromatograms/Chromatogram.chromData/derived");
}

TEST_F(DerivedDataFolderTest, SpectrumWithoutChromatogramUsesTheFolderOfItsFile) {
  fs::create_directories(root / "MassSpectrometry Data/Spectra/Scan.specData");
  std::ofstream(root / "MassSpectrometry Data/Spectra/Scan.specData/derived") << "a file in the folder's place";
  auto* spectrum = insert<Spectrum>("Spectrum");
  spectrum->setDataFileRelativePath("MassSpectrometry Data/Spectra/Scan.specData/Scan");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*spectrum),
            "/MassSpectrometry Data/Spectra/Scan.specData/derived");
  EXPECT_TRUE(fs::is_directory(root / "MassSpectrometry Data/Spectra/Scan.specData/derived"));
}

TEST_F(DerivedDataFolderTest, ObjectsWithoutADerivedFolderAreErrors) {
  struct Case {
    const char* what;
    ManagedObject* object;
    const char* message;
  };
  auto* withoutFile = insert<Spectrum>("Spectrum");
  auto* escaping = insert<Spectrum>("Spectrum");
  escaping->setDataFileRelativePath("/../../outside/Scan");
  auto* escapingRun = insert<Chromatogram>("Chromatogram");
  escapingRun->setDataFolderRelativePath("/MassSpectrometry Data/../../outside.chromData");
  const Case cases[] = {
      {"another entity", insert<DataCollection>("DataCollection"), "DataCollection"},
      {"a spectrum without data file", withoutFile, "has no data file"},
      {"a spectrum file outside the library", escaping, "refused"},
      {"a chromatogram folder outside the library", escapingRun, "refused"},
  };
  for (const Case& c : cases) {
    Expected<std::string> path = library->relativePathForDerivedDataFolderOfDataObject(*c.object);
    ASSERT_FALSE(path.has_value()) << c.what;
    EXPECT_THAT(path.error().message(), HasSubstr(c.message)) << c.what;
  }
  EXPECT_FALSE(fs::exists(root.parent_path().parent_path() / "outside"));
}

}  // namespace
}  // namespace tessivane
