// Tests of the save sheet of a restorable table in a pane: it proposes the kind and name of the
// pane's object as the file name, a "/" in the name made a hyphen so the name stays a file name.
#include <gtest/gtest.h>

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

class SaveSheetTest : public PaneTestWorld {};

TEST_F(SaveSheetTest, ProposesTheKindAndNameOfThePanesObject) {
  const std::pair<const char*, const char*> cases[] = {
      {"Run 7", "Chromatogram-Run 7.txt"},
      {"lane 1/2", "Chromatogram-lane 1-2.txt"},
  };
  auto* table = new RestorableTableView(&paneOf(first));
  first->kind = "Chromatogram";
  for (const auto& [name, proposed] : cases) {
    SCOPED_TRACE(name);
    first->name = name;
    EXPECT_EQ(table->underlyingObjectDescription(), std::string("Chromatogram-") + name);
    table->saveAsText();
    auto* sheet = dynamic_cast<QFileDialog*>(SheetQueue::forWindow(window.get()).currentSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QString::fromUtf8(proposed));
    sheet->reject();
  }
  RestorableTableView alone;
  EXPECT_EQ(alone.underlyingObjectDescription(), "");
}

}  // namespace
}  // namespace tessivane::testing
