// ThreadHandles - one shared object handed to each thread under a reference count of that thread's
// own.
//
// Copying and dropping a shared_ptr writes its count. Many threads copying one object's pointer
// at once (every decode of every worker) all write the one cache line of that count, and wait for
// each other to own it. A handle of a thread's own is the same object under a count only that
// thread writes, so the copies cost what they cost on one thread.
//
// The handles live as long as this object: a cache that keeps an object keeps its ThreadHandles
// with it, and threads that remember the object weakly remember their handle. Once this object
// is gone, the object goes with the last user of any handle; a weak reference to a handle holds
// nothing but the handle's count.
//
// Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessivane {

template <typename T>
class ThreadHandles {
public:
  explicit ThreadHandles(std::shared_ptr<const T> object) : object_(std::move(object)) {}
  ThreadHandles(const ThreadHandles&) = delete;
  ThreadHandles& operator=(const ThreadHandles&) = delete;

  const std::shared_ptr<const T>& object() const { return object_; }

  // The calling thread's handle (null for no object): made at its first call.
  std::shared_ptr<const T> ofCallingThread() const {
    if (object_ == nullptr) return nullptr;
    const std::thread::id here = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    for (const Handle& handle : handles_)
      if (handle.thread == here) return handle.object;
    // The handle's count owns a holder of the object: the holder, and the object's count with it,
    // goes when the last copy of the handle does.
    const auto holder = std::make_shared<const std::shared_ptr<const T>>(object_);
    handles_.push_back({here, std::shared_ptr<const T>(holder, holder->get())});
    return handles_.back().object;
  }

private:
  struct Handle {
    std::thread::id thread;
    std::shared_ptr<const T> object;
  };

  const std::shared_ptr<const T> object_;
  mutable std::mutex mutex_;
  mutable std::vector<Handle> handles_;
};

}  // namespace tessivane
