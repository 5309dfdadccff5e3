// Tests of the pasteboard types, promised mime data, the drag operation masks and the logical
// modifier keys.
#include <gtest/gtest.h>

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QMimeData>

#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {
namespace {

// Checks the parts that a drag or a copy is built from: mime types made from names, bytes made on
// request, several items packed in one CBOR envelope, operation masks and modifier keys. The
// strings from pasteboardType are the format keys throughout, so what
// PasteboardItems::promisedMimeData offers can be asked for directly or read back item by item
// through a PasteboardItems. The option key is a setting shared by the whole process, so the
// modifier checks depend on the order of the setOptionKey calls.
TEST(PasteboardType, NamesBecomeTheSystemsMimeTypes) {
  EXPECT_EQ(pasteboardType("DisplayPaneView"), QStringLiteral("application/x-tessivane.DisplayPaneView"));
  EXPECT_EQ(pasteboardType("public.utf8-plain-text"), QStringLiteral("text/plain;charset=utf-8"));
  // The two differ only in the case of their letters, which does not count in mime types.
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
  // hasFormat answers from the promise alone. The first call of data makes the bytes and the
  // second gets the kept ones, so the count ends at 1.
  EXPECT_EQ(made, 0);
  EXPECT_EQ(data.data(pasteboardType("DisplayPaneLinkage")), QByteArray("archive"));
  EXPECT_EQ(data.data(pasteboardType("DisplayPaneLinkage")), QByteArray("archive"));
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(data.data(pasteboardType("DisplayPaneView")).isEmpty());
}

TEST(PasteboardItems, OneItemIsPlainMimeDataAndSeveralTravelInTheEnvelopeMadeOnlyWhenAsked) {
  const QString run = pasteboardType("Chromatogram");
  const QString ions = pasteboardType("IonGroup");
  const QString library = pasteboardType("LibraryDataObjects");
  int made = 0;
  // Each call returns a maker that counts into the shared made. It keeps only the pointer to the
  // bytes, so pass string literals or other text that lives as long as the mime data.
  const auto provider = [&made](const char* bytes) {
    return [&made, bytes] {
      ++made;
      return QByteArray(bytes);
    };
  };
  std::unique_ptr<PromisedMimeData> one = PasteboardItems::promisedMimeData({{{run, provider("run 1")}}});
  // A single item is offered under its own type with no envelope beside it, and still reads back
  // as one item.
  EXPECT_EQ(one->formats(), QStringList{run});
  EXPECT_EQ(PasteboardItems(one.get()).count(), 1u);

  std::unique_ptr<PromisedMimeData> three = PasteboardItems::promisedMimeData(
      {{{library, provider("lib 1")}, {run, provider("run 1")}},
       {{library, provider("lib 2")}, {ions, provider("ions 2")}},
       {{library, provider("lib 3")}, {run, provider("run 3")}}});
  // Types are listed once, in the order they first appear: library and run from the first item,
  // ions from the second, and the envelope's own type last.
  EXPECT_EQ(three->formats(), (QStringList{library, run, ions, pasteboardType("items")}));
  EXPECT_EQ(made, 0) << "nothing is made before someone asks";
  EXPECT_EQ(three->data(ions), QByteArray("ions 2")) << "a type only a later item offers";
  // Asked for directly, a type gives the bytes of the first item that has it, so "run 3" can be
  // reached only through the envelope.
  EXPECT_EQ(three->data(run), QByteArray("run 1"));

  const PasteboardItems items(three.get());
  EXPECT_EQ(items.count(), 3u);
  EXPECT_TRUE(items.offers(ions));
  EXPECT_FALSE(items.offers(pasteboardType("ProteinGroup")));
  EXPECT_EQ(items.firstOfType(ions), QByteArray("ions 2"));
  EXPECT_EQ(items.firstOfType(pasteboardType("ProteinGroup")), std::nullopt);
  EXPECT_EQ(items.allOfType(run), (std::vector<QByteArray>{"run 1", "run 3"})) << "the item without it is left out";
  EXPECT_EQ(items.allOfType(library).size(), 3u);

  QMimeData none;
  // Mime data without formats and a null pointer both read as zero items.
  EXPECT_EQ(PasteboardItems(&none).count(), 0u);
  EXPECT_EQ(PasteboardItems(nullptr).count(), 0u);
}

TEST(PasteboardItems, AnEnvelopeOutsideItsSchemaOrLimitsReadsAsNoItems) {
  const auto cbor = [](const QCborValue& value) { return value.toCbor(); };
  // This envelope is shown to be readable first, so the cases that cut off its last byte or add
  // one fail because of that byte.
  const QByteArray good = PasteboardItems::envelopeOf({{{QStringLiteral("t"), QByteArray("a")}}});
  ASSERT_TRUE(PasteboardItems::itemsOfEnvelope(good).has_value());
  QCborArray tooMany;
  // The loop runs up to and including the limit, which makes one item too many.
  for (std::size_t i = 0; i <= PasteboardItems::largestItemCount; ++i) tooMany.append(QCborMap{{QStringLiteral("t"), QByteArray("a")}});
  QCborArray deep;
  deep.append(QCborArray{QCborArray{QCborArray{}}});
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // An envelope is a CBOR array of maps from a type, as text, to its bytes. Each case breaks that
  // shape or a limit, and the last is a type one character longer than allowed.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"foreign bytes", QByteArray("not cbor at all \xff\xfe")},
      {"truncated", good.left(good.size() - 1)},
      {"bytes after the array", good + QByteArray("\x01")},
      {"a number where the array belongs", cbor(QCborValue(12))},
      {"a number where an item belongs", cbor(QCborArray{1, 2})},
      {"a number where the bytes belong", cbor(QCborArray{QCborMap{{QStringLiteral("t"), 5}}})},
      {"text where the bytes belong", cbor(QCborArray{QCborMap{{QStringLiteral("t"), QStringLiteral("x")}}})},
      {"a number for a type", cbor(QCborArray{QCborMap{{7, QByteArray("x")}}})},
      {"nested arrays", cbor(deep)},
      {"too many items", cbor(tooMany)},
      {"an overlong type", cbor(QCborArray{QCborMap{{QString(PasteboardItems::largestTypeLength + 1, QLatin1Char('t')), QByteArray("x")}}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PasteboardItems::itemsOfEnvelope(c.bytes), std::nullopt) << c.name;
    QMimeData data;
    data.setData(pasteboardType("items"), c.bytes);
    // Without the envelope these bytes would read as a single item. With a bad envelope beside
    // them they must be ignored, so that a damaged set of items is not taken for one item.
    data.setData(pasteboardType("Chromatogram"), QByteArray("direct"));
    const PasteboardItems items(&data);
    EXPECT_EQ(items.count(), 0u) << c.name;
    EXPECT_EQ(items.firstOfType(pasteboardType("Chromatogram")), std::nullopt) << c.name << ": nothing read beside it";
  }
}

TEST(DragInfo, QtActionsAndTheSystemsMasksTranslateBothWays) {
  struct Case {
    Qt::DropActions actions;
    bool option;
    std::uint32_t mask;
  };
  // With option held, copy wins wherever the source allows it, so copy, move and link together
  // become copy alone. A source that allows only a move keeps the move.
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
    // Option can narrow the actions, as from three to copy, so the mask no longer tells what they
    // were. Only the rows without it are turned back.
    if (!c.option) {
      EXPECT_EQ(qtDropActionsFromMask(c.mask), c.actions);
    }
  }
  // Qt has no drop action for a deletion, so it maps to the one that does nothing.
  EXPECT_EQ(qtDropActionFromOperation(DragOperation::deleteOperation), Qt::IgnoreAction);
  EXPECT_EQ(qtDropActionFromOperation(DragOperation::move), Qt::MoveAction);
}

TEST(ModifierMap, CommandIsCtrlAndOptionIsSuperOrAlt) {
  // Nothing is set before this, so the first two checks need Alt to be the option key when the
  // test starts.
  const LogicalModifiers commandOption = ModifierMap::fromQt(Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(commandOption, (LogicalModifiers{.command = true, .option = true}));
  EXPECT_EQ(ModifierMap::fromQt(Qt::MetaModifier | Qt::ShiftModifier), (LogicalModifiers{.control = true, .shift = true}));
  // Option and control swap keys: Super, which Qt calls Meta, becomes option and Alt becomes
  // control. Ctrl remains command in both mappings.
  ModifierMap::setOptionKey(OptionKey::super);
  EXPECT_EQ(ModifierMap::fromQt(Qt::MetaModifier), (LogicalModifiers{.option = true}));
  EXPECT_EQ(ModifierMap::fromQt(Qt::AltModifier), (LogicalModifiers{.control = true}));
  EXPECT_EQ(ModifierMap::qtModifierOfOption(), Qt::MetaModifier);
  EXPECT_EQ(ModifierMap::keyNameOfOption(), QStringLiteral("Super"));
  EXPECT_EQ(ModifierMap::keyNameOfControl(), QStringLiteral("Alt"));
  // Each modifier sign gives way to the name of its key. A plus joins the name to a sign or arrow
  // that follows directly, while a blank stays a blank; arrows are not modifiers and pass through.
  EXPECT_EQ(ModifierMap::withKeyNames(QString::fromUtf8("\u2325 \u21e7 Click")), QStringLiteral("Super Shift Click"));
  EXPECT_EQ(ModifierMap::withKeyNames(QString::fromUtf8("\u2325\u2318 Click")), QStringLiteral("Super+Ctrl Click"));
  EXPECT_EQ(ModifierMap::withKeyNames(QString::fromUtf8("\u2325\u2191, \u2303\u2192")), QString::fromUtf8("Super+\u2191, Alt+\u2192"));
  // Going back to Alt also leaves the shared setting as the checks at the top need it if the test
  // runs again in the same process.
  ModifierMap::setOptionKey(OptionKey::alt);
  EXPECT_EQ(ModifierMap::keyNameOfOption(), QStringLiteral("Alt"));
  EXPECT_EQ(ModifierMap::withKeyNames(QString::fromUtf8("\u2303\u2190")), QString::fromUtf8("Super+\u2190"));
  EXPECT_EQ(ModifierMap::qtModifierOfControl(), Qt::MetaModifier);
}

}  // namespace
}  // namespace tessivane
