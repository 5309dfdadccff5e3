// TestTable - what the restorable table tests share: rows of runs (a name, an intensity, a label in
// attributed text, a charge, a comment that is always nil and an acquisition date) in an array
// controller shown by a model, with a button column, and the exact text they make.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane::testing {

struct RunRow {
  std::string name;
  std::optional<double> intensity;
  std::string label;
  std::optional<double> charge;
};

class TestTableRows {
public:
  TestTableRows() {
    showArrangedObjects(model, rows);
    model.setColumns({
        text("name", "Name", [](const RunRow& row) { return CellValue::ofText(row.name); }),
        text("intensity", "Intensity",
             [](const RunRow& row) { return row.intensity ? CellValue::ofNumber(*row.intensity) : CellValue::nil(); }),
        text("label", "Label", [](const RunRow& row) { return CellValue::ofAttributedText(row.label); }),
        text("charge", "Charge", [](const RunRow& row) { return row.charge ? CellValue::ofNumber(*row.charge) : CellValue::nil(); }),
        text("comment", "Comment", [](const RunRow&) { return CellValue::nil(); }),
        text("acquired", "Acquired", [](const RunRow&) { return CellValue::ofOtherKind(); }),
        ColumnDescriptor{.identifier = "show",
                         .title = QStringLiteral("Show"),
                         .value = [](std::size_t) { return QStringLiteral("Add View"); },
                         .cellKind = [](std::size_t) { return CellKind::button; }},
    });
    rows.setContent({{"Run \xC2\xB5" "1", 1234.5, "bold", 2.0},
                     {"P\xC3\xA9pin", 3.0, "", 1.0},
                     {"\xE2\x88\x86 mass", std::nullopt, "x", std::nullopt}});
  }

  // With the charge column (3) hidden in place: the button, date and all-nil columns are left out.
  static constexpr const char* expectedText =
      "Name\tIntensity\tLabel\tCharge\n"
      "Run \xC2\xB5" "1\t1234.500000\tbold\t2.000000\n"
      "P\xC3\xA9pin\t3.000000\t\t1.000000\n"
      "\xE2\x88\x86 mass\t\tx\t";

  ArrangedObjects<RunRow> rows;
  ArrayControllerModel model{[this] { return rows.count(); }};

private:
  ColumnDescriptor text(std::string identifier, const char* title, std::function<CellValue(const RunRow&)> read) {
    return ColumnDescriptor{
        .identifier = std::move(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, read](std::size_t row) {
              const CellValue value = read(rows.objectAtArrangedIndex(row));
              return value.kind == CellValue::Kind::number ? QString::number(value.number) : QString::fromStdString(value.text);
            },
        .objectValue = [this, read](std::size_t row) { return read(rows.objectAtArrangedIndex(row)); },
        .sortKey = {}};
  }
};

}  // namespace tessivane::testing
