// ImportedBenchStore - the bench run imported by a child process.
#include "support/ImportedBenchStore.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "operations/RunOperations.h"
#include "support/BenchFolder.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"

namespace tessivane::bench {
namespace {

constexpr std::string_view recordName = "bench-import.txt";

// What a kept store was imported from: the file's path and size.
std::string importedFileKey(const std::filesystem::path& file) {
  return std::filesystem::absolute(file).string() + " " + std::to_string(std::filesystem::file_size(file));
}

std::optional<std::string> recordedRunURI(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::ifstream record(folder / recordName);
  std::string key;
  std::string uri;
  if (!std::getline(record, key) || !std::getline(record, uri) || key != importedFileKey(file)) return std::nullopt;
  return uri;
}

[[noreturn]] void importInChild(const std::filesystem::path& folder, const std::filesystem::path& file, int output) {
  BenchProcessDelegate& delegate = installBenchProcessDelegateIn(folder);
  // As the import service does at its start: the import ends with the run's first map.
  registerRunOperations(delegate.services());
  const std::string uri = importBenchRun(delegate, file).uriRepresentation();
  const bool sent = ::write(output, uri.data(), uri.size()) == static_cast<ssize_t>(uri.size());
  ::_exit(sent ? 0 : 1);  // no exit handlers: they belong to the parent (its bench folders)
}

ImportedBenchStore importInChildProcess(const std::filesystem::path& folder, const std::filesystem::path& file) {
  int pipe[2];
  if (::pipe(pipe) != 0) failBenchSetup("no pipe for the import process");
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) failBenchSetup("the import process did not start");
  if (child == 0) {
    ::close(pipe[0]);
    importInChild(folder, file, pipe[1]);
  }
  ::close(pipe[1]);
  std::string uri;
  char buffer[512];
  for (ssize_t read; (read = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (read > 0) uri.append(buffer, static_cast<std::size_t>(read));
    else if (errno != EINTR) break;
  }
  ::close(pipe[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || uri.empty())
    failBenchSetup("the import process failed");
  ImportedBenchStore store;
  store.folder = folder;
  store.runURI = uri;
  store.importSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  store.importPeakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return store;
}

ImportedBenchStore importedBenchStore(const std::filesystem::path& file) {
  const char* kept = std::getenv("TESSIVANE_BENCH_STORE");
  if (kept == nullptr || *kept == '\0') return importInChildProcess(makeBenchFolder("tessivane-bench-store"), file);
  const std::filesystem::path folder(kept);
  if (std::optional<std::string> uri = recordedRunURI(folder, file)) {
    ImportedBenchStore store;
    store.folder = folder;
    store.runURI = *uri;
    return store;
  }
  // A store of another file, or an import that did not end, is replaced; a folder that holds
  // something else is left alone.
  std::error_code error;
  if (std::filesystem::exists(folder) && !std::filesystem::is_empty(folder, error) &&
      !std::filesystem::exists(folder / recordName))
    failBenchSetup("TESSIVANE_BENCH_STORE names a folder that holds no bench store: " + folder.string());
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / recordName).flush();  // marks the folder as a bench store while importing
  ImportedBenchStore store = importInChildProcess(folder, file);
  std::ofstream(folder / recordName) << importedFileKey(file) << '\n' << store.runURI << '\n';
  return store;
}

}  // namespace

const ImportedBenchStore& importedBenchStoreOnce(const std::filesystem::path& file) {
  static const ImportedBenchStore store = importedBenchStore(file);
  return store;
}

}  // namespace tessivane::bench
