// DataGraphObjectsContainer - the series of a graph pane, their descriptions and archive.
#include "tessivane/drawing/DataGraphObjectsContainer.h"

#include <algorithm>
#include <any>

#include <fmt/format.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/groups/GroupDisplayServices.h"

namespace tessivane {

// Holds the series of one graph as shared pointers, builds them from model series, describes them
// and archives them with their chain. Each series keeps only weak links to its neighbours, so
// encoding turns those links into positions in the content, and decoding must rebuild the content
// before it can resolve the positions. The order of the content therefore gives the archived chain
// its meaning.
std::shared_ptr<DataGraphObjectsContainer> DataGraphObjectsContainer::fromGraphSeries(
    const std::vector<GraphSeries>& series) {
  Content content;
  content.reserve(series.size());
  for (const GraphSeries& one : series) content.push_back(DataGraphObject::fromGraphSeries(one));
  return std::make_shared<DataGraphObjectsContainer>(std::move(content));
}

std::string DataGraphObjectsContainer::objectDescription() const {
  return fmt::format("{} graph objects", content_.size());
}

std::size_t DataGraphObjectsContainer::numberOfHiddenGraphObjects() const {
  return static_cast<std::size_t>(std::ranges::count_if(content_, [](const auto& series) { return series->isHidden(); }));
}

// The generators hold a weak pointer, so a descriptor kept for long does not keep the container
// alive; once the container is gone they give "0". The numbers are read when a generator runs, but
// whether the hidden row exists is decided here, at the time of the call.
std::vector<PropertyDescriptor> DataGraphObjectsContainer::propertiesDescription() {
  std::weak_ptr<DataGraphObjectsContainer> self = weak_from_this();
  std::vector<PropertyDescriptor> descriptors;
  PropertyDescriptor count{std::any()};
  count.setPropertyName("Graph Objects: ");
  count.setAttributeContentGenerator([self]() -> std::any {
    auto container = self.lock();
    return fmt::format("{}", container ? container->content_.size() : 0);
  });
  descriptors.push_back(std::move(count));
  if (!content_.empty()) {
    PropertyDescriptor hidden{std::any()};
    hidden.setPropertyName("Hidden Graph Objects: ");
    hidden.setAttributeContentGenerator([self]() -> std::any {
      auto container = self.lock();
      return fmt::format("{}", container ? container->numberOfHiddenGraphObjects() : 0);
    });
    descriptors.push_back(std::move(hidden));
  }
  return descriptors;
}

void DataGraphObjectsContainer::encodeWithCoder(KeyedArchiver& archiver) const {
  ArchiveValue::Array series;
  series.reserve(content_.size());
  for (const auto& one : content_) series.emplace_back(one);
  archiver.encodeValue("content", ArchiveValue(std::move(series)));
  ArchiveValue::Array chain;
  // Only the next links are read, since a pair restores both directions. With content A, B, C and
  // A followed by C, the pair written is [0, 2].
  for (std::size_t former = 0; former < content_.size(); ++former) {
    std::shared_ptr<DataGraphObject> next = content_[former]->nextObject();
    auto found = std::ranges::find(content_, next);
    // A series at the end of its chain has no next one, and a next one outside this container has
    // no position to write; both are left out.
    if (next && found != content_.end())
      chain.emplace_back(ArchiveValue::Array{static_cast<std::int64_t>(former),
                                             static_cast<std::int64_t>(found - content_.begin())});
  }
  archiver.encodeValue("chain", ArchiveValue(std::move(chain)));
}

// A missing "content" gives an empty container and a missing "chain" leaves the series unlinked.
// One wrong element or pair fails the whole decoding.
Expected<std::shared_ptr<Archivable>> DataGraphObjectsContainer::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto bad = [&](std::string_view key, std::string_view what) {
    return unexpected(Error::malformedInput(fmt::format("{}.\"{}\": {}", unarchiver.currentPath(), key, what)));
  };
  Content content;
  if (unarchiver.containsValueForKey("content")) {
    Expected<ArchiveValue> value = unarchiver.decodeValue("content", {DataGraphObject::typeName, Color::typeName});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* series = value->arrayValue();
    if (series == nullptr) return bad("content", "not an array");
    for (const ArchiveValue& one : *series) {
      std::shared_ptr<DataGraphObject> object = one.objectAs<DataGraphObject>();
      if (!object) return bad("content", "holds something that is no data graph object");
      content.push_back(std::move(object));
    }
  }
  if (unarchiver.containsValueForKey("chain")) {
    Expected<ArchiveValue> value = unarchiver.decodeValue("chain", {});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* links = value->arrayValue();
    if (links == nullptr) return bad("chain", "not an array");
    for (const ArchiveValue& link : *links) {
      const ArchiveValue::Array* pair = link.arrayValue();
      if (pair == nullptr || pair->size() != 2) return bad("chain", "holds something that is no pair");
      std::optional<std::int64_t> former = (*pair)[0].integerValue();
      std::optional<std::int64_t> next = (*pair)[1].integerValue();
      // The sign is tested before the cast, which would turn a negative index into a huge one.
      // With three series, 0 to 2 pass while -1 and 3 are refused.
      auto inRange = [&](std::optional<std::int64_t> index) {
        return index && *index >= 0 && static_cast<std::size_t>(*index) < content.size();
      };
      if (!inRange(former) || !inRange(next)) return bad("chain", "names a position outside the content");
      // Both weak links are written directly, through the friend declaration in DataGraphObject,
      // and a later pair naming the same position replaces an earlier link. They stay valid after
      // the move below because the container then owns the same series objects.
      content[static_cast<std::size_t>(*former)]->nextObject_ = content[static_cast<std::size_t>(*next)];
      content[static_cast<std::size_t>(*next)]->formerObject_ = content[static_cast<std::size_t>(*former)];
    }
  }
  return std::shared_ptr<Archivable>(std::make_shared<DataGraphObjectsContainer>(std::move(content)));
}

}  // namespace tessivane
