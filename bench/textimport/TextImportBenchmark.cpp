// TextImportBenchmark - the text imports on large tables: an ion profile of 1,000,000 lines (m/z,
// retention time and intensity, tab-separated) and a protein table of 100,000 lines (name,
// sequence, charge state and time; a protein every fourth line), each made once in a fresh folder.
//
// Each case analyses the file and imports it into the main context of a store of the system's
// model (the import's own work, saves into the main context included), then saves the main context
// to the store as the import's completion does. It reports the wall time of both, lines/s, and the
// peak resident memory during the import (VmRSS, and what it added to the resident size before).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "textimport/IonGroupImportOperation.h"
#include "textimport/ProteinsImportOperation.h"

namespace tessivane {
namespace {

using BenchClock = std::chrono::steady_clock;

constexpr int ionProfileLines = 1'000'000;
constexpr int proteinTableLines = 100'000;

std::filesystem::path ionProfileFile() {
  static const std::filesystem::path path = [] {
    std::filesystem::path file = bench::makeBenchFolder("tessivane-textimport-bench") / "IonProfile.txt";
    std::ofstream out(file, std::ios::binary);
    out << "m/z\tRT\tIntensity\n";
    for (int line = 0; line < ionProfileLines; ++line)
      out << fmt::format("{:.4f}\t{:.3f}\t{}\n", 300.0 + (line % 170'000) * 0.01, 10.0 + (line % 9000) * 0.01,
                         1000 + line % 5000);
    return file;
  }();
  return path;
}

std::filesystem::path proteinTableFile() {
  static const std::filesystem::path path = [] {
    static constexpr std::string_view residues = "ACDEFGHIKLMNPQRSTVWY";
    std::filesystem::path file = bench::makeBenchFolder("tessivane-textimport-bench") / "Proteins.txt";
    std::ofstream out(file, std::ios::binary);
    out << "Name\tSequence\tCharge\tTime\n";
    for (int line = 0; line < proteinTableLines; ++line) {
      std::string sequence;
      for (int residue = 0; residue < 8 + line % 12; ++residue) sequence += residues[(line * 7 + residue * 3) % 20];
      sequence += 'K';
      const std::string name = line % 4 == 0 ? fmt::format("PROT_{}", line / 4) : std::string();
      out << fmt::format("{}\t{}\t{}\t{:.2f}\n", name, sequence, 2 + line % 3, 5.0 + (line % 6000) * 0.01);
    }
    return file;
  }();
  return path;
}

template <typename Import>
void runTextImport(benchmark::State& state, const std::shared_ptr<Import>& operation, std::int64_t lines) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-textimport-store");
  ManagedObjectContext& main = delegate.managedObjectContext();
  const double load = bench::machineLoad();
  double importSeconds = 0;
  double saveSeconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  for (auto _ : state) {
    bench::PeakStatusSampler resident("VmRSS");
    bench::PeakResidentProbe added;
    OperationQueue queue;
    const auto start = BenchClock::now();
    if (!queue.addOperation(operation)) bench::failBenchSetup("the import did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(1)))
      bench::failBenchSetup("the import did not end");
    const auto imported = BenchClock::now();
    if (!operation->errors().empty()) bench::failBenchSetup(operation->errors().front().description());
    if (Expected<void> saved = main.save(); !saved) bench::failBenchSetup(saved.error().description());
    importSeconds = std::chrono::duration<double>(imported - start).count();
    saveSeconds = std::chrono::duration<double>(BenchClock::now() - imported).count();
    peakResident = resident.peakMegabytes();
    addedResident = added.peakAddedMegabytes();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines/s"] = static_cast<double>(lines) / importSeconds;
  state.counters["import s"] = importSeconds;
  state.counters["store save s"] = saveSeconds;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["RSS added MiB"] = addedResident;
  state.counters["load"] = load;
  main.reset();
}

void BM_IonProfileImport(benchmark::State& state) {
  auto operation = std::make_shared<IonGroupImportOperation>(
      bench::installBenchProcessDelegate("tessivane-textimport-store").services());
  operation->setImportFiles(IonGroupImportOperation::analyzeFilesForImport({ionProfileFile()}));
  runTextImport(state, operation, ionProfileLines);
  state.counters["ions"] = static_cast<double>(operation->numberOfImportedIons());
}

void BM_ProteinTableImport(benchmark::State& state) {
  auto operation = std::make_shared<ProteinsImportOperation>(
      bench::installBenchProcessDelegate("tessivane-textimport-store").services());
  operation->setImportFiles(ProteinsImportOperation::analyzeFilesForImport({proteinTableFile()}));
  runTextImport(state, operation, proteinTableLines);
  state.counters["proteins"] = static_cast<double>(operation->numberOfImportedProteins());
  state.counters["peptides"] = static_cast<double>(operation->numberOfPeptides());
}

BENCHMARK(BM_IonProfileImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProteinTableImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
