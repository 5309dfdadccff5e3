// Benchmark of a mass column following the mass precision: 10,000 rows whose masses are all
// formatted anew after "massPrecisionChanged", as a table showing every row would redraw them.
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>


#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "support/BenchFolder.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/tables/MassValueTableColumn.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {
namespace {

// Changes the stored precision, posts the notice and reads each cell's display text, as a full
// redraw would. The column formats masses on behalf of the model, which fetches them through a
// closure over the local vector, so the vector has to outlive the model.
constexpr std::size_t visibleRowCount = 10'000;

void BM_ReformatAMassColumnOf10000Rows(benchmark::State& state) {
  bench::startOffscreenApplication("bench_displays_tables");
  UserDefaults defaults(bench::makeBenchFolder("bench-mass-column") / "defaults.json");
  defaults.registerDefaults({{"NumberOfXLabelDigits", Value("4")}});
  NotificationCenter notifications;
  std::vector<std::optional<double>> masses;
  masses.reserve(visibleRowCount);
  // Evenly spaced masses from 400.0 up to 400 + 0.137 x 9,999 = 1769.863.
  for (std::size_t row = 0; row < visibleRowCount; ++row) masses.push_back(400.0 + 0.137 * static_cast<double>(row));
  ArrayControllerModel model([&masses] { return masses.size(); });
  MassValueTableColumn mass(defaults, notifications, ".");
  model.setColumns({mass.descriptor("mz", QStringLiteral("m/z"), [&masses](std::size_t row) { return masses[row]; })});
  mass.setModel(&model, "mz");

  // Matches the registered default, so the first iteration already brings a change, to 6; the next
  // goes back to 4.
  int digits = 4;
  qsizetype characters = 0;
  for (auto _ : state) {
    digits = digits == 4 ? 6 : 4;
    if (!defaults.setObject("NumberOfXLabelDigits", Value(digits)).has_value()) state.SkipWithError("setting refused");
    // Posted after the setting is stored, so that a listener reading it on this notice finds the
    // new digits.
    notifications.post("massPrecisionChanged");
    for (std::size_t row = 0; row < visibleRowCount; ++row)
      characters += model.data(model.index(static_cast<int>(row), 0), Qt::DisplayRole).toString().size();
  }
  // The summed text lengths give the formatting a used result, which keeps the compiler from
  // dropping it.
  benchmark::DoNotOptimize(characters);
  state.counters["rows"] = static_cast<double>(visibleRowCount);
}
BENCHMARK(BM_ReformatAMassColumnOf10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
