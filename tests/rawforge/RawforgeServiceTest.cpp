// The service process: started as the application starts it, it asks for the store and the
// defaults, analyses and imports files, reports progress to the application's window, answers an
// empty request at once, refuses a store outside the data library, and ends with its connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <regex>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "foundations/ImportMark.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "foundations/protocols/ProgressDictionaryReceiver.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "rawforge/FileSpectra.h"
#include "rawforge/MzIntensityText.h"
#include "rawforge/MzMLTestRun.h"
#include "rawforge/RawforgeErrors.h"
#include "platform/store/FetchRequest.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

class RawforgeServiceTest : public ::testing::Test {
protected:
  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  void launch(Value storeReference) {
    Expected<void> launched =
        application_.launch("rawforge", TESSIVANE_RAWFORGE_DIR, RawforgeProtocol::interface(),
                            RawforgeManagerProtocol::interface(), std::move(storeReference),
                            Value::Dictionary{{"NumberOfXLabelDigits", 3}});
    ASSERT_TRUE(launched.has_value()) << launched.error().message();
  }

  Expected<Value::Array> callAndWait(std::string_view method, Value::Array arguments) {
    return application_.callAndWait(method, std::move(arguments));
  }

  Value storeReference() { return reference(delegate_.URLForStore()); }

  static Value reference(const std::filesystem::path& path) { return testing::ServiceTestApplication::reference(path); }

  // Analyses the files through the program and sends the analysis back for import, as the
  // application does; the import's reply.
  Value::Array analyseAndImport(const std::vector<std::filesystem::path>& files);
  void importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra);
  // The run of the store named by the URI of an import's reply.
  Chromatogram* storedRun(const Value& uri);

  testing::TestProcessDelegate delegate_;
  testing::ServiceTestApplication application_;
};

TEST_F(RawforgeServiceTest, AnalysesAndImportsFilesThenEndsWithItsConnection) {
  launch(storeReference());
  testing::TemporaryFolder folder("chosen");
  std::filesystem::create_directory(folder.path() / "a folder");
  std::filesystem::path dta = testing::testDataPath("massdata/DTAFile_test.dta");
  Expected<Value::Array> analysis =
      callAndWait(RawforgeProtocol::analyzeFilesForImport,
                  {Value(Value::Array{reference(testing::testDataPath("xml/tiny.pwiz.1.1.mzML")),
                                      reference(folder.path() / "a folder"), reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  ASSERT_EQ(dictionaries.size(), 2u) << "the folder is left out";
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "mzML");
  Value::Dictionary textFile = *dictionaries[1].dictionaryValue();
  EXPECT_EQ(*textFile.at("typeOfData").stringValue(), "m/z-intensity pairs");

  Expected<Value::Array> imported =
      callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(textFile)})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ(imported->size(), 4u);
  EXPECT_TRUE((*imported)[2].arrayValue()->empty()) << errorFromValue((*imported)[2].arrayValue()->front())->description();
  EXPECT_EQ((*imported)[3], Value(false));
  ASSERT_EQ((*imported)[0].arrayValue()->size(), 1u);
  std::optional<ManagedObjectID> spectrum =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
          *(*imported)[0].arrayValue()->front().stringValue());
  ASSERT_TRUE(spectrum.has_value()) << "the URI names an object of the application's store";
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] { EXPECT_TRUE(context.existingObjectWithID(*spectrum).has_value()); });
  EXPECT_THAT(application_.recorded(), ::testing::ElementsAre("open", "message Importing Mass Data", "close"))
      << "the reply comes after the progress window has closed";
  EXPECT_FALSE(application_.window().state().visible);

  Expected<Value::Array> empty = callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{})});
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*empty, (Value::Array{Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(false)}));

  application_.connection().invalidate();
  std::optional<int> status = application_.connection().waitForProcessExit(testing::servicePatience);
  ASSERT_TRUE(status.has_value()) << "the service ends with its connection";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// An mzML file, as the analysis describes it, is imported by the program as one chromatogram of the
// application's store.
// Analyses and imports one file through the program, as the application does: one chromatogram of
// numberOfSpectra MS1 spectra, with its first map.
Value::Array RawforgeServiceTest::analyseAndImport(const std::vector<std::filesystem::path>& files) {
  Value::Array references;
  for (const std::filesystem::path& file : files) references.push_back(reference(file));
  Expected<Value::Array> analysis = callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(references)});
  EXPECT_TRUE(analysis.has_value()) << analysis.error().message();
  if (!analysis) return {};
  EXPECT_EQ((*analysis)[0].arrayValue()->size(), files.size());
  Expected<Value::Array> imported = callAndWait(RawforgeProtocol::importMassDataFiles, {(*analysis)[0]});
  EXPECT_TRUE(imported.has_value()) << imported.error().message();
  if (!imported || imported->size() != 4) return {};
  return *imported;
}

Chromatogram* RawforgeServiceTest::storedRun(const Value& uri) {
  std::optional<ManagedObjectID> id =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*uri.stringValue());
  if (!id) return nullptr;
  Expected<ManagedObject*> run = delegate_.managedObjectContext().existingObjectWithID(*id);
  return run ? dynamic_cast<Chromatogram*>(*run) : nullptr;
}

void RawforgeServiceTest::importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra) {
  launch(storeReference());
  const Value::Array imported = analyseAndImport({file});
  ASSERT_EQ(imported.size(), 4u);
  // The run is too short for its separation to be characterised: that is said, and the import goes on.
  for (const Value& value : *imported[2].arrayValue()) {
    Expected<Error> error = errorFromValue(value);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 27) << error->description();
  }
  ASSERT_EQ(imported[1].arrayValue()->size(), 1u);
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] {
    Chromatogram* stored = storedRun(imported[1].arrayValue()->front());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->numberOfSpectra(), numberOfSpectra);
    EXPECT_TRUE(stored->mapData().has_value()) << "the first map is made in the service";
    // The run's mark stays until the application has announced the run.
    const std::filesystem::path mark = ImportMark::inFolder(
        delegate_.dataLibrary()->URLForRelativePath(stored->dataFolderRelativePath().value_or("")).value());
    EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::left);
    AbandonedImportRemoval::settleAnnounced(std::vector<ManagedObject*>{stored}, *delegate_.dataLibrary());
    EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::none);
  });
}

TEST_F(RawforgeServiceTest, ImportsAnMzMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/tiny.pwiz.1.1.mzML"), 3);
}

TEST_F(RawforgeServiceTest, ImportsAnMzXMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/MzXMLFile_1.mzXML"), 3);
}

// What the stored points of a spectrum keep of the file's points (those of an intensity other than
// 0): centroids each on a point of its own within 1 ppm of its m/z (a point below m/z 1 excepted,
// which no grid of powers holds), profile points each within half a grid step of a stored point.
std::string differenceFromFile(std::vector<XYPoint> stored, std::vector<double> mz, std::vector<double> intensity,
                               bool centroided, const SpectrumModel& model) {
  std::vector<std::pair<double, double>> file;
  for (std::size_t i = 0; i < std::min(mz.size(), intensity.size()); ++i)
    if (intensity[i] != 0) file.emplace_back(mz[i], intensity[i]);
  std::ranges::sort(file);
  // A lone point is stored with a companion 1 m/z above it, of an intensity next to 0.
  if (file.size() == 1 && stored.size() == 2 && std::abs(stored[1].y) < 1e-30) stored.pop_back();
  // An intensity before a gap is kept offset by twice the spectrum's largest, in single precision.
  double largest = 0;
  for (const auto& [x, y] : file) largest = std::max(largest, std::abs(y));
  const double intensityTolerance = 3 * 1.2e-7 * largest;
  if (centroided) {
    if (stored.size() != file.size()) return fmt::format("{} points stored of {}", stored.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (file[i].first >= 1.0 && std::abs(stored[i].x - file[i].first) > 1e-6 * file[i].first)
        return fmt::format("the centroid at m/z {} is stored at {}", file[i].first, stored[i].x);
      if (std::abs(stored[i].y - file[i].second) > intensityTolerance)
        return fmt::format("the centroid at m/z {} has the intensity {}, not {}", file[i].first, stored[i].y,
                           file[i].second);
    }
    return {};
  }
  if (stored.size() > file.size()) return fmt::format("{} points stored of {}", stored.size(), file.size());
  // Each file point goes to its nearest stored point, within half a grid step; a stored point keeps
  // the largest intensity of those that go to it.
  std::vector<double> largestOfPoint(stored.size(), -HUGE_VAL);
  for (const auto& [x, y] : file) {
    auto nearest = std::ranges::min_element(stored, {}, [x](const XYPoint& p) { return std::abs(p.x - x); });
    const auto index = static_cast<std::int64_t>(model.indexForX(x));
    const double step = std::max(model.xForIndex(index + 1) - model.xForIndex(index),
                                 model.xForIndex(index) - model.xForIndex(std::max<std::int64_t>(index - 1, 0)));
    if (nearest == stored.end() || std::abs(nearest->x - x) > 0.5 * step * (1 + 1e-6))
      return fmt::format("the profile point at m/z {} has no stored point within half a grid step", x);
    double& largest = largestOfPoint[static_cast<std::size_t>(nearest - stored.begin())];
    largest = std::max(largest, y);
  }
  for (std::size_t k = 0; k < stored.size(); ++k)
    if (std::abs(stored[k].y - largestOfPoint[k]) > intensityTolerance)
      return fmt::format("the profile point at m/z {} is stored with the intensity {}, not {}", stored[k].x,
                         stored[k].y, largestOfPoint[k]);
  return {};
}

// Each non-empty spectrum of the file has a stored spectrum of its own that keeps its points; no
// spectrum is stored beyond them but the placeholder spectra of a run of fragment spectra alone.
void expectSpectraAsMeasured(std::vector<SpectrumSingle*> stored, const std::vector<SpectrumSample>& file,
                             bool centroided, const char* kind) {
  std::vector<bool> used(stored.size(), false);
  std::size_t nonEmpty = 0;
  for (const SpectrumSample& sample : file) {
    if (!sample.xValues || std::ranges::none_of(sample.yValues, [](double y) { return y != 0; })) continue;
    ++nonEmpty;
    // The reason told is that of the spectrum that begins nearest the file's.
    std::string why = "no stored spectrum";
    double nearestStart = HUGE_VAL;
    bool matched = false;
    for (std::size_t k = 0; k < stored.size() && !matched; ++k) {
      if (used[k] || stored[k]->dataArray().empty()) continue;
      std::string difference = differenceFromFile(stored[k]->dataArray(), *sample.xValues, sample.yValues, centroided,
                                                  *stored[k]->spectrumModel());
      const double start = std::abs(stored[k]->dataArray().front().x - *std::ranges::min_element(*sample.xValues));
      if (start < nearestStart) {
        nearestStart = start;
        why = difference;
      }
      matched = used[k] = difference.empty();
    }
    EXPECT_TRUE(matched) << kind << " spectrum " << nonEmpty << ": " << why;
  }
  EXPECT_LE(nonEmpty, stored.size()) << kind;
}

// The file's spectra of MS level 1 and 2, and their start times in minutes, of the mzML text.
std::vector<double> mzMLStartMinutes(const std::string& text) {
  std::vector<double> minutes;
  static const std::regex time(R"re(name="scan start time" value="([^"]*)"[^>]*unitName="(\w+)")re");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), time); match != std::sregex_iterator(); ++match)
    minutes.push_back(std::stod((*match)[1]) / ((*match)[2] == "second" ? 60.0 : 1.0));
  std::ranges::sort(minutes);
  return minutes;
}

// The road a user takes by default, as the application drives the service: the analysis proposes
// each file's type and whether its spectra are centroided (decided by their points where the file
// says nothing), the window gives centroided spectra the shipped centroided description, and the
// import stores every spectrum as measured: counts per MS level, every centroid within 1 ppm on a
// point of its own, profile points within half a grid step, and the times; spectra of MS level 3
// are left out and times the file does not know are 0, each said in the reply.
TEST_F(RawforgeServiceTest, FilesAreStoredAsMeasuredOnTheRoadTheAnalysisProposes) {
  launch(storeReference());
  testing::TemporaryFolder folder("road");
  const std::filesystem::path pkl = folder.path() / "peaks.pkl";
  // A PKL peak list: its precursor line of three numbers, then centroids 4.6 ppm apart.
  std::ofstream(pkl) << "1200.55 35000 2\n106.19441 120\n157.10810 3000\n157.10882 2400\n400.2 10\n711.42 8\n";
  std::vector<testing::MzMLTestSpectrum> written{testing::ms1(1.0), testing::ms1(2.0), testing::ms1(3.0),
                                                 testing::ms1(4.0)};
  written[1].mz = {0.0};  // a spectrum whose only point is at m/z 0
  written[1].intensity = {250.0};
  written[3].level = 3;
  const std::filesystem::path made = folder.path() / "zero and MS3.mzML";
  std::ofstream(made, std::ios::binary) << testing::mzMLTestRun(written);
  const std::filesystem::path shipped =
      std::filesystem::path(TESSIVANE_SPECTRUM_DESCRIPTIONS_DIR) / "Centroided spectrum model.dataModel";
  ASSERT_TRUE(std::filesystem::is_regular_file(shipped));
  using Format = testing::SpectraFormat;
  const struct {
    std::filesystem::path file;
    std::optional<Format> format;  // none: a text peak list
    bool msCentroided;
    bool msmsCentroided;
    std::vector<std::int64_t> remarks;  // the codes the reply holds beside the short run's
  } files[] = {
      {testing::testDataPath("massdata/generated-12min.mzML"), Format::mzML, false, true, {}},
      {testing::testDataPath("massdata/generated-twin.mzData"), Format::mzData, false, true, {}},
      {testing::testDataPath("massdata/PeakTypeEstimator_peak.dta"), std::nullopt, true, true, {}},
      {pkl, std::nullopt, true, true, {}},
      {testing::testDataPath("massdata/InspectOutfile_test_1.mzXML"), Format::mzXML, false, false,
       {RawforgeErrors::timesUnknown}},
      {made, Format::mzML, false, false, {RawforgeErrors::spectraLeftOut}},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.file.filename().string());
    Expected<Value::Array> analysis = callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(c.file)})});
    ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
    Value::Dictionary row = *(*analysis)[0].arrayValue()->front().dictionaryValue();
    EXPECT_EQ(*row.at("isMSCentroided").stringValue(), c.msCentroided ? "Yes" : "No");
    EXPECT_EQ(*row.at("isMSMSCentroided").stringValue(), c.msmsCentroided ? "Yes" : "No");
    if (c.msCentroided || c.msmsCentroided) row["spectrumModelFileURLData"] = reference(shipped);
    Expected<Value::Array> imported = callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(row)})});
    ASSERT_TRUE(imported.has_value()) << imported.error().message();
    std::vector<std::int64_t> remarks;
    for (const Value& value : *(*imported)[2].arrayValue()) {
      const std::int64_t code = errorFromValue(value)->code();
      if (code != RawforgeErrorCodes::code("separationNotCharacterized") && code != RawforgeErrorCodes::code("firstMapNotMade"))
        remarks.push_back(code);
    }
    EXPECT_EQ(remarks, c.remarks);
    const Value::Array& ids = *(*imported)[c.format ? 1 : 0].arrayValue();
    ASSERT_EQ(ids.size(), 1u);
    const std::optional<ManagedObjectID> id =
        delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*ids.front().stringValue());
    ASSERT_TRUE(id.has_value());
    ManagedObjectContext& context = delegate_.managedObjectContext();
    (void)context.performAndWait([&] {
      context.reset();
      Expected<ManagedObject*> object = context.existingObjectWithID(*id);
      ASSERT_TRUE(object.has_value());
      if (!c.format) {
        std::ifstream in(c.file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const MzIntensityText::PeakList peaks = MzIntensityText::readPeakList(text, MzIntensityText::kindOfFile(c.file));
        auto* spectrum = dynamic_cast<SpectrumSingle*>(*object);
        ASSERT_NE(spectrum, nullptr);
        EXPECT_EQ(differenceFromFile(spectrum->dataArray(), peaks.mz, peaks.intensity, true, *spectrum->spectrumModel()),
                  "");
        return;
      }
      auto* run = dynamic_cast<Chromatogram*>(*object);
      ASSERT_NE(run, nullptr);
      const testing::FileSpectra expected = testing::spectraOfFile(c.file, *c.format);
      expectSpectraAsMeasured(run->spectrum(), expected.spectra, c.msCentroided, "MS1");
      expectSpectraAsMeasured(run->fragmentSpectrum(), expected.fragmentSpectra, c.msmsCentroided, "fragment");
      std::vector<double> starts;
      for (SpectrumSingle* spectrum : run->spectrum()) starts.push_back(static_cast<Spectrum*>(spectrum)->startX2().value_or(-1));
      for (SpectrumSingle* spectrum : run->fragmentSpectrum()) starts.push_back(static_cast<Spectrum*>(spectrum)->startX2().value_or(-1));
      std::ranges::sort(starts);
      if (c.file.extension() == ".mzML" && c.file != made) {
        std::ifstream in(c.file, std::ios::binary);
        const std::vector<double> fileStarts =
            mzMLStartMinutes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        ASSERT_EQ(starts.size(), fileStarts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], fileStarts[i], 1e-6) << i;
      }
      if (c.file.extension() == ".mzXML") {
        EXPECT_EQ(starts, std::vector<double>(4, 0.0)) << "times unknown: 0";
      }
      if (c.file == made) {
        EXPECT_EQ(starts, (std::vector<double>{1.0, 2.0, 3.0})) << "the MS3 spectrum left out";
      }
    });
  }
}

// Real files that state their precursors' charges in the ways of their formats (an attribute of
// mzXML, a parameter of mzData) keep every charge with its selection, and an mzData file whose
// arrays end with a stray byte imports with the values before it.
TEST_F(RawforgeServiceTest, RealFilesKeepTheirPrecursorChargesAndArraysWithAStrayByte) {
  launch(storeReference());
  const Value::Array imported =
      analyseAndImport({testing::testDataPath("xml/MzXMLFile_1.mzXML"), testing::testDataPath("massdata/MzDataFile_1.mzData"),
                        testing::testDataPath("massdata/MzDataFile_3_minimal.mzData")});
  ASSERT_EQ(imported.size(), 4u);
  ASSERT_EQ(imported[1].arrayValue()->size(), 3u);
  using Selections = std::vector<std::pair<double, std::optional<std::int32_t>>>;
  const Selections expected[] = {{{101.0, 1}, {201.0, 2}, {301.0, 3}}, {{2.2, 3}}, {}};
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] {
    for (std::size_t file = 0; file < 3; ++file) {
      SCOPED_TRACE(file);
      Chromatogram* run = storedRun((*imported[1].arrayValue())[file]);
      ASSERT_NE(run, nullptr);
      Selections selections;
      for (PrecursorSelection* selection : run->precursorSelections())
        selections.emplace_back(selection->mz().value_or(0), selection->charge());
      std::sort(selections.begin(), selections.end());
      ASSERT_EQ(selections.size(), expected[file].size());
      for (std::size_t i = 0; i < selections.size(); ++i) {
        EXPECT_NEAR(selections[i].first, expected[file][i].first, 1e-5);
        EXPECT_EQ(selections[i].second, expected[file][i].second);
      }
    }
    Chromatogram* minimal = storedRun((*imported[1].arrayValue())[2]);
    ASSERT_NE(minimal, nullptr);
    ASSERT_EQ(minimal->spectrum().size(), 1u);
    EXPECT_THAT(minimal->spectrum().front()->dataArray(),
                ::testing::ElementsAre(XYPoint{110, 110}, XYPoint{120, 120}, XYPoint{130, 130}));
  });
}

// A store outside the data library is refused: the next import fails with error 2 and the reason,
// and the service still answers.
TEST_F(RawforgeServiceTest, StoreOutsideTheLibraryIsRefused) {
  testing::TemporaryFolder elsewhere("elsewhere");
  std::filesystem::path copy = elsewhere.path() / "Tessivane.storedata";
  std::filesystem::copy_file(delegate_.URLForStore(), copy);
  launch(reference(copy));
  std::filesystem::path dta = testing::testDataPath("massdata/DTAFile_test.dta");
  Value::Dictionary request{{"fileURLData", reference(dta)},
                            {"fileName", "DTAFile_test"},
                            {"typeOfData", "m/z-intensity pairs"},
                            {"isMSCentroided", "No"},
                            {"isMSMSCentroided", "No"}};
  Expected<Value::Array> imported =
      callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(request)})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ((*imported)[2].arrayValue()->size(), 1u);
  Expected<Error> error = errorFromValue((*imported)[2].arrayValue()->front());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), RawforgeErrors::noStore);
  EXPECT_THAT(error->description(), HasSubstr("does not lie in the data library"));
  EXPECT_TRUE((*imported)[0].arrayValue()->empty());

  Expected<Value::Array> analysis =
      callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  EXPECT_EQ((*analysis)[0].arrayValue()->size(), 1u);
}

// A service killed in the middle of an import (a crash, an out-of-memory kill) leaves a run marked
// as still being imported: what the application does when it sees the service end removes it with
// its spectra and folder, and says how many spectra went. A service killed once the run is saved
// but before its reply leaves a complete run, which is kept and answered, never dropped or made
// twice. Whatever point the kill came at, in the end only whole runs stay.
TEST_F(RawforgeServiceTest, AnImportKilledAnywhereLeavesAWholeRunOrNothing) {
  testing::TemporaryFolder folder("killed-import");
  constexpr int numberOfSpectra = 1500;
  std::vector<testing::MzMLTestSpectrum> spectra;
  for (int i = 0; i < numberOfSpectra; ++i) spectra.push_back(testing::ms1(0.01 * (i + 1)));
  const std::filesystem::path file = folder.path() / "Long run.mzML";
  std::ofstream(file, std::ios::binary) << testing::mzMLTestRun(spectra);
  const std::filesystem::path runFolders =
      delegate_.dataLibrary()->URLForMassSpectrometryDataFolder() / "Chromatograms";
  auto runFolderList = [&] {
    std::vector<std::filesystem::path> found;
    if (std::filesystem::exists(runFolders))
      for (const auto& entry : std::filesystem::directory_iterator(runFolders)) found.push_back(entry.path());
    return found;
  };
  ManagedObjectContext& context = delegate_.managedObjectContext();
  auto stored = [&](std::string entity) {
    std::size_t count = 0;
    (void)context.performAndWait([&] {
      context.reset();
      count = context.countForFetchRequest({.entityName = entity, .includesSubentities = false,
                                            .resultType = FetchRequest::ResultType::count})
                  .value_or(0);
    });
    return count;
  };
  // What the application does when it sees a service end (or, with none kept, a service does as
  // it starts an import).
  auto removeLeftovers = [&](AbandonedImportRemoval::KeptImports kept) {
    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    return AbandonedImportRemoval::removeLeftovers(worker, *delegate_.dataLibrary(),
                                                   AbandonedImportRemoval::UnnamedFolders::keep, kept);
  };

  using Updates = std::vector<ProgressUpdate>;
  auto bytesRead = [](const Updates& updates) {
    double read = 0;
    for (const ProgressUpdate& update : updates)
      if (update.kind == ProgressUpdate::Kind::incrementIndicator) read += update.number;
    return read;
  };
  auto seen = [](const Updates& updates, ProgressUpdate::Kind kind, std::string_view text) {
    return std::any_of(updates.begin(), updates.end(),
                       [&](const ProgressUpdate& update) { return update.kind == kind && update.text == text; });
  };
  struct KillPoint {
    const char* what;
    std::function<bool(const Updates&)> reached;  // none: as the window closes, after the last save
  };
  const KillPoint points[] = {
      {"as the run is made",
       [&](const Updates& updates) {
         return seen(updates, ProgressUpdate::Kind::messageText, "Importing \"Long run\"");
       }},
      {"once a slice of spectra is stored", [&](const Updates& updates) { return bytesRead(updates) > 0; }},
      {"while the run is completed",
       [&](const Updates& updates) { return seen(updates, ProgressUpdate::Kind::infoText, "Serializing spectra"); }},
      {"after the run is saved, before the reply", {}},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.what);
    testing::ServiceTestApplication application;
    ASSERT_TRUE(application
                    .launch("rawforge", TESSIVANE_RAWFORGE_DIR, RawforgeProtocol::interface(),
                            RawforgeManagerProtocol::interface(), storeReference(), {})
                    .has_value());
    const pid_t service = *application.connection().processIdentifier();
    Expected<Value::Array> analysis =
        application.callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(file)})});
    ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
    auto killed = std::make_shared<std::atomic<bool>>(false);
    if (!point.reached)
      application.onEvent([service, killed](const std::string& event) {
        if (event == "close" && !killed->exchange(true)) ::kill(service, SIGKILL);
      });
    auto completed = std::make_shared<std::atomic<bool>>(false);
    application.connection().call(RawforgeProtocol::importMassDataFiles,
                                  {Value(Value::Array{(*analysis)[0].arrayValue()->front()})},
                                  [completed](Expected<Value::Array> reply) { *completed = reply.has_value(); });
    const auto deadline = std::chrono::steady_clock::now() + testing::servicePatience;
    while (point.reached && !point.reached(application.window().updates()) && !*completed &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    if (point.reached) {
      ASSERT_FALSE(*completed) << "the import ended before the point";
      ASSERT_EQ(::kill(service, SIGKILL), 0);
    }
    ASSERT_TRUE(application.connection().waitForProcessExit(testing::servicePatience).has_value());
    ASSERT_EQ(runFolderList().size(), 1u);

    const std::size_t spectraLeft = stored("Spectrum");
    const AbandonedImportRemoval::Outcome settled = removeLeftovers(AbandonedImportRemoval::KeptImports::ofProcess(service));
    EXPECT_TRUE(settled.errors.empty()) << settled.errors.front().description();
    if (point.reached) {
      EXPECT_EQ(settled.removedSpectra, static_cast<std::int64_t>(spectraLeft)) << "every spectrum that went is told";
      EXPECT_TRUE(settled.keptObjects.empty());
      EXPECT_EQ(stored("Chromatogram"), 0u);
      EXPECT_EQ(stored("Spectrum"), 0u);
      EXPECT_TRUE(runFolderList().empty());
    } else {
      ASSERT_EQ(settled.keptObjects.size(), 1u) << "the reply was lost, the run is whole";
      EXPECT_FALSE(settled.removedAnything());
      EXPECT_EQ(stored("Chromatogram"), 1u);
      EXPECT_EQ(stored("Spectrum"), static_cast<std::size_t>(numberOfSpectra));
      EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(runFolderList().front())), ImportMark::State::none);
    }
  }
  // The kept run is whole: the clean-up with which every later import starts leaves it.
  const AbandonedImportRemoval::Outcome later = removeLeftovers(AbandonedImportRemoval::KeptImports::none());
  EXPECT_FALSE(later.removedAnything());
  EXPECT_EQ(stored("Chromatogram"), 1u);
}

}  // namespace
}  // namespace tessivane
