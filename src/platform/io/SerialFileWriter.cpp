// SerialFileWriter - a writer thread with bounded waiting blocks and the first failure kept.
#include "platform/io/SerialFileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/io/FileSync.h"

namespace tessivane {
namespace {

Error writeFailure(const std::filesystem::path& path, std::string_view what, int code) {
  return Error::io(fmt::format("{} \"{}\": {}", what, path.string(), std::strerror(code)));
}

}  // namespace

SerialFileWriter::SerialFileWriter(int descriptor, std::filesystem::path path, std::size_t byteCapacity,
                                   Observer observer, Recycler recycler)
    : descriptor_(descriptor),
      path_(std::move(path)),
      byteCapacity_(byteCapacity),
      observer_(std::move(observer)),
      recycler_(std::move(recycler)) {
  thread_ = std::thread([this] { run(); });
}

SerialFileWriter::~SerialFileWriter() {
  ignoreResult(close(), "a destructor cannot report; callers who need the outcome call close() themselves");
}

bool SerialFileWriter::write(std::string bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return failure_.has_value() || stopping_ || blocks_.empty() || waitingBytes_ < byteCapacity_;
  });
  if (failure_ || stopping_) return false;
  waitingBytes_ += bytes.capacity();
  blocks_.push_back(std::move(bytes));
  changed_.notify_all();
  return true;
}

Expected<void> SerialFileWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return blocks_.empty() && !writing_; });
  if (failure_) return unexpected(*failure_);
  return {};
}

bool SerialFileWriter::hasFailed() const {
  std::lock_guard lock(mutex_);
  return failure_.has_value();
}

std::uint64_t SerialFileWriter::bytesWritten() const {
  std::lock_guard lock(mutex_);
  return bytesWritten_;
}

Expected<void> SerialFileWriter::close() {
  {
    std::unique_lock lock(mutex_);
    if (closed_) return *closed_;
    changed_.wait(lock, [&] { return blocks_.empty() && !writing_; });
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  if (!failure_ && fileSyncEnabled() && ::fsync(descriptor_) != 0)
    failure_ = writeFailure(path_, "Could not flush the file", errno);
  if (::close(descriptor_) != 0 && !failure_) failure_ = writeFailure(path_, "Could not close the file", errno);
  descriptor_ = -1;
  closed_ = failure_ ? Expected<void>(unexpected(*failure_)) : Expected<void>();
  return *closed_;
}

void SerialFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
    if (blocks_.empty()) return;  // stopping with nothing left
    std::string block = std::move(blocks_.front());
    blocks_.pop_front();
    const bool skip = failure_.has_value();
    writing_ = true;
    lock.unlock();
    Expected<void> written = skip ? Expected<void>() : writeAll(block);
    if (written && !skip && observer_) observer_(block);
    const std::size_t size = block.size();
    const std::size_t held = block.capacity();
    if (recycler_) recycler_(std::move(block));
    lock.lock();
    writing_ = false;
    waitingBytes_ -= held;
    if (!written && !failure_) failure_ = written.error();
    if (written && !skip) bytesWritten_ += size;
    changed_.notify_all();
  }
}

Expected<void> SerialFileWriter::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return unexpected(writeFailure(path_, "Could not write to the file", errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tessivane
