// RunSpectrumFiles: a run's files read by name inside folders confined once answer exactly what a
// spectrum's own read answers (its whole path confined to the library, then read): the same
// bytes, the same silent absence for refused paths and missing files, an error for the rest.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/datafiles/StoredPointsCache.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

enum class Outcome { bytes, none, error };

struct Answer {
  Outcome outcome;
  Data bytes;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer answerOf(const Expected<std::optional<Data>>& read) {
  if (!read) return {Outcome::error, {}};
  if (!*read) return {Outcome::none, {}};
  return {Outcome::bytes, **read};
}

// What a spectrum's own read gives for the path.
Answer confinedSingleRead(const DataLibrary& library, const std::string& path) {
  Expected<fs::path> location = library.URLForRelativePath(path);
  if (!location) return {Outcome::none, {}};
  Expected<Data> bytes = DataPointsFile::read(*location);
  if (!bytes) return {bytes.error().is(Error::Code::notFound) ? Outcome::none : Outcome::error, {}};
  return {Outcome::bytes, *bytes};
}

void writeFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string keptBytesOf(const RunSpectrumFiles& files, const std::string& path) {
  Expected<std::shared_ptr<const KeptPointsFile>> kept = files.readKept(path);
  if (!kept || *kept == nullptr) return "<none>";
  return std::string((*kept)->bytes().begin(), (*kept)->bytes().end());
}

// Another program replaces the file under its name (each content of another length, so that the
// file tells itself apart even where the file system hands out the same inode again).
void replaceFile(const fs::path& file, const std::string& content) {
  fs::remove(file);
  writeFile(file, content);
}

TEST(RunSpectrumFiles, AnswersWhatAConfinedSingleReadAnswers) {
  Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
  ASSERT_TRUE(library.has_value()) << library.error().message();
  const fs::path root = (*library)->URLforLibraryFolder();
  const fs::path outside = root.parent_path() / "outside-of-library";
  const fs::path acquired = root / "MassSpectrometry Data" / "Chromatograms" / "Run.chromData" / "acquired";
  writeFile(acquired / "spectrum-1.specData", "first");
  writeFile(acquired / "spectrum-2.specData", "second");
  writeFile(root / "MassSpectrometry Data" / "Spectra" / "other.specData", "elsewhere inside");
  writeFile(outside / "secret.specData", "outside");
  fs::create_directories(acquired / "folder.specData");
  fs::create_symlink(root / "MassSpectrometry Data" / "Spectra" / "other.specData", acquired / "inside-link.specData");
  fs::create_symlink(outside / "secret.specData", acquired / "outside-link.specData");
  fs::create_symlink(outside / "later.specData", acquired / "dangling-out.specData");
  fs::create_directory_symlink(outside, root / "MassSpectrometry Data" / "Chromatograms" / "Out.chromData");

  struct Case {
    const char* what;
    std::string path;
    Outcome expected;
  };
  const std::string run = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/";
  const Case cases[] = {
      {"a file of the run", run + "spectrum-1.specData", Outcome::bytes},
      {"another file of the same folder", run + "spectrum-2.specData", Outcome::bytes},
      {"without the leading slash", run.substr(1) + "spectrum-1.specData", Outcome::bytes},
      {"a missing file", run + "spectrum-3.specData", Outcome::none},
      {"a missing folder", "/MassSpectrometry Data/Chromatograms/Gone.chromData/acquired/s.specData", Outcome::none},
      {"a link to a file inside the library", run + "inside-link.specData", Outcome::bytes},
      {"a link to a file outside", run + "outside-link.specData", Outcome::none},
      {"a dangling link out", run + "dangling-out.specData", Outcome::none},
      {"a folder that links out", "/MassSpectrometry Data/Chromatograms/Out.chromData/secret.specData", Outcome::none},
      {"a parent component", run + "../../Run.chromData/acquired/spectrum-1.specData", Outcome::none},
      {"a folder as the file", run + "folder.specData", Outcome::error},
      {"a file in the library folder itself", "/loose.specData", Outcome::none},
      {"a name of dots", run + "..", Outcome::none},
  };
  const RunSpectrumFiles files(**library);
  for (const Case& c : cases) {
    const Answer answer = answerOf(files.read(c.path));
    EXPECT_EQ(answer.outcome, c.expected) << c.what;
    EXPECT_EQ(answer, confinedSingleRead(**library, c.path)) << c.what;
  }
  EXPECT_EQ(answerOf(files.read(run + "spectrum-1.specData")).bytes, Data({'f', 'i', 'r', 's', 't'}));
  fs::remove_all(outside);
  fs::remove_all(root);
}

// The other programs of the store (an import service, the deletion program) change files without
// telling this process: a kept file is answered only while it is still the file read.
TEST(RunSpectrumFiles, FilesChangedByAnotherProgramAreReadAnew) {
  Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
  ASSERT_TRUE(library.has_value()) << library.error().message();
  const fs::path root = (*library)->URLforLibraryFolder();
  const fs::path folder = root / "MassSpectrometry Data" / "Chromatograms" / "Run.chromData" / "acquired";
  const std::string path = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/spectrum-1.specData";
  auto keptBytes = [&](const RunSpectrumFiles& files) { return keptBytesOf(files, path); };
  writeFile(folder / "spectrum-1.specData", "first run");
  const RunSpectrumFiles files(**library);
  EXPECT_EQ(keptBytes(files), "first run");
  EXPECT_EQ(keptBytes(files), "first run");

  fs::remove(folder / "spectrum-1.specData");  // rewritten under its name, longer
  writeFile(folder / "spectrum-1.specData", "second run!");
  EXPECT_EQ(keptBytes(files), "second run!");

  fs::remove_all(folder.parent_path());  // the run deleted, a new one made under the same names
  writeFile(folder / "spectrum-1.specData", "third");
  EXPECT_EQ(keptBytes(files), "third");
  EXPECT_EQ(answerOf(files.read(path)).bytes, Data({'t', 'h', 'i', 'r', 'd'}));

  fs::remove_all(folder.parent_path());
  EXPECT_EQ(keptBytes(files), "<none>");
  fs::remove_all(root);
}

class RunSpectrumFilesOfAStore : public testing::RunStoreTest {};

// The files of a store's runs are read from the data library of the services lent to that store,
// whatever delegate the process installed last; a context on no store lent services has none.
TEST_F(RunSpectrumFilesOfAStore, ReadFromTheLibraryLentToTheStore) {
  const std::string path = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/spectrum-1.specData";
  writeFile(library().URLforLibraryFolder() / path.substr(1), "lent");
  const testing::TestProcessDelegate installedLater;  // without a library
  const Data lent{'l', 'e', 'n', 't'};

  Expected<std::unique_ptr<RunSpectrumFiles>> ofContext = RunSpectrumFiles::of(&context());
  ASSERT_TRUE(ofContext.has_value()) << ofContext.error().message();
  EXPECT_EQ(answerOf((*ofContext)->read(path)).bytes, lent);
  Expected<std::unique_ptr<RunSpectrumFiles>> ofServices = RunSpectrumFiles::of(delegate_.services());
  ASSERT_TRUE(ofServices.has_value()) << ofServices.error().message();
  EXPECT_EQ(answerOf((*ofServices)->read(path)).bytes, lent);
  const std::shared_ptr<const RunSpectrumFiles> shared = RunSpectrumFiles::sharedOf(&context());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(keptBytesOf(*shared, path), "lent");

  const ManagedObjectContext storeless(ManagedObjectContext::ConcurrencyType::privateQueue);
  for (const ManagedObjectContext* unlent : {static_cast<const ManagedObjectContext*>(nullptr), &storeless}) {
    EXPECT_FALSE(RunSpectrumFiles::of(unlent).has_value());
    EXPECT_EQ(RunSpectrumFiles::sharedOf(unlent), nullptr);
  }
  EXPECT_FALSE(RunSpectrumFiles::of(installedLater.services()).has_value()) << "a delegate without a library";
}

// A library with one spectrum file of a run, "first run", read through a RunSpectrumFiles.
class CheckedFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Expected<std::shared_ptr<DataLibrary>> created = DataLibrary::create();
    ASSERT_TRUE(created.has_value()) << created.error().message();
    library = *created;
    root = library->URLforLibraryFolder();
    file = root / "MassSpectrometry Data" / "Chromatograms" / "Run.chromData" / "acquired" / "s-1.specData";
    files = std::make_unique<RunSpectrumFiles>(*library);
    writeFile(file, "first run");
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  const std::string path = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/s-1.specData";
  std::shared_ptr<DataLibrary> library;
  fs::path root;
  fs::path file;
  std::unique_ptr<RunSpectrumFiles> files;
};

// A thread holding a CheckedKeptFiles checks each file against the disk once in that stretch: a
// file another program replaces meanwhile is read again from the next stretch on; one this process
// changes, at once; on other threads, at every read.
TEST_F(CheckedFilesTest, WithinAStretchOfCheckedFilesAFileIsCheckedOnce) {
  {
    const CheckedKeptFiles stretch;
    EXPECT_EQ(keptBytesOf(*files, path), "first run");
    replaceFile(file, "second run!");
    EXPECT_EQ(keptBytesOf(*files, path.substr(1)), "first run") << "checked once in the stretch, however named";
    replaceFile(file, "third");
    StoredPointsCache::filesChanged();  // as this process's writers do
    EXPECT_EQ(keptBytesOf(*files, path), "third");
    replaceFile(file, "fourth!");
    EXPECT_EQ(keptBytesOf(*files, path), "third");
    EXPECT_EQ(std::async(std::launch::async, [&] { return keptBytesOf(*files, path); }).get(), "fourth!")
        << "another thread checks every read";
  }
  EXPECT_EQ(keptBytesOf(*files, path), "fourth!") << "the next stretch, or none, checks again";
  {
    const CheckedKeptFiles next;
    EXPECT_EQ(keptBytesOf(*files, path), "fourth!");
    fs::remove(file);
    EXPECT_EQ(keptBytesOf(*files, path), "fourth!");
  }
  EXPECT_EQ(keptBytesOf(*files, path), "<none>");
}

// Files named by their position in a list are checked as by name: once per stretch, at once again
// after this process's changes.
TEST_F(CheckedFilesTest, WithinAStretchAFileAtAPositionOfAListIsCheckedOnce) {
  const auto keptAt = [&](const KeptFilePosition& at) {
    Expected<std::shared_ptr<const KeptPointsFile>> kept = files->readKept(path, at);
    if (!kept || *kept == nullptr) return std::string("<none>");
    return std::string((*kept)->bytes().begin(), (*kept)->bytes().end());
  };
  const auto list = std::make_shared<const int>(1);
  const KeptFilePosition at{list, 3};
  EXPECT_EQ(keptAt(at), "first run") << "no stretch";
  replaceFile(file, "second run!");
  EXPECT_EQ(keptAt(at), "second run!") << "no stretch: every read is checked";
  const CheckedKeptFiles stretch;
  EXPECT_EQ(keptAt(at), "second run!");
  replaceFile(file, "third");
  EXPECT_EQ(keptAt(at), "second run!") << "checked once in the stretch";
  EXPECT_EQ(keptAt(KeptFilePosition{list, 4}), "second run!") << "checked by name already";
  StoredPointsCache::filesChanged();
  EXPECT_EQ(keptAt(at), "third");
  replaceFile(file, "fourth!");
  EXPECT_EQ(keptAt(at), "third");
  EXPECT_EQ(keptAt(KeptFilePosition{std::make_shared<const int>(2), 3}), "third") << "another list: found by name";
}

// A stretch holds the files it checked weakly: what the shared cache lets go of is freed, and read
// again (and checked again) when asked for.
TEST_F(CheckedFilesTest, AStretchOfCheckedFilesKeepsNoBytesAlive) {
  const CheckedKeptFiles stretch;
  Expected<std::shared_ptr<const KeptPointsFile>> first = files->readKept(path);
  ASSERT_TRUE(first.has_value() && *first != nullptr);
  const std::weak_ptr<const KeptPointsFile> firstHeld = *first;
  first = std::shared_ptr<const KeptPointsFile>();
  {
    const StoredPointsCache::WorkingSet few(0);  // the shared cache lets go of all but the latest
    StoredPointsCache& cache = StoredPointsCache::shared();
    for (int i = 0; i < 400; ++i)
      cache.keep("/checked-files-test", fmt::format("other/s-{}.specData", i), cache.generation(),
                 StoredPointsCache::FileIdentity{.inode = static_cast<std::uint64_t>(i)},
                 std::make_shared<const KeptPointsFile>(Data{1, 2, 3}));
  }
  EXPECT_TRUE(firstHeld.expired());
  replaceFile(file, "second run!");
  EXPECT_EQ(keptBytesOf(*files, path), "second run!");
}

// A read of one window answers what a decode around the whole file answers (points, grid indexes,
// damage), reading no further into the file than the window needs, and keeps nothing; so does a
// read of all the points unkept.
TEST_F(CheckedFilesTest, AWindowReadAnswersWhatTheWholeFileAnswersAndKeepsNothing) {
  SpectrumModel grid;
  grid.setXAxisModelCoefficients({100.0, 0.01});
  std::vector<XYPoint> points;
  for (std::int64_t index = 0, i = 0; i < 20000; ++i) {
    index += i % 7 == 0 ? 3 + i % 50 : 1;
    points.push_back({grid.xForIndex(index), static_cast<double>(i % 113 + 1)});
  }
  const float threshold = DataPointsSummary::of(points).storedYMax;
  const Data bytes = DataPointsCodec::encode(points, threshold, grid).value();
  ASSERT_GT(bytes.size(), std::size_t{64} << 10) << "larger than the first pieces read";
  Data damaged = bytes;
  damaged.resize(bytes.size() / 2 & ~std::size_t{1});
  const std::string damagedPath = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/cut.specData";
  const std::string missingPath = "/MassSpectrometry Data/Chromatograms/Run.chromData/acquired/none.specData";
  ASSERT_TRUE(DataPointsFile::write(file, bytes).has_value());
  ASSERT_TRUE(DataPointsFile::write(root / damagedPath.substr(1), damaged).has_value());
  StoredPointsCache::shared().dropKeptFiles();

  const double last = points.back().x;
  const std::pair<double, double> windows[] = {
      {points[10].x, points[12].x}, {points[9000].x - 0.005, points[9100].x}, {last - 1.0, last}, {50.0, 90.0},
      {last + 1.0, last + 2.0},     {points[100].x, last + 5.0},             {2.0, 1.0}};
  Data scratch;
  const std::pair<std::string, const Data*> reads[] = {{path, &bytes}, {damagedPath, &damaged}};
  for (const auto& [lo, hi] : windows) {
    for (const auto& [readPath, whole] : reads) {
      std::vector<std::uint64_t> wholeIndexes, readIndexes;
      const Expected<std::vector<XYPoint>> expected =
          DataPointsCodec::decodeAround(*whole, threshold, grid, lo, hi, &wholeIndexes);
      const Expected<std::vector<XYPoint>> read =
          files->decodeAround(readPath, threshold, grid, lo, hi, &readIndexes, scratch);
      ASSERT_EQ(read.has_value(), expected.has_value()) << readPath << " " << lo << " to " << hi;
      if (!read) continue;
      EXPECT_EQ(*read, *expected) << readPath << " " << lo << " to " << hi;
      EXPECT_EQ(readIndexes, wholeIndexes) << readPath << " " << lo << " to " << hi;
    }
  }
  // Several windows from one read, each answering what it answers alone: in any order, and before
  // the damage of a damaged file.
  using Windows = std::vector<std::pair<double, double>>;
  Windows ascending(std::begin(windows), std::end(windows));
  std::sort(ascending.begin(), ascending.end());
  const Windows lists[] = {
      ascending,
      Windows(std::begin(windows), std::end(windows)),
      {{points[10].x, points[12].x}, {points[5000].x, points[5003].x}, {points[8000].x, points[8050].x}}};
  for (const Windows& list : lists) {
    for (const auto& [readPath, whole] : reads) {
      std::vector<std::vector<XYPoint>> expected;
      bool damagedOnTheWay = false;
      for (const auto& [lo, hi] : list) {
        Expected<std::vector<XYPoint>> alone = DataPointsCodec::decodeAround(*whole, threshold, grid, lo, hi);
        damagedOnTheWay = damagedOnTheWay || !alone;
        if (alone) expected.push_back(std::move(*alone));
      }
      const Expected<std::vector<std::vector<XYPoint>>> each =
          files->decodeAroundEach(readPath, threshold, grid, list, scratch);
      ASSERT_EQ(each.has_value(), !damagedOnTheWay) << readPath << ", " << list.size() << " windows";
      if (each) {
        EXPECT_EQ(*each, expected) << readPath << ", " << list.size() << " windows";
      }
    }
  }
  for (const auto& [readPath, whole] : reads) {
    std::vector<std::uint64_t> wholeIndexes, readIndexes;
    const Expected<std::vector<XYPoint>> expected = DataPointsCodec::decode(*whole, threshold, grid, &wholeIndexes);
    const Expected<std::vector<XYPoint>> read = files->decode(readPath, threshold, grid, &readIndexes, scratch);
    ASSERT_EQ(read.has_value(), expected.has_value()) << readPath << " whole";
    if (!read) continue;
    EXPECT_EQ(*read, *expected) << readPath << " whole";
    EXPECT_EQ(readIndexes, wholeIndexes) << readPath << " whole";
  }
  EXPECT_TRUE(files->decodeAround(path, threshold, grid, points[10].x, points[12].x, nullptr, scratch).has_value());
  EXPECT_LT(scratch.size(), bytes.size() / 2) << "a window near the start reads the start";
  EXPECT_EQ(files->decodeAround(missingPath, threshold, grid, 0.0, 1.0, nullptr, scratch).value(),
            std::vector<XYPoint>())
      << "a missing file has no points";
  EXPECT_EQ(StoredPointsCache::shared().keptFiles(), 0u);
}

}  // namespace
}  // namespace tessivane
