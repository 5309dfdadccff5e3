// MZIdentImportBenchmark - the import of a generated mzIdentML file of about 1 GB (the environment
// variable TESSIVANE_BENCH_MZID_MB sets another size in megabytes): a Mascot-like search in which
// every spectrum has a top-ranked item with 40 fragment peaks (and m/z errors) and a second-ranked
// one, one peptide in ten has no fragments and one protein in twenty is a decoy. Reports megabytes
// and peptides per second and the peak resident memory the import adds; the top-ranked items are
// held with their peaks until the end of their list, so that figure grows with the file. The stored
// counts are checked before the case is reported. The file is written once per run, into the bench
// folder, and removed at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "foundations/protocols/ImportManager.h"
#include "idforge/MZIdentImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/BenchFolder.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

// Peptide n belongs to protein n / 10, so peptide 23 is in protein 2. The evidence elements and
// the expected counts both rest on this division and must stay in step.
constexpr int peptidesPerProtein = 10;
// ionType writes its index attribute as a fixed list from 1 to 20, so a change here needs that
// list changed too. A top-ranked item with fragments holds two ion types, hence its 40 peaks.
constexpr int peaksPerIonType = 20;

// Drops the import's progress calls, so the timed run does no work on the receiving side of them.
class SilentImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary) override {}
  void closeProgressManager() override {}
};

// The size is in decimal megabytes: "250" gives 250,000,000 bytes. An unset variable, a text that
// starts with no number and a plain 0 all end up as 0 here and fall back to 1000.
std::uint64_t targetBytes() {
  const char* megabytes = std::getenv("TESSIVANE_BENCH_MZID_MB");
  std::uint64_t value = megabytes != nullptr ? std::strtoull(megabytes, nullptr, 10) : 0;
  return (value > 0 ? value : 1000) * 1'000'000;
}

// The peptides of the file, and of those the ones the import keeps.
struct GeneratedFile {
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  int peptides = 0;
  // The expected counts, worked out by writeMZIdentFile from the same rules that shape the file
  // and compared with the store after the import. A kept peptide has fragments and belongs to a
  // protein that is no decoy.
  int keptPeptides = 0;
  int keptProteins = 0;
};

// Proteins 19, 39, 59 and so on; protein 19 takes peptides 190 to 199 with it.
bool isDecoyProtein(int protein) { return protein % 20 == 19; }
// False for peptides 9, 19, 29 and so on, the last of each protein's ten, so nine peptides with
// fragments remain per protein.
bool hasFragments(int peptide) { return peptide % 10 != 9; }

// The sequence of 300 residues is built on the first call and shared by all proteins. Protein 19
// gets the accession DECOY_P000019 and a description that starts with "Decoy sequence of Protein
// 19".
std::string proteinElement(int protein) {
  static const std::string sequence = [] {
    std::string residues;
    for (int index = 0; index < 30; ++index) residues += "MKWVTFISLL";
    return residues;
  }();
  return fmt::format(
      "<DBSequence id=\"DBSeq_{0}\" accession=\"{1}P{0:06}\" searchDatabase_ref=\"SDB_1\"><Seq>{2}</Seq>"
      "<cvParam accession=\"MS:1001088\" cvRef=\"PSI-MS\" name=\"protein description\" value=\"{3}Protein {0}"
      "|organism=Homo sapiens|product=PRT{0}\"/></DBSequence>\n",
      protein, isDecoyProtein(protein) ? "DECOY_" : "", sequence, isDecoyProtein(protein) ? "Decoy sequence of " : "");
}

// Up to six A residues are put in before the final R, so the sequences repeat every seven
// peptides: peptides 1 and 8 are both PEPTMDEKAR and differ only in their id.
std::string peptideElements(int peptide) {
  std::string text = fmt::format("<Peptide id=\"peptide_{0}\"><PeptideSequence>PEPTMDEK{1}R</PeptideSequence>",
                                 peptide, std::string(static_cast<std::size_t>(peptide % 7), 'A'));
  // The location counts from 1 and names the M of PEPTMDEK. The added A residues come after it, so
  // the location holds for every length.
  if (peptide % 5 == 0)
    text += "<Modification location=\"5\" residues=\"M\" monoisotopicMassDelta=\"15.994915\"><cvParam "
            "accession=\"UNIMOD:35\" cvRef=\"UNIMOD\" name=\"Oxidation\"/></Modification>";
  return text + "</Peptide>\n";
}

// isDecoy stays false here even for a peptide of a decoy protein: PE_190 points to DBSeq_19, and
// only that protein's accession and description mark it as a decoy.
std::string evidenceElements(int peptide) {
  std::string text = fmt::format(
      "<PeptideEvidence id=\"PE_{0}\" peptide_ref=\"peptide_{0}\" dBSequence_ref=\"DBSeq_{1}\" start=\"10\" "
      "end=\"20\" pre=\"K\" post=\"A\" isDecoy=\"false\"/>\n",
      peptide, peptide / peptidesPerProtein);
  // Peptide 23 gets PE_23 on protein 2 and also PE_23_d on protein 3. No identification item
  // refers to the second one, and the expected counts go by the first alone.
  if (peptide % 20 == 3)
    text += fmt::format(
        "<PeptideEvidence id=\"PE_{0}_d\" peptide_ref=\"peptide_{0}\" dBSequence_ref=\"DBSeq_{1}\" isDecoy=\"true\"/>\n",
        peptide, peptide / peptidesPerProtein + 1);
  return text;
}

// Builds three parallel lists in one loop, so that the value at one position in each belongs to
// the same peak. The seed shifts the m/z values slightly and turns the intensities within 100 to
// 999, while the errors cycle through five steps from -0.0026 to 0.0026.
std::string ionType(double firstMz, int seed) {
  std::string mz;
  std::string intensity;
  std::string error;
  for (int peak = 0; peak < peaksPerIonType; ++peak) {
    mz += fmt::format("{}{:.6f}", peak ? " " : "", firstMz + peak * 113.08406 + seed * 0.0001);
    intensity += fmt::format("{}{:.1f}", peak ? " " : "", 100.0 + (peak * 37 + seed) % 900);
    error += fmt::format("{}{:.4f}", peak ? " " : "", (peak % 5 - 2) * 0.0013);
  }
  return fmt::format(
      "<IonType index=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\" charge=\"1\">"
      "<FragmentArray measure_ref=\"m_mz\" values=\"{}\"/><FragmentArray measure_ref=\"m_intensity\" values=\"{}\"/>"
      "<FragmentArray measure_ref=\"m_error\" values=\"{}\"/><cvParam accession=\"MS:1001224\" cvRef=\"PSI-MS\" "
      "name=\"frag: b ion\"/></IonType>\n",
      mz, intensity, error);
}

// Result n has peptide n at rank 1 and peptide n + 1 at rank 2, the latter with one ion type of 20
// peaks in every case. The expected counts leave rank 2 out: peptide 9 has fragments in the second
// item of result 8 but none in its own, and counts as not kept.
std::string resultElement(int peptide) {
  double mz = 400.0 + (peptide % 5000) * 0.25;
  std::string fragments;
  if (hasFragments(peptide)) fragments = "<Fragmentation>\n" + ionType(98.06, peptide) + ionType(147.11, peptide) + "</Fragmentation>\n";
  return fmt::format(
      "<SpectrumIdentificationResult id=\"SIR_{0}\" spectrumID=\"index={0}\" spectraData_ref=\"SD_1\">\n"
      "<SpectrumIdentificationItem id=\"SII_{0}_1\" rank=\"1\" chargeState=\"2\" calculatedMassToCharge=\"{1:.6f}\" "
      "experimentalMassToCharge=\"{2:.6f}\" passThreshold=\"true\" peptide_ref=\"peptide_{0}\">\n"
      "<PeptideEvidenceRef peptideEvidence_ref=\"PE_{0}\"/>\n{3}"
      "<cvParam accession=\"MS:1001171\" cvRef=\"PSI-MS\" name=\"Mascot:score\" value=\"{4}\"/>\n"
      "<cvParam accession=\"MS:1001172\" cvRef=\"PSI-MS\" name=\"Mascot:expectation value\" value=\"{5:.6g}\"/>\n"
      "</SpectrumIdentificationItem>\n"
      "<SpectrumIdentificationItem id=\"SII_{0}_2\" rank=\"2\" chargeState=\"2\" calculatedMassToCharge=\"{1:.6f}\" "
      "experimentalMassToCharge=\"{2:.6f}\" passThreshold=\"false\" peptide_ref=\"peptide_{6}\">\n"
      "<PeptideEvidenceRef peptideEvidence_ref=\"PE_{6}\"/>\n<Fragmentation>\n{7}</Fragmentation>\n"
      "<cvParam accession=\"MS:1001171\" cvRef=\"PSI-MS\" name=\"Mascot:score\" value=\"12\"/>\n"
      "</SpectrumIdentificationItem>\n"
      "<cvParam accession=\"MS:1001371\" cvRef=\"PSI-MS\" name=\"Mascot:identity threshold\" value=\"46.5\"/>\n"
      "<cvParam accession=\"MS:1001370\" cvRef=\"PSI-MS\" name=\"Mascot:homology threshold\" value=\"24\"/>\n"
      "</SpectrumIdentificationResult>\n",
      peptide, mz, mz + 0.002, fragments, 20 + peptide % 60, 0.001 * (1 + peptide % 97), peptide + 1,
      ionType(120.0, peptide + 1));
}

GeneratedFile writeMZIdentFile(const std::filesystem::path& folder) {
  GeneratedFile generated;
  generated.path = folder / "generated.mzid";
  // An estimate from peptide 1, which has fragments but no modification and no second evidence,
  // plus a tenth of a protein. The file therefore comes near the target size without meeting it
  // exactly, and its true size is read once it is written.
  std::uint64_t perPeptide = proteinElement(0).size() / peptidesPerProtein + peptideElements(1).size() +
                             evidenceElements(1).size() + resultElement(1).size();
  // Rounded down to whole proteins: room for 123,456 peptides gives 123,450 of them in 12,345
  // proteins, so each protein has its full ten.
  generated.peptides = static_cast<int>(targetBytes() / perPeptide) / peptidesPerProtein * peptidesPerProtein;
  int proteins = generated.peptides / peptidesPerProtein;
  std::ofstream file(generated.path, std::ios::binary);
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<MzIdentML id=\"generated\" version=\"1.1.0\" xmlns=\"http://psidev.info/psi/pi/mzIdentML/1.1\">\n"
          "<AnalysisSoftwareList><AnalysisSoftware id=\"AS_1\" name=\"Mascot Server\" version=\"2.5.1\"/>"
          "</AnalysisSoftwareList>\n<SequenceCollection>\n";
  // Proteins, peptides and evidence are grouped by kind, as mzIdentML orders them, which takes a
  // pass over the numbers for each. They precede the results that refer to them by id.
  for (int protein = 0; protein < proteins; ++protein) file << proteinElement(protein);
  for (int peptide = 0; peptide < generated.peptides; ++peptide) file << peptideElements(peptide);
  for (int peptide = 0; peptide < generated.peptides; ++peptide) file << evidenceElements(peptide);
  // The three Measure ids are the ones the measure_ref attributes in ionType name, and SD_1 is the
  // spectraData_ref of each result; rename them together.
  file << "</SequenceCollection>\n<DataCollection><Inputs><SpectraData id=\"SD_1\" location=\"run.mgf\"/></Inputs>\n"
          "<AnalysisData>\n<SpectrumIdentificationList id=\"SIL_1\">\n<FragmentationTable>"
          "<Measure id=\"m_mz\"><cvParam accession=\"MS:1001225\" cvRef=\"PSI-MS\" name=\"product ion m/z\"/></Measure>"
          "<Measure id=\"m_intensity\"><cvParam accession=\"MS:1001226\" cvRef=\"PSI-MS\" name=\"product ion "
          "intensity\"/></Measure><Measure id=\"m_error\"><cvParam accession=\"MS:1001227\" cvRef=\"PSI-MS\" "
          "name=\"product ion m/z error\"/></Measure></FragmentationTable>\n";
  for (int peptide = 0; peptide < generated.peptides; ++peptide) file << resultElement(peptide);
  file << "</SpectrumIdentificationList>\n</AnalysisData>\n</DataCollection>\n</MzIdentML>\n";
  // Closing writes out what the stream still buffers; the file size taken below would otherwise
  // miss the end of the file.
  file.close();
  // One flag per protein, since nine peptides lead to the same one and it must count once. For 200
  // peptides in 20 proteins, 180 have fragments; protein 19 is a decoy and takes nine of them
  // away, which leaves 171 peptides and 19 proteins.
  std::vector<bool> proteinKept(static_cast<std::size_t>(proteins), false);
  for (int peptide = 0; peptide < generated.peptides; ++peptide) {
    if (!hasFragments(peptide)) continue;
    ++generated.keptPeptides;
    if (!isDecoyProtein(peptide / peptidesPerProtein))
      proteinKept[static_cast<std::size_t>(peptide / peptidesPerProtein)] = true;
  }
  for (bool kept : proteinKept) generated.keptProteins += kept ? 1 : 0;
  // A peptide of a decoy protein goes with it.
  for (int peptide = 0; peptide < generated.peptides; ++peptide)
    if (hasFragments(peptide) && isDecoyProtein(peptide / peptidesPerProtein)) --generated.keptPeptides;
  std::error_code error;
  generated.bytes = std::filesystem::file_size(generated.path, error);
  return generated;
}

// The processor time of the whole process (all threads), in seconds: on a busy machine the wall
// time says more about the machine than about the import.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The predicate limits the count to one search result, so other results in the same store don't
// disturb it. A failed count becomes 0, which the caller's comparison then reports as a mismatch.
std::size_t storedCount(ManagedObjectContext& context, std::string_view entity, const ManagedObjectID& result) {
  FetchRequest request{.entityName = std::string(entity)};
  request.predicate =
      Predicate::keyPath("databaseSearchResult", PredicateOperator::equalTo, context.objectWithID(result));
  return context.countForFetchRequest(request).value_or(0);
}

// Writing and analysing the file happen before the loop and stay out of all timings. Inside it,
// the function's own clocks cover the operation alone, while the time the benchmark library
// reports also includes the checks of the stored counts.
void BM_MZIdentImportOfAGeneratedFile(benchmark::State& state) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("mzident-import");
  std::filesystem::path folder = bench::makeBenchFolder("mzident-file");
  GeneratedFile file = writeMZIdentFile(folder);
  Expected<FileReference> reference = FileReference::toFile(file.path);
  if (!reference) bench::failBenchSetup(reference.error().description());
  std::optional<Value::Dictionary> analysis =
      SearchResultFileAnalysis::analyzeSearchResultFile(file.path, reference->toValue(), {});
  if (!analysis) bench::failBenchSetup("the generated file could not be analysed");
  auto store = std::make_shared<ServiceStore>();
  store->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(), nullptr});
  OperationQueue queue;
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  for (auto _ : state) {
    // Set up before the operation is made and read before the counts are fetched, so the memory
    // used by the checks stays out of the figure.
    bench::PeakResidentProbe probe;
    double cpuStart = processorSeconds();
    auto start = std::chrono::steady_clock::now();
    auto operation = std::make_shared<MZIdentImportOperation>(
        std::vector<SearchResultImportFile>{SearchResultImportFile::fromDictionary(*analysis)}, store,
        std::make_shared<SilentImportManager>(), MZIdentImportOperation::Settings{});
    if (!queue.addOperation(operation) || !operation->waitUntilFinished()) bench::failBenchSetup("the import did not run");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    cpuSeconds += processorSeconds() - cpuStart;
    peakMegabytes = std::max(peakMegabytes, probe.peakAddedMegabytes());
    if (!operation->errors().empty()) bench::failBenchSetup(operation->errors().front().description());
    // Must come before the front() below, which is undefined on an empty list.
    if (operation->importedDatabaseSearchResultIDs().size() != 1) bench::failBenchSetup("no search result imported");
    ManagedObjectContext& context = delegate.managedObjectContext();
    context.reset();
    ManagedObjectID result = operation->importedDatabaseSearchResultIDs().front();
    std::size_t peptides = storedCount(context, "PeptideID", result);
    std::size_t proteins = storedCount(context, "ProteinID", result);
    if (peptides != static_cast<std::size_t>(file.keptPeptides) || proteins != static_cast<std::size_t>(file.keptProteins))
      bench::failBenchSetup(fmt::format("{} peptides and {} proteins stored, not {} and {}", peptides, proteins,
                                        file.keptPeptides, file.keptProteins));
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["file MB"] = static_cast<double>(file.bytes) / 1e6;
  // The rates use the summed time of the function's own clock: 1000 MB in 50 seconds gives 20
  // MB/s. The peptide rate counts all peptides in the file, those the import drops included.
  state.counters["MB/s"] = static_cast<double>(file.bytes) / 1e6 * iterations / seconds;
  state.counters["peptides/s"] = static_cast<double>(file.peptides) * iterations / seconds;
  state.counters["import CPU s"] = cpuSeconds / iterations;
  state.counters["peak added MB"] = peakMegabytes;
  std::error_code error;
  // With the error code passed in, a folder that can't be removed raises no exception and the
  // measured figures stand.
  std::filesystem::remove_all(folder, error);
}

// The fixed count keeps the library from repeating the import to fill its minimum time. Real time
// is used because the benchmark's thread spends the import waiting for the operation.
BENCHMARK(BM_MZIdentImportOfAGeneratedFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tessivane
