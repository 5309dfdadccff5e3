// DataGraphObjectsContainer - the data object of one generic graph pane: its series in drawing
// order (which also decides which series wins a hit test and whose label is placed first), with
// the descriptions panes and information views show of their data object.
//
// Archived under "content"; chains between its series are archived as positions in the content
// ("chain": pairs of [former, next]) and restored without either side telling the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "tessivane/drawing/DataGraphObject.h"

namespace tessivane {

class KeyedUnarchiver;

class DataGraphObjectsContainer : public Archivable, public std::enable_shared_from_this<DataGraphObjectsContainer> {
public:
  static constexpr std::string_view typeName = "DataGraphObjectsContainer";
  using Content = std::vector<std::shared_ptr<DataGraphObject>>;

  explicit DataGraphObjectsContainer(Content content = {}) : content_(std::move(content)) {}
  // A container of the series that model code hands over.
  static std::shared_ptr<DataGraphObjectsContainer> fromGraphSeries(const std::vector<GraphSeries>& series);

  const Content& content() const { return content_; }
  void setContent(Content content) { content_ = std::move(content); }

  std::string kindOfObject() const { return "Graph Objects"; }
  std::string objectName() const { return "Graph Objects Group"; }
  void setObjectName(const std::string&) {}
  std::string objectDescription() const;
  std::string shortObjectDescription() const { return objectDescription(); }
  // "Graph Objects: " with the number of series and, when there is one, "Hidden Graph Objects: ";
  // the contents are made each time they are shown.
  std::vector<PropertyDescriptor> propertiesDescription();
  std::vector<PropertyDescriptor> relationshipsDescription() const { return {}; }
  std::size_t numberOfHiddenGraphObjects() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

private:
  Content content_;
};

}  // namespace tessivane
