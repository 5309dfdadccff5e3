// DataPointsFile - reads and writes the bytes of a spectrum's data points file at an absolute
// path (the bytes are made and read by DataPointsCodec).
//
// The caller confines the path to the data library before it comes here. Callable from any
// thread; two writers of one path leave one complete file, never a mixture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/io/FileDescriptor.h"

namespace tessivane {

class DataPointsFile {
public:
  // Larger files are refused unread: 64 million points, a gigabyte once decoded.
  static constexpr std::uintmax_t maximumFileSize = std::uintmax_t{256} << 20;

  // Writes bytes atomically to file; when that fails, creates the file's folder with all missing
  // parents and writes once more. Any failure is an error naming the file, and the file is then
  // what it was before. Empty bytes are refused: a data points file holds at least one point.
  [[nodiscard]] static Expected<void> write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

  // The bytes of file. A missing file is a notFound error; a file larger than maximumSize, a
  // folder or an unreadable file is an error.
  [[nodiscard]] static Expected<Data> read(const std::filesystem::path& file,
                                           std::uintmax_t maximumSize = maximumFileSize);

  // The bytes of the file name (one plain component) in the open folder, read as read() does;
  // errors name file. A symbolic link as the name is not followed: it is an error of code
  // Error::Code::unsupported, for the caller to judge where it leads.
  [[nodiscard]] static Expected<Data> readInFolder(int folderDescriptor, const std::string& name,
                                                   const std::filesystem::path& file,
                                                   std::uintmax_t maximumSize = maximumFileSize);

  // A file opened for reading piece by piece: its size as opened.
  struct Opened {
    FileDescriptor descriptor;
    std::size_t size = 0;
    std::filesystem::path file;  // for errors
  };
  // The file name in the open folder opened as readInFolder opens it, with the same errors.
  [[nodiscard]] static Expected<Opened> openInFolder(int folderDescriptor, const std::string& name,
                                                     const std::filesystem::path& file,
                                                     std::uintmax_t maximumSize = maximumFileSize);
  // Extends bytes, the first bytes of opened, to its first length bytes (at most its size); an
  // error when the file ends before them.
  [[nodiscard]] static Expected<void> readFirstBytes(const Opened& opened, Data& bytes, std::size_t length);
};

}  // namespace tessivane
