// DataPointsObject - a named, archivable group of data points.
#include "stored/DataPointsObject.h"

#include <fmt/core.h>

#include <functional>
#include <limits>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/text/NumberFormatter.h"
#include "stored/ChromatographicDataPoint.h"

namespace tessivane {
namespace {

using WeakObject = std::weak_ptr<const DataPointsObject>;
using TextOfObject = std::function<std::string(const DataPointsObject&)>;

// Describes a list of data points as short texts and as rows of a properties pane, and writes it
// to and reads it from a keyed archive. Which rows exist is settled when they are built, but each
// text is computed when its generator runs, from the points held at that time. A generator locks a
// weak reference first, so a row neither keeps its object alive nor fails once it is gone. The
// ranges come from the first and last point, so they are the extremes of x only when the content
// is ordered by x; nothing here sorts it.
PropertyDescriptor describedProperty(const WeakObject& object, std::string name, TextOfObject text) {
  PropertyDescriptor descriptor{std::any(object)};
  descriptor.setPropertyName(std::move(name));
  descriptor.setAttributeContentGenerator([object, text = std::move(text)]() -> std::any {
    std::shared_ptr<const DataPointsObject> described = object.lock();
    if (!described) return {};
    return text(*described);
  });
  return descriptor;
}

}  // namespace

std::string DataPointsObject::objectDescription() const {
  // The check also keeps front() and back() away from an empty vector.
  if (content_.size() < 2) return shortObjectDescription();
  return fmt::format("{} points, m/z range: {:.2f} - {:.2f}", content_.size(), content_.front()->xValue(),
                     content_.back()->xValue());
}

std::string DataPointsObject::shortObjectDescription() const {
  return fmt::format("{} points", content_.size());
}

std::vector<PropertyDescriptor> DataPointsObject::propertiesDescription(const NumberFormatter& xFormatter,
                                                                        const NumberFormatter& yFormatter) const {
  // Without an owning shared_ptr this reference is empty, and every row would answer nothing.
  const WeakObject object = weak_from_this();
  std::vector<PropertyDescriptor> properties;
  properties.push_back(describedProperty(object, "Number of Points: ", [](const DataPointsObject& points) {
    return fmt::format("{}", points.content().size());
  }));
  if (content_.size() >= 2) {
    properties.push_back(describedProperty(object, "x-Range: ", [xFormatter](const DataPointsObject& points) {
      // The row was added for two or more points, but setContent() may have emptied the list
      // before the text is asked for.
      if (points.content().empty()) return std::string();
      return fmt::format("{} - {}", xFormatter.stringFromNumber(points.content().front()->xValue()),
                         xFormatter.stringFromNumber(points.content().back()->xValue()));
    }));
  }
  if (!content_.empty()) {
    properties.push_back(
        describedProperty(object, "Max. Intensity: ", [xFormatter, yFormatter](const DataPointsObject& points) {
          // This is never null, even if the content has been emptied since; the row then shows the
          // point (0, 0).
          const std::shared_ptr<DataPoint> maximum = points.maxDataPoint();
          return fmt::format("({}, {})", xFormatter.stringFromNumber(maximum->xValue()),
                             yFormatter.stringFromNumber(maximum->yValue()));
        }));
  }
  return properties;
}

std::shared_ptr<DataPoint> DataPointsObject::maxDataPoint() const {
  // Starting from the lowest float instead of 0 lets negative values win: -5 and -3 give -3.
  double largest = std::numeric_limits<float>::lowest();
  std::shared_ptr<DataPoint> maximum;
  for (const std::shared_ptr<DataPoint>& point : content_) {
    // The strict comparison keeps the first of equal points, and a NaN is passed over because it
    // compares false.
    if (point->yValue() > largest) {
      largest = point->yValue();
      maximum = point;
    }
  }
  return maximum ? maximum : std::make_shared<DataPoint>(0.0, 0.0);
}

void DataPointsObject::encodeWithCoder(KeyedArchiver& archiver) const {
  ArchiveValue::Array points;
  points.reserve(content_.size());
  // The points are written in their present order, on which the range texts depend after decoding.
  for (const std::shared_ptr<DataPoint>& point : content_) points.emplace_back(point);
  archiver.encodeValue(contentKey, ArchiveValue(std::move(points)));
}

Expected<std::shared_ptr<Archivable>> DataPointsObject::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  Expected<ArchiveValue> value =
      unarchiver.decodeValue(contentKey, {DataPoint::typeName, ChromatographicDataPoint::typeName});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* elements = value->arrayValue();
  if (!elements) {
    return unexpected(
        Error::malformedInput(fmt::format("{}: \"{}\" is not an array", unarchiver.currentPath(), contentKey)));
  }
  std::vector<std::shared_ptr<DataPoint>> content;
  content.reserve(elements->size());
  for (std::size_t i = 0; i < elements->size(); ++i) {
    // One element that is no data point fails the whole decoding, with its index in the error,
    // because the constructor requires that no element is null.
    std::shared_ptr<DataPoint> point = (*elements)[i].objectAs<DataPoint>();
    if (!point) {
      return unexpected(Error::malformedInput(
          fmt::format("{}: \"{}\"[{}] is not a data point", unarchiver.currentPath(), contentKey, i)));
    }
    content.push_back(std::move(point));
  }
  return std::make_shared<DataPointsObject>(std::move(content));
}

}  // namespace tessivane
