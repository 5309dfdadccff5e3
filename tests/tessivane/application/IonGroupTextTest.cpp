// Tests of the ion group text: the table of cases the text export must get right, and the table
// read from a stored ion group with its quantities.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/IonGroupText.h"

namespace tessivane {
namespace {

// A quantity that is present but no number; both the text and the table read from the store must
// treat it like a missing one.
constexpr double noNumber = std::numeric_limits<double>::quiet_NaN();

// The formatters the delegate gives with two x label digits and no y label digits.
IonGroupTextFormatters labelFormatters() {
  NumberFormatter x;
  x.setUsesGroupingSeparator(true);
  x.setMinimumIntegerDigits(1);
  // At least one fraction digit is why a time of 20 is written "20.0" in the expected texts.
  x.setMinimumFractionDigits(1);
  x.setMaximumFractionDigits(2);
  NumberFormatter y;
  y.setUsesGroupingSeparator(true);
  y.setMinimumIntegerDigits(0);
  // Quantities lose their fraction by rounding: 12.6 becomes "13".
  y.setMaximumFractionDigits(0);
  // x is copied into both the m/z and the time formatter, so the changes below affect one of them
  // without touching the other.
  IonGroupTextFormatters formatters{x, x, y};
  formatters.mz.setMaximumFractionDigits(6);
  formatters.retentionTime.setMaximumFractionDigits(4);
  // Rounding away from zero shows at the fifth digit: 12.34561 becomes 12.3457, where rounding to
  // the nearest would give 12.3456.
  formatters.retentionTime.setRoundingMode(NumberRoundingMode::up);
  return formatters;
}

struct TextCase {
  const char* name;
  // The column headers come first, then the ions; an ion's quantities are matched to the headers
  // by position.
  IonGroupTextTable table;
  std::string expected;
};

TEST(IonGroupText, CasesOfTheTable) {
  // A tab follows each cell, the last one included, and a line break follows each line. The charge
  // column appears as soon as one ion has a charge other than 0, and a charge of 0 is then an
  // empty cell. The second row gives its ions with times 20.0 and 10.5 and expects them in the
  // opposite order.
  const std::vector<TextCase> cases = {
      {"no ions: no text", {{"Run A"}, {}}, ""},
      {"all charges 0: no charge column, sorted by time",
       {{},
        {{.mz = 500.25, .retentionTime = 20.0, .chargeState = 0},
         {.mz = 400.125, .retentionTime = 10.5, .chargeState = 0}}},
       "Precursor m/z\tRetention Time\t\n400.125\t10.5\t\n500.25\t20.0\t\n"},
      {"a charge 0 beside a charge 2: an empty cell and \"2\"",
       {{},
        {{.mz = 400.0, .retentionTime = 1.0, .chargeState = 0}, {.mz = 401.0, .retentionTime = 2.0, .chargeState = 2}}},
       "Precursor m/z\tRetention Time\tCharge State\t\n400.0\t1.0\t\t\n401.0\t2.0\t2\t\n"},
      {"quantity columns in order; missing and non-numeric quantities empty",
       {{"Run A (normalized)", "Quantity"},
        {{.mz = 300.0, .retentionTime = 5.0, .quantities = {1234567.4, std::nullopt}},
         {.mz = 310.0, .retentionTime = 6.0, .quantities = {noNumber, 12.6}}}},
       "Precursor m/z\tRetention Time\tRun A (normalized)\tQuantity\t\n"
       "300.0\t5.0\t1 234 567\t\t\n310.0\t6.0\t\t13\t\n"},
      {"m/z at most 6 fraction digits, grouped; time at most 4, rounded away from zero",
       {{}, {{.mz = 1234.56789149, .retentionTime = 12.34561}}},
       "Precursor m/z\tRetention Time\t\n1 234.567891\t12.3457\t\n"},
      {"names pass through as they are, in UTF-8",
       {{"Läufe µ-LC"}, {{.mz = 1.0, .retentionTime = 1.0, .quantities = {2.0}}}},
       "Precursor m/z\tRetention Time\tLäufe µ-LC\t\n1.0\t1.0\t2\t\n"},
  };
  for (const TextCase& textCase : cases)
    EXPECT_EQ(ionGroupText(textCase.table, labelFormatters()), textCase.expected) << textCase.name;
}

class IonGroupTextTableTest : public ::testing::Test {
protected:
  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  template <typename T>
  T* insert(std::string_view entity) {
    // A failed insertion is reported under the entity's name and returned as null, so the caller
    // must not count on an object after a failure.
    Expected<T*> object = delegate_.managedObjectContext().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    return object ? *object : nullptr;
  }

  // With null the name is never set, which differs from an empty name; such a run gets the plain
  // header "Quantity".
  Chromatogram* run(const char* name) {
    auto* chromatogram = insert<Chromatogram>("Chromatogram");
    if (name != nullptr) chromatogram->setChromatogramName(name);
    return chromatogram;
  }

  testing::TestProcessDelegate delegate_;
};

TEST_F(IonGroupTextTableTest, ColumnsFollowTheQuantifiedRunsThatAreStillThere) {
  auto* group = insert<IonGroup>("IonGroup");
  Chromatogram* named = run("Run A");
  Chromatogram* unnamed = run(nullptr);
  Chromatogram* deleted = run("Gone");
  auto* normalization = insert<ChromatogramNormalization>("ChromatogramNormalization");
  ASSERT_TRUE(named->mutableChromatogramNormalizations().insert(normalization).has_value());

  // The charges 2 and 0 also serve to recognise the two ions again in the table below.
  auto first = std::make_shared<ChromatographicIon>(445.2, 2, 30.0);
  auto second = std::make_shared<ChromatographicIon>(512.3, 0, 10.0);
  group->addIon(first);
  group->addIon(second);
  ASSERT_TRUE(first->setIonVolumeWithValue(1000.0, 2, *named).has_value());
  // This run still gets its column, as the second ion has a real quantity for it; only the first
  // ion's cell must stay empty.
  ASSERT_TRUE(first->setIonVolumeWithValue(noNumber, 2, *unnamed).has_value());
  ASSERT_TRUE(second->setIonVolumeWithValue(50.0, 2, *unnamed).has_value());
  ASSERT_TRUE(second->setIonVolumeWithValue(70.0, 2, *deleted).has_value());
  // Deleted only after a quantity was set for it, so the table has to drop a column whose value
  // 70.0 was really recorded.
  ASSERT_TRUE(delegate_.managedObjectContext().deleteObject(deleted).has_value());
  // A volume group that belongs to the ion group but to no run must not produce a column either.
  auto* withoutRun = insert<IonVolumeGroup>("IonVolumeGroup");
  withoutRun->setIonGroup(group);

  const IonGroupTextTable table = ionGroupTextTable(*group);
  std::vector<std::string> expectedHeaders;
  std::vector<Chromatogram*> order;
  // The test does not assume an order of the volume groups. It reads the order from the group
  // itself and skips those of neither remaining run, so the expected headers hold either way.
  for (IonVolumeGroup* volumes : group->ionVolumeGroups()) {
    if (volumes->chromatogram() == named) expectedHeaders.push_back("Run A (normalized)");
    if (volumes->chromatogram() == unnamed) expectedHeaders.push_back("Quantity");
  }
  EXPECT_EQ(table.quantityHeaders, expectedHeaders) << "in the order of the group's ion volume groups";
  ASSERT_EQ(table.ions.size(), 2u);
  // The two columns can come in either order, so the position of each run's quantity is worked out
  // from the first header.
  const bool namedFirst = expectedHeaders.front() == "Run A (normalized)";
  for (const IonGroupTextIon& ion : table.ions) {
    const std::optional<double> inNamed = ion.quantities[namedFirst ? 0 : 1];
    const std::optional<double> inUnnamed = ion.quantities[namedFirst ? 1 : 0];
    if (ion.chargeState == 2) {
      EXPECT_EQ(ion.mz, 445.2);
      EXPECT_EQ(ion.retentionTime, 30.0);
      EXPECT_TRUE(inNamed.has_value());
      EXPECT_FALSE(inUnnamed.has_value()) << "a quantity that is no number";
    } else {
      EXPECT_FALSE(inNamed.has_value()) << "not quantified there";
      // Comparing the optional with a number checks two things at once, since an empty optional is
      // unequal to 50.0.
      EXPECT_EQ(inUnnamed, 50.0);
    }
  }
}

}  // namespace
}  // namespace tessivane
