// SerialFileWriter - writes the byte blocks handed to it to a file on a thread of its own, one
// after another in the order they were handed over, so that a producer can go on making the next
// block meanwhile. The file is written under a temporary name beside its destination
// (AtomicFileWriter) and takes the destination's place only when close() succeeds: what was at the
// destination stays until the new file is whole, and a link there is replaced, never followed. Blocks waiting to be written are bounded by a byte capacity, counted on the
// memory their strings hold: a producer that gets ahead waits for room, which keeps memory flat
// however large the file grows.
//
// The first failure to write is kept; from then on nothing more is written and write() answers
// false, so that the producer can stop. An optional observer sees every block right after it has
// been written in full, on the writer's thread (a digest of the file as written, for instance). An
// optional recycler then gets every block taken, written or dropped after a failure, back on the
// writer's thread, so that a producer can build its next block in the storage of an earlier one.
//
// Thread-safe. close() or discard() (or destruction, which discards) ends the thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Error.h"
#include "platform/io/AtomicFileWriter.h"

namespace tessivane {

class SerialFileWriter {
public:
  using Observer = std::function<void(std::string_view written)>;
  using Recycler = std::function<void(std::string&& block)>;

  // Takes over file; path names the destination in errors.
  SerialFileWriter(AtomicFileWriter file, std::filesystem::path path, std::size_t byteCapacity, Observer observer = {},
                   Recycler recycler = {});
  // Discards the file unless close() has put it in place.
  ~SerialFileWriter();
  SerialFileWriter(const SerialFileWriter&) = delete;
  SerialFileWriter& operator=(const SerialFileWriter&) = delete;

  // Hands bytes over, waiting while the blocks waiting hold byteCapacity bytes of memory or more (a
  // block is always taken when nothing waits). False, and the bytes dropped, once a write has failed
  // or the writer is closed.
  bool write(std::string bytes);
  // Waits until every block handed over has been written (or dropped after a failure); answers the
  // first failure.
  [[nodiscard]] Expected<void> drain();
  bool hasFailed() const;
  // The bytes written to the file so far.
  std::uint64_t bytesWritten() const;
  // Drains, then, unless a write failed, flushes the file to the disk (unless file syncing is off,
  // see FileSync.h) and puts it at its destination; answers the first failure, after which the
  // destination is as it was. Later calls answer the same.
  [[nodiscard]] Expected<void> close();
  // Stops writing and drops the file: the destination stays as it was. Does nothing after close().
  void discard();

private:
  void run();
  void stop();

  std::optional<AtomicFileWriter> file_;
  std::filesystem::path path_;
  std::size_t byteCapacity_;
  Observer observer_;
  Recycler recycler_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> blocks_;
  std::size_t waitingBytes_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  std::optional<Error> failure_;
  std::uint64_t bytesWritten_ = 0;
  std::optional<Expected<void>> closed_;
  std::thread thread_;
};

}  // namespace tessivane
