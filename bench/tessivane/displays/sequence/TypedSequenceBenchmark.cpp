// What a sequence pane does for each keystroke in a long peptide, outside the widgets: reading the
// text against the residue library and computing the fragment ion masses of every row in one pass.
// Goal: a peptide of 10,000 residues in well under a frame (16 ms), so that typing stays fluid.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "numerics/chemistry/FragmentIon.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "numerics/chemistry/StandardResidues.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/sequence/rules/TypedSequence.h"

namespace tessivane {
namespace {

std::string longPeptide(int residues) {
  std::string typed;
  while (static_cast<int>(typed.size()) < residues) typed += "PEPTIDEK(Mox)R";
  return typed;
}

void readAndComputeLongPeptide(benchmark::State& state) {
  const Residues residues = standardAminoAcids();
  const StandardTermini termini = standardTermini();
  const ResidueLibrarySnapshot library(residues, standardModifiedAminoAcids(residues), termini.nTerminus, termini.cTerminus);
  UserDefaults defaults(std::filesystem::temp_directory_path() / "typed-sequence-benchmark-defaults.json");
  const std::string typed = longPeptide(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TypedSequence parsed = parseTypedSequence(typed, library);
    FragmentIon rows(defaults);
    rows.setSequenceOfResidues(parsed.residues);
    benchmark::DoNotOptimize(rows.fragmentIonSeriesForChargeState(1));
  }
}
BENCHMARK(readAndComputeLongPeptide)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
