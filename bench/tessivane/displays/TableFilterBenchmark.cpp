// Benchmarks of the table filter: 100,000 rows kept by a threshold on a number column read by key
// and by text in a computed column, through the rows' array controller as the filter sheet does it.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>


#include "support/OffscreenApplication.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/rules/TableFilter.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {
namespace {

// Applies one filter again and again to the same rows, either a lower bound on the score or a text
// sought in the sequence. Both cases share filterRows, which links rows, model and table, takes
// the filterable columns from the table and hands them to applyTableFilter. The closures refer to
// the local rows, which are therefore declared before the model and table that use them.
constexpr std::size_t filteredRowCount = 100'000;

struct Peptide {
  double score;
  std::string sequence;
};

// Folds byte by byte; the cast to unsigned char is needed because std::tolower is undefined for
// negative values other than EOF.
std::string lowerCase(std::string_view text) {
  std::string folded(text);
  for (char& character : folded) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return folded;
}

void filterRows(benchmark::State& state, bool computed) {
  bench::startOffscreenApplication("bench_displays_tables");
  ArrangedObjects<Peptide> rows;
  ArrayControllerModel model([&rows] { return rows.count(); });
  showArrangedObjects(model, rows);
  model.setColumns({
      {.identifier = "score", .title = QStringLiteral("Score"),
       .objectValue = [&rows](std::size_t row) { return CellValue::ofNumber(rows.objectAtArrangedIndex(row).score); }},
      {.identifier = "sequence", .title = QStringLiteral("Sequence"),
       .objectValue = [&rows](std::size_t row) { return CellValue::ofText(rows.objectAtArrangedIndex(row).sequence); }},
  });
  std::vector<Peptide> content;
  content.reserve(filteredRowCount);
  // Scores run from 0.0 to 99.9 and repeat every 1,000 rows, so half of the rows score 50.0 or
  // more.
  for (std::size_t index = 0; index < filteredRowCount; ++index)
    content.push_back({static_cast<double>(index % 1000) / 10.0, "PEPTIDE" + std::to_string(index) + "K"});
  rows.setContent(std::move(content));
  RestorableTableView table;
  table.setModel(&model);
  FilterableColumns list = filterableColumns(table.columnDescriptions());
  // Emptying the key path makes the sequence count as a computed column, read through its
  // objectValue closure.
  if (computed) list.columns[1].objectValueKeyPath.clear();
  const TextFoldings foldings{.keyColumns = lowerCase, .computedColumns = lowerCase};
  // The text is already in lower case, like the folded cells: "tide12" is found in PEPTIDE12K and
  // PEPTIDE120K alike.
  const TableFilterCriteria criteria = computed ? TableFilterCriteria{.text = "tide12"} : TableFilterCriteria{.lower = 50.0};
  for (auto _ : state) {
    // The column number is one above the index in list.columns: 1 is the score, 2 the sequence.
    applyTableFilter(list, computed ? 2 : 1, criteria, foldings);
    benchmark::DoNotOptimize(rows.count());
  }
  state.counters["rows kept"] = static_cast<double>(rows.count());
}

void BM_FilterByAKeyColumn(benchmark::State& state) { filterRows(state, false); }
void BM_FilterByAComputedColumn(benchmark::State& state) { filterRows(state, true); }
BENCHMARK(BM_FilterByAKeyColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByAComputedColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
