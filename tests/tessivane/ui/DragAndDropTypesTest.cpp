// Tests of the pasteboard types, promised mime data, the drag operation masks and the logical
// modifier keys.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>

#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {
namespace {

TEST(PasteboardType, NamesBecomeTheSystemsMimeTypes) {
  EXPECT_EQ(pasteboardType("DisplayPaneView"), QStringLiteral("application/x-tessivane.DisplayPaneView"));
  EXPECT_EQ(pasteboardType("public.utf8-plain-text"), QStringLiteral("text/plain;charset=utf-8"));
  EXPECT_TRUE(pasteboardTypesEqual(pasteboardType("DisplayPaneLinkage"), QStringLiteral("application/x-tessivane.displaypanelinkage")));
  EXPECT_FALSE(pasteboardTypesEqual(pasteboardType("DisplayPaneLinkage"), pasteboardType("DisplayPaneView")));
}

TEST(PromisedMimeData, MakesTheBytesOfAFormatOnlyWhenAskedAndOnce) {
  PromisedMimeData data;
  int made = 0;
  data.promise(pasteboardType("DisplayPaneLinkage"), [&] {
    ++made;
    return QByteArray("archive");
  });
  EXPECT_TRUE(data.hasFormat(pasteboardType("DisplayPaneLinkage")));
  EXPECT_FALSE(data.hasFormat(pasteboardType("DisplayPaneView")));
  EXPECT_EQ(made, 0);
  EXPECT_EQ(data.data(pasteboardType("DisplayPaneLinkage")), QByteArray("archive"));
  EXPECT_EQ(data.data(pasteboardType("DisplayPaneLinkage")), QByteArray("archive"));
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(data.data(pasteboardType("DisplayPaneView")).isEmpty());
}

TEST(DragInfo, QtActionsAndTheSystemsMasksTranslateBothWays) {
  struct Case {
    Qt::DropActions actions;
    bool option;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {Qt::CopyAction, false, DragOperation::copy},
      {Qt::MoveAction, false, DragOperation::move},
      {Qt::LinkAction, false, DragOperation::link},
      {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, false, DragOperation::copy | DragOperation::move | DragOperation::link},
      {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, true, DragOperation::copy},
      {Qt::MoveAction, true, DragOperation::move},
      {Qt::IgnoreAction, false, DragOperation::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dragOperationMaskFromQt(c.actions, c.option), c.mask) << c.actions.toInt() << " option " << c.option;
    if (!c.option) {
      EXPECT_EQ(qtDropActionsFromMask(c.mask), c.actions);
    }
  }
  EXPECT_EQ(qtDropActionFromOperation(DragOperation::deleteOperation), Qt::IgnoreAction);
  EXPECT_EQ(qtDropActionFromOperation(DragOperation::move), Qt::MoveAction);
}

TEST(ModifierMap, CommandIsCtrlAndOptionAndControlCanBeSwapped) {
  const LogicalModifiers commandOption = ModifierMap::fromQt(Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(commandOption, (LogicalModifiers{.command = true, .option = true}));
  EXPECT_EQ(ModifierMap::fromQt(Qt::MetaModifier | Qt::ShiftModifier), (LogicalModifiers{.control = true, .shift = true}));
  ModifierMap::setSwapsOptionAndControl(true);
  EXPECT_EQ(ModifierMap::fromQt(Qt::MetaModifier), (LogicalModifiers{.option = true}));
  EXPECT_EQ(ModifierMap::keyNameOfOption(), QStringLiteral("Meta"));
  ModifierMap::setSwapsOptionAndControl(false);
  EXPECT_EQ(ModifierMap::keyNameOfOption(), QStringLiteral("Alt"));
}

}  // namespace
}  // namespace tessivane
