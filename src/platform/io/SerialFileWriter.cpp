// SerialFileWriter - a writer thread with bounded waiting blocks and the first failure kept.
#include "platform/io/SerialFileWriter.h"

#include <fmt/format.h>

namespace tessivane {

// Queues byte blocks for one writer thread and keeps the first failure for the producer. write()
// puts a block in blocks_, run() takes it out and writes it with mutex_ released, and changed_
// wakes whichever side is waiting. close() and discard() both go through stop(), which joins the
// thread before file_ is committed or reset. thread_ is started in the constructor's body, when
// the other members it uses are built.
SerialFileWriter::SerialFileWriter(AtomicFileWriter file, std::filesystem::path path, std::size_t byteCapacity,
                                   Observer observer, Recycler recycler)
    : file_(std::move(file)),
      path_(std::move(path)),
      byteCapacity_(byteCapacity),
      observer_(std::move(observer)),
      recycler_(std::move(recycler)) {
  thread_ = std::thread([this] { run(); });
}

SerialFileWriter::~SerialFileWriter() { discard(); }

bool SerialFileWriter::write(std::string bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    // With a capacity of 100 and blocks holding 80 each, the second is taken at 80 and brings the
    // count to 160; the third waits until the second has left the queue.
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
    std::lock_guard lock(mutex_);
    // The first outcome is kept, so a repeated close() neither commits nor joins again.
    if (closed_) return *closed_;
  }
  stop();
  std::lock_guard lock(mutex_);
  if (!failure_)
    if (Expected<void> committed = file_->commit(); !committed) failure_ = committed.error();
  file_.reset();  // a file not committed goes with its writer
  closed_ = failure_ ? Expected<void>(unexpected(*failure_)) : Expected<void>();
  return *closed_;
}

void SerialFileWriter::discard() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
  }
  // Blocks still waiting are written or skipped before the file is dropped.
  stop();
  std::lock_guard lock(mutex_);
  file_.reset();
  closed_ = unexpected(failure_.value_or(Error::cancelled(fmt::format("\"{}\" was not written", path_.string()))));
}

// Lets the thread write what waits, then ends it.
void SerialFileWriter::stop() {
  {
    std::unique_lock lock(mutex_);
    // The wait and stopping_ share one lock, so no block can slip in between the empty queue and
    // the stop.
    changed_.wait(lock, [&] { return blocks_.empty() && !writing_; });
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void SerialFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
    if (blocks_.empty()) return;  // stopping with nothing left
    std::string block = std::move(blocks_.front());
    blocks_.pop_front();
    // After a failure blocks are still taken out, so that drain() and waiting producers wake up.
    const bool skip = failure_.has_value();
    // Still true while observer and recycler run: a drain() called from either would wait for
    // itself.
    writing_ = true;
    lock.unlock();
    Expected<void> written = skip ? Expected<void>() : file_->write(block);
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

}  // namespace tessivane
