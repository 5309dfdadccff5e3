// FreeNameSuffixes - where the last search for a free numbered name ("name-0", "name-1", ...)
// stopped, per name, so that the next search for that name goes on from there instead of testing
// every taken number again from 0.
//
// A remembered number is only a hint: every candidate is still tested, and the search starts at 0
// again whenever 0 is free (the folder was emptied or the hint belongs to a folder made anew), so
// while the taken numbers run from 0 without gaps the answer is the one a scan from 0 would give.
//
// Thread-safe; the tests of one name run one search at a time.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tessivane {

class FreeNameSuffixes {
public:
  using IsFree = std::function<bool(long number)>;

  // The process's memory of free names.
  static FreeNameSuffixes& shared();

  // A number in [0, limit) for which isFree holds, none when every one is taken. `name` identifies
  // the numbered names (their folder and base name); the number after the answer is remembered.
  std::optional<long> firstFree(const std::string& name, long limit, const IsFree& isFree);

private:
  std::optional<long> search(long from, long to, const IsFree& isFree) const;

  std::mutex mutex_;
  std::unordered_map<std::string, long> nextNumbers_;
};

}  // namespace tessivane
