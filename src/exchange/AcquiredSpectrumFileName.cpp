// AcquiredSpectrumFileName - the reserved points files of a run's spectra read from ruvXML.
#include "exchange/AcquiredSpectrumFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "exchange/SpectrumDataBaseName.h"

namespace tessivane {
namespace {

// A points file gets its name in two steps: a base name made from the start time, or from a random
// number when there is none, and then a reservation in the library folder. Reserving creates an
// empty file, so the name is taken on disk before any points are written. The caller gets the path
// relative to the library.
constexpr double acquiredSpectrumTimeFactor = 60000.0;
constexpr std::int64_t acquiredSpectrumRandomNames = 10000000;
constexpr std::int64_t acquiredSpectrumNameAttempts = 1000000;

std::int64_t randomAcquiredSpectrumNumber() {
  // One generator per thread, seeded once, needs no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::int64_t>(0, acquiredSpectrumRandomNames - 1)(generator);
}

}  // namespace

std::string acquiredSpectrumBaseName(std::optional<double> startX2) {
  // A start of 12.5 gives 12.5 * 60000 = 750000 before the clamping.
  const std::int64_t number =
      startX2 ? clampedBaseNameNumber(*startX2 * acquiredSpectrumTimeFactor) : randomAcquiredSpectrumNumber();
  return fmt::format("spectrum-{} ", number);
}

Expected<std::string> reserveAcquiredSpectrumFile(const DataLibrary& library, std::string_view folder,
                                                  std::string_view baseName) {
  Expected<std::filesystem::path> location = library.URLForRelativePath(folder);
  if (!location) return unexpected(location.error());
  std::error_code made;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(*location, made);
  if (made)
    return unexpected(Error::io(fmt::format("The folder \"{}\" could not be made: {}", std::string(folder), made.message())));
  for (std::int64_t k = -1; k < acquiredSpectrumNameAttempts; ++k) {
    const std::string name = k < 0 ? std::string(baseName) : fmt::format("{}-{}", baseName, k);
    const std::filesystem::path file = *location / name;
    // O_EXCL makes the check and the creation one atomic step, even between processes, and an
    // existing file is never opened or truncated.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor >= 0) {
      ::close(descriptor);
      return fmt::format("{}/{}", folder, name);
    }
    // Only a taken name is worth another try; any other failure ends the search at once.
    if (errno != EEXIST)
      return unexpected(Error::io(fmt::format("The data file \"{}\" could not be created: {}", file.string(), std::strerror(errno))));
  }
  return unexpected(
      Error::limitExceeded(fmt::format("No free name for the data file \"{}\" in \"{}\"", baseName, std::string(folder))));
}

}  // namespace tessivane
