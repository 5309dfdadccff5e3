// Stored objects as mime data: the items a drag or a copy offers, made only when asked, several in
// the items envelope with their texts joined, and the objects read back from them.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>

#include "stored/IonGroup.h"
#include "stored/Peptide.h"
#include "support/stored/RunStoreTest.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {
namespace {

// Builds stored objects in the run store's context and follows them out as mime data and back.
// Groups go out by drag and come back as the very same objects, found by entity name; peptides go
// out by copy as text lines, and each line read back makes a new peptide. The objects are saved
// before they are offered.
class StoredObjectMimeDataTest : public testing::RunStoreTest {
protected:
  template <typename T>
  T* make(std::string_view entity) {
    // The result is unwrapped without a check, so the entity name must be one the store can insert
    // as T.
    return *context().insertNewObject<T>(entity);
  }
  Peptide* peptide(const char* sequence, std::int32_t charge) {
    auto* made = make<Peptide>("Peptide");
    made->setSequence(sequence);
    made->setChargeState(charge);
    // One fixed time for all peptides, so that it can be spelled out as the third value of each
    // expected text line.
    made->setElutionTime(1234.5);
    return made;
  }
};

TEST_F(StoredObjectMimeDataTest, AListsDragOfSeveralGroupsIsReadBackAsTheSameGroupsInOrder) {
  auto* first = make<IonGroup>("IonGroup");
  auto* second = make<IonGroup>("IonGroup");
  ManagedObject* run = make<ManagedObject>("Chromatogram");
  save();
  // The run stands between the groups to show that an object with nothing to offer leaves no gap:
  // three go in, two items come out, still in order.
  std::unique_ptr<PromisedMimeData> drag = StoredObjectMimeData::provided({first, run, second}, PasteboardKind::drag);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->formats(), (QStringList{pasteboardType("ObjectStoreObjects"), pasteboardType("IonGroup"),
                                          pasteboardType("items")}))
      << "the run offers nothing here";
  // This has to stay ahead of the count and the reads below, which may ask for data. Listing the
  // formats must not make any.
  EXPECT_EQ(drag->deliveredCount(), 0) << "no bytes before a receiver asks";
  EXPECT_EQ(PasteboardItems(drag.get()).count(), 2u);
  EXPECT_EQ(StoredObjectMimeData::read(drag.get(), "IonGroup", PasteboardKind::drag, context()),
            (std::vector<ManagedObject*>{first, second}));
  EXPECT_TRUE(StoredObjectMimeData::read(drag.get(), "ProteinGroup", PasteboardKind::drag, context()).empty());
  EXPECT_EQ(StoredObjectMimeData::provided({first}, PasteboardKind::general), nullptr) << "groups are only dragged";
}

TEST_F(StoredObjectMimeDataTest, CopiedPeptidesOfferTheirLinesJoinedAndPastedLinesBecomeNewPeptides) {
  Peptide* first = peptide("PEPTIDEK", 2);
  Peptide* second = peptide("GLK", 3);
  save();
  std::unique_ptr<PromisedMimeData> copy = StoredObjectMimeData::written({first, second}, PasteboardKind::general);
  ASSERT_NE(copy, nullptr);
  const QString text = pasteboardType("public.utf8-plain-text");
  // A tab follows each of the three values and a carriage return ends the line, the last one too,
  // so the two texts join with nothing added between them.
  EXPECT_EQ(copy->data(text), QByteArray("PEPTIDEK\t2\t1234.5\t\rGLK\t3\t1234.5\t\r"));

  const std::vector<ManagedObject*> pasted =
      StoredObjectMimeData::read(copy.get(), "Peptide", PasteboardKind::general, context());
  ASSERT_EQ(pasted.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    auto* made = dynamic_cast<Peptide*>(pasted[i]);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, i == 0 ? first : second) << "a new peptide";
    EXPECT_EQ(made->sequence(), i == 0 ? "PEPTIDEK" : "GLK");
  }

  QMimeData typed;
  // Mixed line ends, a blank line and a last line without an end still give three peptides. The
  // later lines lack fields, and the decimal comma in "3,5" is read as 3.5.
  typed.setData(text, QByteArray("AK\t2\t3,5\r\nGK\t1\n\nCK"));
  const std::vector<ManagedObject*> lines = StoredObjectMimeData::read(&typed, "Peptide", PasteboardKind::general, context());
  ASSERT_EQ(lines.size(), 3u) << "a line each";
  EXPECT_EQ(dynamic_cast<Peptide*>(lines[0])->elutionTime(), 3.5);
  EXPECT_EQ(dynamic_cast<Peptide*>(lines[2])->sequence(), "CK");

  QMimeData foreign;
  // The length is given because the bytes begin with a zero; without it QByteArray would stop
  // there and be empty.
  foreign.setData(pasteboardType("public.url"), QByteArray("\x00\x01 not ours", 11));
  EXPECT_TRUE(StoredObjectMimeData::read(&foreign, "Peptide", PasteboardKind::general, context()).empty());
}

}  // namespace
}  // namespace tessivane
