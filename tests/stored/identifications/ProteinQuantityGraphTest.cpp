// The quantity graphs of proteins: numbering and order of the chromatograms, the two categories
// and the question between them, mass shifts, labels, the legend and the empty answers.
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "platform/core/UserInteraction.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

// Answers every question with a chosen button and keeps the questions.
class ChoosingUserInteraction final : public UserInteraction {
public:
  // The answer is an index into the question's buttons: 0 is "Cancel", 1 "Reference Ions" and 2
  // "Chromatograms".
  explicit ChoosingUserInteraction(std::size_t answer) : answer_(answer) {}
  std::size_t ask(const Question& question) override {
    // Keeps a copy, so the tests can look at the question after the call that asked it has
    // returned.
    questions.push_back(question);
    return answer_;
  }
  std::vector<Question> questions;

private:
  std::size_t answer_;
};

// Sorted, so that the checks do not depend on the order of points within a series.
std::vector<double> xValuesOf(const GraphSeries& series) {
  std::vector<double> xs;
  for (const XYPoint& point : series.points) xs.push_back(point.x);
  std::ranges::sort(xs);
  return xs;
}

class ProteinQuantityGraphTest : public testing::IdentificationStoreTest {
protected:
  Chromatogram* chromatogram(std::string name, std::optional<double> time) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    run->setTime(time);
    return run;
  }
  MolecularReference* reference(double deltaMass) {
    auto* ion = insert<MolecularReference>("MolecularReference");
    ion->setDeltaMass(deltaMass);
    return ion;
  }
  // Archives the given numbers directly, without peptides or a calculation, so a test controls
  // exactly which keys the graph finds. Each call creates a new search result and protein; a key
  // given twice keeps its last value.
  ProteinID* quantifiedProtein(std::string description, std::vector<std::pair<std::string, double>> entries) {
    ProteinID* identification = protein(result("run"), "P1");
    identification->setProteinDescription(std::move(description));
    ProteinQuantityMap quantities;
    for (const auto& [key, value] : entries) quantities[key] = value;
    identification->setQuantity(archivedProteinQuantities(quantities));
    return identification;
  }
  // Without a category the graph has to find one itself, and may ask the user for it.
  std::optional<ProteinQuantityGraph> graph(const ProteinID* identification,
                                            std::optional<std::string> category = std::nullopt) {
    return identification->dataGraphObjectsForQuantitiesForGraph(category, interaction);
  }

  // Chooses "Chromatograms" whenever a question comes up.
  ChoosingUserInteraction interaction{2};
};

TEST_F(ProteinQuantityGraphTest, NothingToShowGivesNoAnswerAndNoQuestion) {
  EXPECT_FALSE(graph(quantifiedProtein("Keratin", {})).has_value());
  // The key has the form of an object address but leads to no chromatogram, so the entry counts
  // for nothing and the graph is as empty as the one above.
  EXPECT_FALSE(graph(quantifiedProtein("Keratin", {{"tessivane-store://nowhere/Chromatogram/p9", 3}})).has_value());
  EXPECT_TRUE(interaction.questions.empty());
}

TEST_F(ProteinQuantityGraphTest, ChromatogramsAreNumberedFromTheFirstTimeAndNeverRenumbered) {
  Chromatogram* a = chromatogram("a", 5);
  Chromatogram* b = chromatogram("b", 5);
  Chromatogram* c = chromatogram("c", 9);
  // The entries are listed as c, b, a, against the expected order.
  std::optional<ProteinQuantityGraph> answer = graph(quantifiedProtein(
      "Keratin", {{proteinQuantityKey(*c), 3}, {proteinQuantityKey(*b), 2}, {proteinQuantityKey(*a), 0.1}}));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->typeOfXAxis, "Chromatogram");
  ASSERT_EQ(answer->dataGraphObjects.size(), 1u);
  const GraphSeries& series = answer->dataGraphObjects[0];
  // Numbering starts at the first time, 5, and goes up by one: a gets 5, b gets 6 although its
  // time is also 5, and c gets 7 although its time is 9.
  EXPECT_EQ(xValuesOf(series), (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(series.label, "Keratin");
  EXPECT_EQ(series.pointStyle, 3);
  EXPECT_TRUE(series.connected);
  for (const XYPoint& point : series.points) {
    if (point.x == 5) {
      // The float nearest to 0.1, widened to double, differs from the double 0.1, so an exact
      // comparison needs the same conversion.
      EXPECT_EQ(point.y, static_cast<double>(0.1f)) << "plotted from the 32-bit float";
    }
  }
  EXPECT_EQ(answer->legend, "Chromatograms:\r\t5 : a\r\t6 : b\r\t7 : c");
  // The numbers 6 and 7 exist only in the graph; the stored times must not be overwritten by them.
  EXPECT_EQ(c->time(), 9.0) << "the graph's numbers stay the graph's";
  EXPECT_EQ(b->time(), 5.0);

  Chromatogram* late = chromatogram("A", 3);
  Chromatogram* early = chromatogram("B", 1);
  answer = graph(quantifiedProtein("Keratin", {{proteinQuantityKey(*late), 1}, {proteinQuantityKey(*early), 2}}));
  ASSERT_TRUE(answer.has_value());
  // Time decides before name: B at 1 comes first and A takes the next number, 2, in place of its
  // time 3.
  EXPECT_EQ(answer->legend, "Chromatograms:\r\t1 : B\r\t2 : A");
  EXPECT_EQ(late->time(), 3.0);
}

TEST_F(ProteinQuantityGraphTest, OneChromatogramWithReferencesShowsTheMassShifts) {
  Chromatogram* run = chromatogram("run", 1);
  MolecularReference* heavy = reference(8.9);
  MolecularReference* light = reference(-3.7);
  std::optional<ProteinQuantityGraph> answer = graph(quantifiedProtein(
      "Keratin",
      {{proteinQuantityKey(*run), 10}, {proteinQuantityKey(*run, heavy), 2}, {proteinQuantityKey(*run, light), 4}}));
  ASSERT_TRUE(answer.has_value());
  // With a single chromatogram there is no change between chromatograms to offer, so mass shifts
  // are chosen without asking.
  EXPECT_TRUE(interaction.questions.empty());
  EXPECT_EQ(answer->typeOfXAxis, "MolecularReference");
  ASSERT_EQ(answer->dataGraphObjects.size(), 2u);
  // The plain quantity has no reference and stands at a mass shift of 0 in a series of its own.
  EXPECT_EQ(xValuesOf(answer->dataGraphObjects[0]), (std::vector<double>{0}));
  // 8.9 becomes 8 and -3.7 becomes -3; rounding down would give -4.
  EXPECT_EQ(xValuesOf(answer->dataGraphObjects[1]), (std::vector<double>{-3, 8})) << "truncated towards zero";
  EXPECT_EQ(answer->dataGraphObjects[1].label, "Keratin, Chrom. 1");
}

TEST_F(ProteinQuantityGraphTest, TwoChromatogramsWithReferencesAskTheUser) {
  Chromatogram* first = chromatogram("a", 1);
  Chromatogram* second = chromatogram("b", 2);
  Chromatogram* third = chromatogram("c", 3);
  MolecularReference* heavy = reference(8.9);
  // The second chromatogram has no reference quantity, which shows in both categories: as a gap in
  // one series and as a missing series.
  const std::vector<std::pair<std::string, double>> entries = {{proteinQuantityKey(*first), 1},
                                                               {proteinQuantityKey(*second), 2},
                                                               {proteinQuantityKey(*third), 3},
                                                               {proteinQuantityKey(*first, heavy), 4},
                                                               {proteinQuantityKey(*third, heavy), 5}};
  const ProteinID* identification = quantifiedProtein("A description of 20", entries);

  std::optional<ProteinQuantityGraph> answer = graph(identification);
  ASSERT_EQ(interaction.questions.size(), 1u);
  const Question& question = interaction.questions[0];
  EXPECT_EQ(question.messageText, "Display the Changes between different Chromatograms or between Reference Ions ?");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Cancel", "Reference Ions", "Chromatograms"}));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->typeOfXAxis, "Chromatogram");
  ASSERT_EQ(answer->dataGraphObjects.size(), 2u);
  // The series of the reference has points at the first and third chromatogram only, with nothing
  // put in at 2.
  EXPECT_EQ(xValuesOf(answer->dataGraphObjects[1]), (std::vector<double>{1, 3}));
  // The description has 19 characters, so it is cut to its first seven and last seven around an
  // ellipsis. "Ref. 8" is the mass shift 8.9 without its fraction.
  EXPECT_EQ(answer->dataGraphObjects[1].label,
            "A descr\xE2\x80\xA6"
            "n of 20, Ref. 8");

  answer = graph(identification, "MolecularReference");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(interaction.questions.size(), 1u) << "the graph's category needs no question";
  // All three plain quantities share the mass shift 0, so they lie above one another.
  EXPECT_EQ(xValuesOf(answer->dataGraphObjects[0]), (std::vector<double>{0, 0, 0}));
  // One series of plain quantities and one each for the first and third chromatogram.
  EXPECT_EQ(answer->dataGraphObjects.size(), 3u) << "the run without reference quantities has no series";

  // Button 0 cancels, which gives no graph, just as an unknown category does below.
  ChoosingUserInteraction cancelling{0};
  EXPECT_FALSE(identification->dataGraphObjectsForQuantitiesForGraph(std::nullopt, cancelling).has_value());
  EXPECT_FALSE(graph(identification, "Something else").has_value());
}

TEST_F(ProteinQuantityGraphTest, LabelsAndGroupReferences) {
  Chromatogram* run = chromatogram("run", 1);
  auto* references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  struct Case {
    const char* description;
    const char* label;
  };
  // Fourteen characters stay whole, and twenty are cut to seven on each side of the ellipsis.
  for (const Case c : {Case{"Fourteen chars", "Fourteen chars"}, Case{"Twenty characters!!!",
                                                                      "Twenty \xE2\x80\xA6"
                                                                      "ters!!!"}}) {
    // A reference group has no mass shift: its quantity stays out of the graph.
    std::optional<ProteinQuantityGraph> answer = graph(
        quantifiedProtein(c.description, {{proteinQuantityKey(*run), 1}, {proteinQuantityKey(*run, references), 2}}));
    ASSERT_TRUE(answer.has_value());
    // The group's entry does not count as a reference here, otherwise this single chromatogram
    // would be shown by mass shift.
    EXPECT_EQ(answer->typeOfXAxis, "Chromatogram");
    ASSERT_EQ(answer->dataGraphObjects.size(), 1u);
    // The only series is the plain one, so the label carries no "Chrom." or "Ref." ending.
    EXPECT_EQ(answer->dataGraphObjects[0].label, c.label);
  }

  auto* group = insert<ProteinGroup>("ProteinGroup");
  auto* member = insert<Protein>("Protein");
  member->setProteinGroup(group);
  // A protein of a group takes its label from the info text, where an identification uses its
  // description.
  member->setInfo("Albumin");
  ProteinQuantityMap quantities{{proteinQuantityKey(*run), 6}};
  member->setQuantity(archivedProteinQuantities(quantities));
  std::optional<ProteinQuantityGraph> answer = member->dataGraphObjectsForQuantitiesForGraph(std::nullopt, interaction);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->dataGraphObjects[0].label, "Albumin");
}

}  // namespace
}  // namespace tessivane
