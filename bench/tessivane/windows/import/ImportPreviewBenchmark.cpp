// Benchmark of the import windows' previews. The MS data import window: selecting a file shows its
// first portion of 5,000,000 bytes with the highlights of its type and centroid marks. Two files: an
// mzML file whose binary arrays are lines of about 1,000,000 characters, and a text file of short
// lines. Reports the main thread's time from the selection to the text and highlights painted (goal:
// 250 ms). The MaxQuant import window: each step through a text file of short lines shows its next
// portion of 1,000,000 bytes and moves the slider (goal: 100 ms a step).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QtWidgets/QApplication>

#include "foundations/protocols/MassDataFileDictionary.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ops/MainQueue.h"
#include "foundations/ProcessServices.h"
#include "platform/settings/UserDefaults.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/MassDataImportController.h"
#include "tessivane/windows/import/MaxQuantSearchImportController.h"
#include "tessivane/windows/import/PreviewTextView.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using Keys = MassDataFileDictionary;

// Has to stay above 5,000,000, so that the first portion ends inside the file and previewSelection
// can check for exactly that end.
constexpr std::size_t previewBenchFileBytes = 6'000'000;

// Run at the start of each benchmark, before a controller is made, because the controllers are
// handed the main queue that is bound here to the calling thread.
void ensurePreviewBenchApplication() {
  bench::startOffscreenApplication("bench_import_preview");
  MainQueue::shared().bindToCurrentThread();
}

// The process number in the name keeps runs going on side by side apart. The static creates the
// folder once, and the generated files and defaults.json share it.
fs::path previewBenchFolder() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("bench-import-preview-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

// An mzML file whose spectra carry base64 arrays of about 1,000,000 characters on one line each.
fs::path longLineFile() {
  const fs::path file = previewBenchFolder() / "long-lines.mzML";
  // A file already made by this process is used again, which saves generating it on a repeated
  // call.
  if (fs::exists(file)) return file;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mzML xmlns=\"http://psi.hupo.org/ms/mzml\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000127\" name=\"centroid spectrum\"/>\n";
  // Each pass adds 1,000,053 characters, tags and line end included. Five arrays stay below the
  // limit and the sixth goes past it, so the file holds six.
  while (text.size() < previewBenchFileBytes) {
    text += "<binaryDataArray><binary>";
    // Cycles through A to Z, all of them base64 characters, and puts no line break inside the
    // array.
    for (int index = 0; index < 1'000'000; ++index) text += static_cast<char>('A' + index % 26);
    text += "</binary></binaryDataArray>\n";
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before its path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// A text file of m/z-intensity pairs on short lines.
fs::path shortLineFile() {
  const fs::path file = previewBenchFolder() / "short-lines.txt";
  if (fs::exists(file)) return file;
  std::string text;
  // The first row is "100.000000", a tab and "1000": 16 bytes with the line end. Intensities run
  // from 1000 to 1976 and the m/z values stay below 1000, so all rows have that length, and
  // 375,000 of them make exactly 6,000,000 bytes.
  for (int index = 0; text.size() < previewBenchFileBytes; ++index)
    text += std::to_string(100.0 + index * 0.001) + "\t" + std::to_string(1000 + index % 977) + "\n";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Times the selection of one file row. The window is shown and the row is in place beforehand, so
// that the clock covers the change of selection and the painting it leads to.
void previewSelection(benchmark::State& state, const fs::path& file, const char* type) {
  ensurePreviewBenchApplication();
  UserDefaults defaults(previewBenchFolder() / "defaults.json");
  auto connections = std::make_shared<ConnectionSet>();
  auto controller = MassDataImportController::make(defaults, std::make_shared<ImportPanels>(nullptr), connections,
                                                   MainQueue::shared());
  controller->loadWindow();
  controller->window()->resize(900, 700);
  controller->showWindow();
  // The two positions are fixed numbers given for either file, not searched for in its text; they
  // stand for the two highlights that are checked after the loop.
  controller->fileTableController().setContent({Value::Dictionary{
      {std::string(Keys::fileURLData), FileReference::toFile(file)->toValue()},
      {std::string(Keys::fileName), file.stem().string()},
      {std::string(Keys::typeOfData), type},
      {std::string(Keys::typeOfDataPosition), 40},
      {std::string(Keys::centroidedPosition), 120},
  }});
  // Handles the events left over from showing the window, which would otherwise be able to fall
  // into the first measurement.
  QApplication::processEvents();
  double longest = 0;
  for (auto _ : state) {
    // Clearing the selection ahead of the clock makes selecting row 0 a real change in each pass.
    controller->fileTableController().setSelectionIndexes({});
    const auto start = std::chrono::steady_clock::now();
    controller->fileTableController().setSelectionIndexes({0});
    // repaint() paints at once, where update() would only post the painting for later, outside the
    // measured time.
    controller->fileTextView()->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  // Looks at the state left by the last pass, so that a preview that stayed empty or incomplete is
  // reported as an error and not as a fast result.
  if (controller->endByteLocation() != 5'000'000 || controller->fileTextView()->highlights().size() != 2)
    state.SkipWithError("the preview did not show the first portion with its two highlights");
  state.counters["longest_ms"] = longest * 1e3;
  controller->setCloseHandler({});
}

void BM_MaxQuantPreviewSteps(benchmark::State& state) {
  ensurePreviewBenchApplication();
  UserDefaults defaults(previewBenchFolder() / "defaults.json");
  ProcessServices services(bench::installBenchProcessDelegate("bench-import-preview"));
  auto controller = MaxQuantSearchImportController::make(defaults, std::make_shared<ImportPanels>(nullptr), services,
                                                         MainQueue::shared());
  controller->loadWindow();
  controller->window()->resize(1000, 700);
  controller->showWindow();
  const fs::path file = shortLineFile();
  // The row is called msms.txt, but its URL leads to the generated short-lines.txt.
  Value::Dictionary textFile{{"fileName", "msms.txt"}, {"urlData", FileReference::toFile(file)->toValue()}};
  controller->fileTableController().setContent(
      {Value::Dictionary{{"typeOfData", "MaxQuant"}, {"textFiles", Value::Array{Value(std::move(textFile))}}}});
  // The outer row is selected before the text file nested in it.
  controller->fileTableController().setSelectionIndexes({0});
  controller->textFileController().setSelectionIndexes({0});
  QApplication::processEvents();
  double longest = 0;
  for (auto _ : state) {
    // At the end of the file there is no next portion, so the preview goes back to the start,
    // before the clock is read. With portions of 1,000,000 bytes, five steps lead from the first
    // portion to the end at 6,000,000.
    if (controller->endByteLocation() == fs::file_size(file)) controller->reloadText(0);
    const auto start = std::chrono::steady_clock::now();
    controller->stepFileContentDown();
    controller->fileTextView()->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  // Holds at the end of the file too, because its length is a whole multiple of the portion;
  // another file length could leave a shorter last portion and fail here.
  if (controller->endByteLocation() - controller->startByteLocation() != PreviewPortion::searchResultLength)
    state.SkipWithError("the preview did not show a whole portion");
  state.counters["longest_ms"] = longest * 1e3;
  controller->setCloseHandler({});
}

// The file is an argument, so it is generated before previewSelection starts and is not part of
// its measurements.
void BM_PreviewOfLongLines(benchmark::State& state) { previewSelection(state, longLineFile(), "mzML"); }
void BM_PreviewOfShortLines(benchmark::State& state) { previewSelection(state, shortLineFile(), "m/z-intensity pairs"); }

// With manual time the library reports what SetIterationTime was given, which leaves out clearing
// the selection and going back to the start.
BENCHMARK(BM_PreviewOfLongLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PreviewOfShortLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Twenty steps make four passes through the file at five steps each.
BENCHMARK(BM_MaxQuantPreviewSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tessivane
