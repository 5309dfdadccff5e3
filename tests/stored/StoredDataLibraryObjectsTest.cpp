// The folders for derived data of the system's stored runs and spectra, as the data library finds
// them through StoredDataLibraryObjects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "foundations/DataLibrary.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/StoredDataLibraryObjects.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test an open store and the library that the delegate provides. The tests compare
// relative paths, which begin with a slash at the library's folder, and use root to look at the
// same places on disk.
class DerivedDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    // Only borrowed: the delegate hands out the pointer and has to outlive its use.
    library = delegate.dataLibrary();
    root = library->URLforLibraryFolder();
  }
  template <typename T>
  T* insert(std::string_view entity) {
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
  // The list names its element type because the four pointers have different classes. Each object
  // reaches the run differently: as the run itself, as native spectrum, through the precursor
  // chromatogram and through the derived link.
  for (ManagedObject* object : std::initializer_list<ManagedObject*>{run, ms1, fragment, copy})
    EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*object),
              "/MassSpectrometry Data/Chromatograms/Run.chromData/derived")
        << object->entity().name();
  EXPECT_EQ(library->relativePathForSpectrumFolderOfChromatogram(*run, true),
            "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired");
  // The spectrum does belong to a run, but this call does not follow the link; it takes a
  // chromatogram or answers an error.
  EXPECT_FALSE(library->relativePathForSpectrumFolderOfChromatogram(*ms1, true).has_value()) << "not a chromatogram";
}

TEST_F(DerivedDataFolderTest, ChromatogramWithoutAFolderGetsANewOneAtEveryCall) {
  auto* run = insert<Chromatogram>("Chromatogram");
  run->setChromatogramName("Run 1");
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*run),
            "/MassSpectrometry Data/Chromatograms/Run 1.chromData/derived");
  // The first call has already created "Run 1.chromData", so the name is taken and the second call
  // appends "-0". This repeats as long as the run has no stored path.
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*run),
            "/MassSpectrometry Data/Chromatograms/Run 1-0.chromData/derived");
  EXPECT_TRUE(fs::is_directory(root / "MassSpectrometry Data/Chromatograms/Run 1-0.chromData/derived"));
  EXPECT_EQ(run->dataFolderRelativePath(), std::nullopt) << "the caller stores the path";
  auto* unnamed = insert<Chromatogram>("Chromatogram");
  // Without a name, the folder is called "Chromatogram".
  EXPECT_EQ(library->relativePathForDerivedDataFolderOfDataObject(*unnamed),
            "/MassSpectrometry Data/Chromatograms/Chromatogram.chromData/derived");
}

TEST_F(DerivedDataFolderTest, SpectrumWithoutChromatogramUsesTheFolderOfItsFile) {
  fs::create_directories(root / "MassSpectrometry Data/Spectra/Scan.specData");
  // The temporary stream closes at the end of the statement, so a plain file named "derived" is on
  // disk before the lookup, which has to put a folder in its place.
  std::ofstream(root / "MassSpectrometry Data/Spectra/Scan.specData/derived") << "a file in the folder's place";
  auto* spectrum = insert<Spectrum>("Spectrum");
  // This path has no leading slash, yet the answer below has one. The derived folder is placed
  // beside the data file, within Scan.specData.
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
  // The first ".." leads back to the library's folder and the second leaves it, so the path has to
  // be resolved to be recognised; its beginning looks like an ordinary one.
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
    // Each message has to contain the words of its own case, so that an error raised for another
    // reason does not pass.
    EXPECT_THAT(path.error().message(), HasSubstr(c.message)) << c.what;
  }
  // This is where "/../../outside" leads from the library's folder, two levels up. The error must
  // come before any folder is created there.
  EXPECT_FALSE(fs::exists(root.parent_path().parent_path() / "outside"));
}

}  // namespace
}  // namespace tessivane
