// StoreModelRegistry - known models and the steps between their versions.
#include "foundations/StoreModelRegistry.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>

#include <fmt/core.h>

#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreFile.h"

namespace tessivane {
namespace {

// Keeps models and migration steps in two vectors and finds the shortest path between versions as
// a search over a graph whose nodes are version identifiers and whose edges are steps. Registering
// replaces any equal entry. registerStep relies on compareVersions, which splits identifiers here
// and reads their parts with versionNumber, so every stored step leads upwards. Both vectors are
// shared state under one mutex, which each method that touches them holds for its whole body.
// Lookups hand out shared pointers or copied steps, so results outlive later changes to the
// registry.
std::vector<std::string_view> versionParts(std::string_view version) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// The whole part has to be a number: "10" gives 10, while "10b", an empty part or a value too
// large for long long gives none, and the caller then compares text.
std::optional<long long> versionNumber(std::string_view part) {
  long long number = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return number;
}

}  // namespace

void StoreModelRegistry::registerModel(std::shared_ptr<const ManagedObjectModel> model) {
  std::lock_guard lock(mutex_);
  std::erase_if(models_, [&](const auto& known) { return known->versionIdentifier() == model->versionIdentifier(); });
  models_.push_back(std::move(model));
}

Expected<void> StoreModelRegistry::registerStep(StoreMigrationStep step) {
  // Equality is refused along with descent. "5" to "5.0" compares as 0 because missing parts count
  // as zero, so it is refused too.
  if (compareVersions(step.sourceVersion, step.destinationVersion) >= 0)
    return unexpected(Error::invalidArgument(fmt::format("a migration step from model version {} to {} leads to no newer version",
                                                         step.sourceVersion, step.destinationVersion)));
  if (!step.migrate) return unexpected(Error::invalidArgument("a migration step needs its migration"));
  std::lock_guard lock(mutex_);
  // Replacing means erasing and appending, so a step registered again moves to the end of the
  // order in which the search tries steps.
  std::erase_if(steps_, [&](const StoreMigrationStep& known) {
    return known.sourceVersion == step.sourceVersion && known.destinationVersion == step.destinationVersion;
  });
  steps_.push_back(std::move(step));
  return {};
}

void StoreModelRegistry::clear() {
  std::lock_guard lock(mutex_);
  models_.clear();
  steps_.clear();
}

std::shared_ptr<const ManagedObjectModel> StoreModelRegistry::modelForStoreMetadata(const StoreMetadata& metadata) const {
  std::lock_guard lock(mutex_);
  // The first fitting model in registration order wins.
  for (const auto& model : models_)
    if (StoreFile::isCompatible(*model, metadata)) return model;
  return nullptr;
}

std::shared_ptr<const ManagedObjectModel> StoreModelRegistry::modelOfVersion(std::string_view version) const {
  std::lock_guard lock(mutex_);
  for (const auto& model : models_)
    if (model->versionIdentifier() == version) return model;
  return nullptr;
}

std::optional<std::vector<StoreMigrationStep>> StoreModelRegistry::stepsFromVersionToVersion(std::string_view from,
                                                                                             std::string_view to) const {
  std::lock_guard lock(mutex_);
  // Breadth first over versions; each version remembers the step that first reached it.
  std::map<std::string, const StoreMigrationStep*, std::less<>> reachedBy{{std::string(from), nullptr}};
  // Versions are matched here as exact text, not through compareVersions, so "5" and "5.0" are
  // different nodes.
  std::deque<std::string> pending{std::string(from)};
  // When from equals to, the map already holds the target, the loop is skipped and the chain comes
  // out empty, even for a version no step mentions.
  while (!pending.empty() && !reachedBy.contains(to)) {
    std::string version = std::move(pending.front());
    pending.pop_front();
    for (const StoreMigrationStep& step : steps_) {
      // Keeping only the first step to reach a version makes the chain shortest: with 3.0 to 4.0,
      // 4.0 to 5.0 and 3.0 to 5.0 registered, 5.0 is reached straight from 3.0. It also means no
      // version is queued twice, so the search ends.
      if (step.sourceVersion != version || reachedBy.contains(step.destinationVersion)) continue;
      reachedBy.emplace(step.destinationVersion, &step);
      pending.push_back(step.destinationVersion);
    }
  }
  auto reached = reachedBy.find(to);
  if (reached == reachedBy.end()) return std::nullopt;
  std::vector<StoreMigrationStep> chain;
  // Walks back from the target through each step's source until the null entry of the start. For
  // 3.0 to 4.0 to 5.0 it collects 4.0-5.0, then 3.0-4.0, hence the reversal below.
  for (const StoreMigrationStep* step = reached->second; step != nullptr;
       step = reachedBy.find(step->sourceVersion)->second)
    chain.push_back(*step);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

int StoreModelRegistry::compareVersions(std::string_view left, std::string_view right) {
  std::vector<std::string_view> leftParts = versionParts(left), rightParts = versionParts(right);
  std::size_t count = std::max(leftParts.size(), rightParts.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The shorter identifier is padded with zeros, so "5" equals "5.0" and is less than "5.0.1".
    std::string_view l = i < leftParts.size() ? leftParts[i] : "0";
    std::string_view r = i < rightParts.size() ? rightParts[i] : "0";
    std::optional<long long> ln = versionNumber(l), rn = versionNumber(r);
    // Text comparison applies to a pair as soon as one side is no number: "0b" against "0"
    // compares as text and is greater.
    int order = (ln && rn) ? (*ln < *rn ? -1 : *ln > *rn ? 1 : 0) : l.compare(r);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace tessivane
