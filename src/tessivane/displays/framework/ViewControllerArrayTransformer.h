// ViewControllerArrayTransformer - the stored form of a collection's visible panes, registered by
// name with the value transformers: an archive of an array of byte strings, one per non-empty row
// in order, each the archive of an array of byte strings, one per manager from left to right, in
// the pane-kind codec. Rows and managers are read one by one, so that a damaged row or manager is
// lost alone. The hidden list uses the row form for its one array of managers.
//
// Reading never fails: an unreadable outer archive gives no rows ("First level error ..."), an
// unreadable row is left out ("Second level error ..."), managers that could not be restored are
// dropped, and rows left empty go. Only arrays of byte strings are taken, bounded in count and size
// before they are parsed; nothing is decoded outside the pane-kind registry.
// Stateless besides the environment the managers it reads get; used on the main thread, with the
// managers.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/archive/ValueTransformer.h"
#include "platform/core/DecodeLimits.h"
#include "tessivane/displays/framework/PaneEnvironment.h"

namespace tessivane {

class DisplayPane_DisplayManager;

class ViewControllerArrayTransformer final : public ValueTransformer {
public:
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;
  using Row = std::vector<Manager>;
  using Rows = std::vector<Row>;

  static constexpr std::string_view name = "ViewControllerArrayTransformer";
  // At most so many rows (or managers in a row) and bytes in one array archive.
  static constexpr std::size_t maxItems = 4096;
  static constexpr std::size_t maxArchiveBytes = std::size_t{256} << 20;

  explicit ViewControllerArrayTransformer(PaneEnvironment environment) : environment_(std::move(environment)) {}

  Data encodedRows(const Rows& rows) const;
  // The rows read back; lost, when given, counts the rows and managers stored that did not come
  // back.
  Rows decodedRows(std::span<const std::uint8_t> archive, std::size_t* lost = nullptr) const;

  // One array of managers (a row, or the hidden list), and the managers read back from one: every
  // manager decoded, restored or not; an error when the bytes are not an array of byte strings.
  Data encodedList(const Row& managers) const;
  Expected<Row> decodedList(std::span<const std::uint8_t> archive) const;

  // As a named transformer: the value is Rows.
  Expected<Data> transformedValue(const std::any& value) const override;
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override;

private:
  // The byte strings of an array archive; an error for anything else.
  static Expected<std::vector<Data>> byteStrings(std::span<const std::uint8_t> archive);

  PaneEnvironment environment_;
};

}  // namespace tessivane
