// DataPoint - the (x, y) pair in which curves, spectrum excerpts and graphs are handed over.
//
// Archived as two 32-bit floats ("DPxValue", "DPyValue"): a point comes back from an archive
// with both values rounded to single precision. As plain text (the general pasteboard's
// "public.utf8-plain-text") it is written in the C locale, without digit grouping, as
// "x<tab>y<CR>" and read back with its signs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class KeyedUnarchiver;

class DataPoint : public Archivable {
public:
  static constexpr std::string_view typeName = "DataPoint";
  static constexpr std::string_view xValueKey = "DPxValue";
  static constexpr std::string_view yValueKey = "DPyValue";
  static constexpr std::string_view plainTextType = "public.utf8-plain-text";
  static constexpr std::string_view generalPasteboardName = "general";

  DataPoint() = default;
  DataPoint(double x, double y) : xValue_(x), yValue_(y) {}

  // n points at (0, 0).
  static std::vector<DataPoint> initWithCapacity(std::size_t count);

  double xValue() const { return xValue_; }
  double yValue() const { return yValue_; }
  void setX(double x) { xValue_ = x; }
  void setY(double y) { yValue_ = y; }
  void setXAndY(double x, double y) {
    xValue_ = x;
    yValue_ = y;
  }
  void reduceYValueBy(double amount) { yValue_ -= amount; }

  // The two values as number objects; a setter takes the number's double value and leaves the
  // value as it is for a value that is not a number.
  Value xValueNumber() const { return Value(xValue_); }
  Value yValueNumber() const { return Value(yValue_); }
  void setXValueNumber(const Value& number) { xValue_ = number.doubleValue().value_or(xValue_); }
  void setYValueNumber(const Value& number) { yValue_ = number.doubleValue().value_or(yValue_); }

  // Ascending order: -1 when other's value is greater, +1 when this one's is, else 0 (also
  // when either is not a number).
  int compareX(const DataPoint& other) const;
  int compareY(const DataPoint& other) const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

  // The types offered to pasteboard pasteboardName: plain text on the general pasteboard only.
  static std::vector<std::string_view> writableTypesForPasteboard(std::string_view pasteboardName);
  static std::vector<std::string_view> readableTypesForPasteboard(std::string_view pasteboardName);

  // The text form for type as bytes; empty data for another type.
  Data pasteboardPropertyListForType(std::string_view type) const;

  // The point read from pasted text; nullopt for another type or text without a number.
  static std::optional<DataPoint> initWithPasteboardPropertyListOfType(const Data& propertyList, std::string_view type);

private:
  double xValue_ = 0;
  double yValue_ = 0;
};

// Sorting functions: the rule of compareX / compareY applied to a and b.
int compareDataPointsByX(const DataPoint& a, const DataPoint& b);
int compareDataPointsByY(const DataPoint& a, const DataPoint& b);

}  // namespace tessivane
