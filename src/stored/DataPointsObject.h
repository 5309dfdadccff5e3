// DataPointsObject - a named, archivable group of data points that a data graph pane shows and
// describes like a stored object.
//
// Archived under "content" as an array of DataPoint (or ChromatographicDataPoint) objects.
// Lifetime: propertiesDescription() requires the object to be owned by a shared_ptr; the
// descriptors' generators hold it weakly and answer nothing once it is gone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/DataPoint.h"
#include "foundations/PropertyDescriptor.h"
#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"

namespace tessivane {

class KeyedUnarchiver;
class NumberFormatter;

class DataPointsObject : public Archivable, public std::enable_shared_from_this<DataPointsObject> {
public:
  static constexpr std::string_view typeName = "DataPointsObject";
  static constexpr std::string_view contentKey = "content";

  DataPointsObject() = default;
  // Requires: no element of content is null (here and in setContent).
  explicit DataPointsObject(std::vector<std::shared_ptr<DataPoint>> content) : content_(std::move(content)) {}

  const std::vector<std::shared_ptr<DataPoint>>& content() const { return content_; }
  void setContent(std::vector<std::shared_ptr<DataPoint>> content) { content_ = std::move(content); }

  std::string kindOfObject() const { return "Data Points"; }
  // Always "Data Points Group"; the name cannot be changed.
  std::string objectName() const { return "Data Points Group"; }
  void setObjectName(std::string_view) {}
  // "<n> points", with ", m/z range: <first x> - <last x>" (two decimals) from two points on.
  std::string objectDescription() const;
  std::string shortObjectDescription() const;
  // "Number of Points: " always, "x-Range: " from two points on, "Max. Intensity: " from one;
  // x values through xFormatter, intensities through yFormatter (the process's formatters).
  std::vector<PropertyDescriptor> propertiesDescription(const NumberFormatter& xFormatter,
                                                        const NumberFormatter& yFormatter) const;
  std::vector<PropertyDescriptor> relationshipsDescription() const { return {}; }

  // The point of largest y (the first of equal ones); a new point (0, 0) when there is none above
  // the lowest single-precision number.
  std::shared_ptr<DataPoint> maxDataPoint() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

private:
  std::vector<std::shared_ptr<DataPoint>> content_;
};

}  // namespace tessivane
