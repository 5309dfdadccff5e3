// Benchmark of the text form of a restorable table: 100,000 rows of 20 columns (ten numbers, ten
// texts with non-ASCII names) read through the table model as "Save Table As Text..." reads them;
// the time, the size of the text and the peak memory the work adds (goal: one copy of the text).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>


#include "support/BenchMemory.h"
#include "support/OffscreenApplication.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {
namespace {

// Fills a table with generated rows, then has it write itself out as one string while a probe
// follows the process's resident memory. Cells are read on demand: the view asks the model, whose
// closures look up the arranged row and pick one of its values. Rows, model and table are declared
// in that order because each relies on the one before.
constexpr std::size_t rowCount = 100'000;
constexpr std::size_t numberColumns = 10;
constexpr std::size_t textColumns = 10;

// Each vector is indexed by the column's position within its own kind, so the first text column
// reads texts[0].
struct Row {
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

std::vector<Row> makeRows() {
  std::vector<Row> rows(rowCount);
  for (std::size_t index = 0; index < rowCount; ++index) {
    // Row 2, column 3 holds 2 x 1.25 + 3 x 1000 = 3002.5.
    for (std::size_t column = 0; column < numberColumns; ++column)
      rows[index].numbers.push_back(static_cast<double>(index) * 1.25 + static_cast<double>(column) * 1000.0);
    // The escapes are two-byte UTF-8 characters, so the text has more bytes than characters; the
    // literals are split after them so that no following letter or digit is read as part of the
    // escape.
    for (std::size_t column = 0; column < textColumns; ++column)
      rows[index].texts.push_back("Prot\xC3\xA9in_" + std::to_string(index) + "_\xC2\xB5" + std::to_string(column));
  }
  return rows;
}

void BM_TableTextOfAHundredThousandRows(benchmark::State& state) {
  bench::startOffscreenApplication("bench_displays_tables");
  ArrangedObjects<Row> rows;
  ArrayControllerModel model([&rows] { return rows.count(); });
  // Connected before setContent below, so that the model hears of the rows when they arrive.
  rows.setListener(model.changeListener());
  std::vector<ColumnDescriptor> columns;
  // The closure copies column, which changes with each turn of the loop, but refers to rows, whose
  // content is set later.
  for (std::size_t column = 0; column < numberColumns; ++column)
    columns.push_back({.identifier = "n" + std::to_string(column),
                       .title = QStringLiteral("Number %1").arg(column),
                       .objectValue = [&rows, column](std::size_t row) {
                         return CellValue::ofNumber(rows.objectAtArrangedIndex(row).numbers[column]);
                       }});
  for (std::size_t column = 0; column < textColumns; ++column)
    columns.push_back({.identifier = "t" + std::to_string(column),
                       .title = QStringLiteral("Text %1").arg(column),
                       .objectValue = [&rows, column](std::size_t row) {
                         return CellValue::ofText(rows.objectAtArrangedIndex(row).texts[column]);
                       }});
  model.setColumns(std::move(columns));
  rows.setContent(makeRows());
  RestorableTableView table;
  table.setModel(&model);

  double textMegabytes = 0;
  double addedMegabytes = 0;
  for (auto _ : state) {
    // Built before the text and read while the text is still alive, so that the peak includes the
    // finished string.
    bench::PeakResidentProbe added;
    std::string text = table.textRepresentation();
    benchmark::DoNotOptimize(text.data());
    // Counts bytes, not characters, in units of 1024 x 1024; like the added memory, the value
    // reported is the last iteration's.
    textMegabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    addedMegabytes = added.peakAddedMegabytes();
  }
  state.counters["text MiB"] = textMegabytes;
  state.counters["RSS added MiB"] = addedMegabytes;
}
BENCHMARK(BM_TableTextOfAHundredThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
