// Predicates: one table of cases answered alike by SQL on the store, by evaluation in memory and by a
// fetch that merges unsaved objects; errors for bad keys, values and format strings; value objects.
#include "platform/store/Predicate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <set>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PredicateEvaluation.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using testing::Batch;
using testing::Sample;
using testing::Tag;
using testing::TimedSample;

// Drawn once when the program starts, so the identifier stored in s5 and the argument of the UUID
// case are the same value. The tests compare it only for equality, so its random content does not
// matter.
const Uuid knownIdentifier = Uuid::random();

// One row of the table. The format and arguments go to Predicate::withFormat as they stand. The
// expected text must have the form that namesOf gives: names in ascending order with one space
// between them, as in "s1 s2 s4 s5", and an empty string when nothing matches.
struct Case {
  const char* what;
  const char* entity;
  const char* format;
  std::vector<PredicateValue> arguments;
  const char* expected;  // names of the matching objects, sorted
};

// The objects of the table, by name:
//   s1: label "a", count32 1,   intensity 1.0, accepted TRUE,  batch b1 "alpha", tags {t1, t2}
//   s2: label "B", count32 2,   intensity 2.5, accepted FALSE, batch b1, tags {t1}, ratio 0.25
//   s3: label nil, count32 nil, intensity 3.0, accepted nil,   no batch, no tags
//   s4: TimedSample, label "c", count32 5, intensity 4.0, accepted TRUE, batch b2 "beta", tags {t2},
//       retentionTime 10, measured at 2000
//   s5: label "d", count32 -1,  intensity 0.5, accepted FALSE, batch b2, no tags, previousSample s1,
//       identifier knownIdentifier
//   b3 "gamma" has no samples; t3 has no samples.
class PredicateTest : public ::testing::Test {
protected:
  // Builds the objects in the view context and does not save them. Each test therefore starts with
  // pending objects only, and a test that wants rows in the store has to call save itself.
  void SetUp() override {
    container_ = testing::openContainer(folder_.path() / "store.sqlite");
    ASSERT_NE(container_, nullptr);
    ManagedObjectContext& context = container_->viewContext();
    // The first argument is the handle used by the tests and the second is the stored name that
    // predicates see. For b1 these are "b1" and "alpha", so a format has to compare batch.name
    // with 'alpha'.
    auto batch = [&](const char* name, const char* label) {
      Batch* made = context.insertNewObject<Batch>("Batch").value();
      made->setName(label);
      add(name, made);
      return made;
    };
    // For tags the handle is also the stored name.
    auto tag = [&](const char* name) {
      Tag* made = context.insertNewObject<Tag>("Tag").value();
      made->setName(name);
      add(name, made);
      return made;
    };
    Batch* b1 = batch("b1", "alpha");
    Batch* b2 = batch("b2", "beta");
    batch("b3", "gamma");
    Tag* t1 = tag("t1");
    Tag* t2 = tag("t2");
    tag("t3");
    // Optional arguments passed as nullopt leave the attribute nil. The entity name can be
    // replaced to insert a sub-entity, which still comes back as a Sample pointer.
    auto sample = [&](const char* name, std::optional<std::string> label, std::optional<std::int32_t> count,
                      double intensity, std::optional<bool> accepted, Batch* owner, std::vector<Tag*> tags,
                      const char* entity = "Sample") {
      Sample* made = context.insertNewObject<Sample>(entity).value();
      made->setLabel(std::move(label));
      made->setCount32(count);
      made->setIntensity(intensity);
      made->setAccepted(accepted);
      made->setBatch(owner);
      // EXPECT is used because the lambda returns a pointer, and the ASSERT macros compile only in
      // functions that return void.
      for (Tag* member : tags) EXPECT_TRUE(made->mutableTags().insert(member).has_value());
      add(name, made);
      return made;
    };
    Sample* s1 = sample("s1", "a", 1, 1.0, true, b1, {t1, t2});
    // Only s2 gets a ratio. 0.25 has an exact binary form, so the equality test in the float case
    // is not disturbed by rounding.
    sample("s2", "B", 2, 2.5, false, b1, {t1})->setRatio(0.25f);
    // With label, count32, accepted and batch all nil, s3 is the sample that tells apart the rules
    // for nil in comparisons, in NOT and in key paths.
    sample("s3", std::nullopt, std::nullopt, 3.0, std::nullopt, nullptr, {});
    // The cast is right only because the entity name passed here is "TimedSample". The two must be
    // changed together.
    auto* s4 = static_cast<TimedSample*>(sample("s4", "c", 5, 4.0, true, b2, {t2}, "TimedSample"));
    s4->setRetentionTime(10.0);
    s4->setMeasuredAt(Date{2000});
    Sample* s5 = sample("s5", "d", -1, 0.5, false, b2, {});
    // Gives a path over two to-one steps: s5 leads to s1, s1 to b1, and b1 is named "alpha". The
    // other samples have no previousSample, so that path is nil for them.
    s5->setPreviousSample(s1);
    s5->setIdentifier(knownIdentifier);
  }

  // Records both directions: name to object for building arguments, and object ID to name for
  // reading results. An object that is not added here makes namesOf throw when a fetch returns it.
  void add(const std::string& name, ManagedObject* object) {
    objects_[name] = object;
    names_[object->objectID()] = name;
  }

  // Uses at, so a misspelt name throws instead of handing a null pointer to a predicate.
  ManagedObject* object(const std::string& name) { return objects_.at(name); }
  ManagedObjectID id(const std::string& name) { return object(name)->objectID(); }
  // Every predicate form, with nil, FALSE and empty to-many cases.
  std::vector<Case> cases();

  // Looks objects up by ID and not by address, so it also names objects read through another
  // container. The set sorts the names, which makes the order of the fetch irrelevant, and it
  // folds duplicates into one.
  std::string namesOf(const ObjectList& objects) const {
    std::set<std::string> names;
    for (const ManagedObject* object : objects) names.insert(names_.at(object->objectID()));
    return fmt::format("{}", fmt::join(names, " "));
  }

  // Members are destroyed in reverse order, so container_ goes before the folder that holds its
  // store file. Keep folder_ declared first.
  testing::TemporaryFolder folder_{"tessivane-predicate"};
  std::unique_ptr<PersistentContainer> container_;
  // Plain pointers into the view context of container_. They are not owned here and serve as
  // arguments and as candidates for evaluation.
  std::map<std::string, ManagedObject*> objects_;
  std::map<ManagedObjectID, std::string> names_;  // the same in every container on the file
};

// A member function because many arguments are objects or IDs made by SetUp, so it can run only
// after SetUp has filled the maps.
std::vector<Case> PredicateTest::cases() {
  // A comparison with a value is false for nil, and NOT turns that into true. For s3, accepted ==
  // TRUE is false, so NOT (accepted == TRUE) takes s3 along with s2 and s5, while accepted ==
  // FALSE leaves it out. BETWEEN includes both ends: 1.0 to 3.0 takes s1, s2 and s3. Strings
  // compare by bytes, and "B" (66) comes before "a" (97), so label < 'a' finds s2. A fetch of
  // Sample also returns the TimedSample s4.
  return {
      {"string equal", "Sample", "label == %@", {"a"}, "s1"},
      {"== nil matches only nil", "Sample", "label == nil", {}, "s3"},
      {"!= nil", "Sample", "label != nil", {}, "s1 s2 s4 s5"},
      {"!= value skips nil", "Sample", "label != %@", {"a"}, "s2 s4 s5"},
      {"less than", "Sample", "count32 < %@", {2}, "s1 s5"},
      {"greater or equal literal", "Sample", "count32 >= 2", {}, "s2 s4"},
      {"OR with nil", "Sample", "count32 <= 1 OR count32 == nil", {}, "s1 s3 s5"},
      {"between doubles", "Sample", "intensity BETWEEN {%@, %@}", {1.0, 3.0}, "s1 s2 s3"},
      {"between integers", "Sample", "count32 BETWEEN {1, 2}", {}, "s1 s2"},
      {"TRUE", "Sample", "accepted == TRUE", {}, "s1 s4"},
      {"FALSE skips nil", "Sample", "accepted == FALSE", {}, "s2 s5"},
      {"lower-case false", "Sample", "accepted == false", {}, "s2 s5"},
      {"bool argument", "Sample", "accepted == %@", {false}, "s2 s5"},
      {"NOT TRUE takes nil", "Sample", "NOT (accepted == TRUE)", {}, "s2 s3 s5"},
      {"NOT of != nil", "Sample", "NOT count32 != 5", {}, "s3 s4"},
      {"bool nil", "Sample", "accepted == nil", {}, "s3"},
      {"float", "Sample", "ratio == %@", {0.25f}, "s2"},
      {"to-one object", "Sample", "batch == %@", {object("b1")}, "s1 s2"},
      {"to-one ID", "Sample", "batch == %@", {id("b1")}, "s1 s2"},
      {"to-one nil", "Sample", "batch == nil", {}, "s3"},
      {"to-one != skips nil", "Sample", "batch != %@", {object("b1")}, "s4 s5"},
      {"key path across to-one", "Sample", "batch.name == %@", {"beta"}, "s4 s5"},
      {"key path nil on the way", "Sample", "batch.name == nil", {}, "s3"},
      {"two to-ones", "Sample", "previousSample.batch.name == 'alpha'", {}, "s5"},
      {"SELF ==", "Sample", "SELF == %@", {object("s2")}, "s2"},
      {"SELF IN objects", "Sample", "SELF IN %@", {std::vector<ManagedObject*>{object("s1"), object("s4")}}, "s1 s4"},
      {"SELF in IDs", "Sample", "SELF in %@", {std::vector<ManagedObjectID>{id("s2"), id("s5")}}, "s2 s5"},
      {"SELF IN empty", "Sample", "SELF IN %@", {std::vector<ManagedObjectID>{}}, ""},
      {"CONTAINS many-to-many", "Sample", "tags CONTAINS %@", {object("t1")}, "s1 s2"},
      {"CONTAINS no member", "Sample", "tags CONTAINS %@", {object("t3")}, ""},
      {"CONTAINS one-to-many", "Batch", "samples CONTAINS %@", {object("s4")}, "b2"},
      {"CONTAINS from the member's side", "Tag", "samples CONTAINS %@", {object("s4")}, "t2"},
      {"NOT CONTAINS many-to-many", "Sample", "NOT tags CONTAINS %@", {object("t1")}, "s3 s4 s5"},
      {"CONTAINS OR nil", "Sample", "tags CONTAINS %@ OR label == nil", {object("t2")}, "s1 s3 s4"},
      {"@count == 0 many-to-many", "Sample", "tags.@count == 0", {}, "s3 s5"},
      {"@count >= 2", "Sample", "tags.@count >= 2", {}, "s1"},
      {"@count == 0 one-to-many", "Batch", "samples.@count == 0", {}, "b3"},
      {"@count == 0 other side", "Tag", "samples.@count == 0", {}, "t3"},
      {"IN list argument", "Sample", "label IN %@", {PredicateValue(PredicateValue::List{"a", "c"})}, "s1 s4"},
      {"IN literal list", "Sample", "label IN {'a', \"B\"}", {}, "s1 s2"},
      {"strings by bytes", "Sample", "label < 'a'", {}, "s2"},
      {"date", "Sample", "measuredAt > %@", {Date{1000}}, "s4"},
      {"UUID", "Sample", "identifier == %@", {knownIdentifier}, "s5"},
      {"TRUEPREDICATE", "Sample", "TRUEPREDICATE", {}, "s1 s2 s3 s4 s5"},
      {"FALSEPREDICATE", "Sample", "FALSEPREDICATE", {}, ""},
      {"AND", "Sample", "label == 'a' AND accepted == TRUE", {}, "s1"},
      {"&& and ||", "Sample", "(label == 'a' && count32 == 2) || label == 'B'", {}, "s2"},
      {"sub-entity attribute", "TimedSample", "retentionTime > 5", {}, "s4"},
      {"%K", "Sample", "%K == %@", {"label", "B"}, "s2"},
      {"case-insensitive keywords", "Sample", "label == NIL or self in %@", {std::vector<ManagedObject*>{object("s1")}}, "s1 s3"},
  };
}

// The in-memory counterpart of a fetch with a predicate: it keeps the candidates that match and
// turns them into the same text of names. The naming function is passed in because this is a free
// function and namesOf belongs to the fixture.
std::string namesBy(const std::function<bool(ManagedObject*)>& matches, const ObjectList& all,
                    const std::function<std::string(const ObjectList&)>& names) {
  ObjectList matching;
  for (ManagedObject* candidate : all)
    if (matches(candidate)) matching.push_back(candidate);
  return names(matching);
}

TEST_F(PredicateTest, TheSameAnswersInSqlInMemoryAndInAMergedFetch) {
  // Built once and used on both sides of the save, so all the ways of answering are held to the
  // same expected names.
  std::vector<Case> table = cases();
  auto names = [&](const ObjectList& list) { return namesOf(list); };
  ManagedObjectContext& unsaved = container_->viewContext();
  // Before the save every object is pending: the fetch judges them all in memory.
  for (const Case& c : table) {
    Expected<Predicate> predicate = Predicate::withFormat(c.format, c.arguments);
    // A fatal check, since the predicate is dereferenced on the next line. The comparison of names
    // below is not fatal, so one run reports each row that gives a wrong answer.
    ASSERT_TRUE(predicate.has_value()) << c.what << ": " << predicate.error().message();
    Expected<ObjectList> merged = unsaved.executeFetchRequest({.entityName = c.entity, .predicate = *predicate});
    ASSERT_TRUE(merged.has_value()) << c.what << ": " << merged.error().message();
    EXPECT_EQ(namesOf(*merged), c.expected) << c.what << " (merged fetch): " << c.format;
  }
  // Has to come after the first loop, which needs pending objects, and before the second container
  // is opened, which can see only what is in the file.
  ASSERT_TRUE(unsaved.save().has_value());

  // A second container reads the saved rows: SQL, and evaluation of every object in memory.
  auto reader = testing::openContainer(folder_.path() / "store.sqlite");
  ManagedObjectContext& context = reader->viewContext();
  for (const Case& c : table) {
    // Taking the value unchecked is fine here, because the first loop has already stopped the test
    // if a format did not parse. Arguments such as object("b1") belong to the first container
    // while the candidates come from the second, so these rows pass only if objects are matched by
    // ID and not by address.
    Predicate predicate = Predicate::withFormat(c.format, c.arguments).value();
    Expected<ObjectList> fetched = context.executeFetchRequest({.entityName = c.entity, .predicate = predicate});
    ASSERT_TRUE(fetched.has_value()) << c.what << ": " << fetched.error().message();
    EXPECT_EQ(namesOf(*fetched), c.expected) << c.what << " (SQL): " << c.format;
    // Fetches the same entity without a predicate, so evaluation gets the full set of candidates,
    // sub-entities included, and not just those SQL has already chosen.
    ObjectList all = context.executeFetchRequest({.entityName = c.entity}).value();
    std::string inMemory = namesBy(
        [&](ManagedObject* candidate) {
          // An error is reported as a failure and then counted as no match, so the loop can go on
          // to the other candidates.
          Expected<bool> matched = evaluatePredicate(predicate, *candidate);
          EXPECT_TRUE(matched.has_value()) << c.what << ": " << matched.error().message();
          return matched.value_or(false);
        },
        all, names);
    EXPECT_EQ(inMemory, c.expected) << c.what << " (in memory): " << c.format;
    // Counting takes the same predicate through another call, and its number has to agree with the
    // objects fetched: 4 for label != nil, 0 for FALSEPREDICATE.
    Expected<std::size_t> count = context.countForFetchRequest({.entityName = c.entity, .predicate = predicate});
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, fetched->size()) << c.what << " (count)";
  }
}

// A template holds $names in place of values. Filling it returns a new predicate and leaves the
// template as it was, which is why the same one can be used three times here.
TEST_F(PredicateTest, SubstitutionVariablesMakeTemplates) {
  Predicate templ = Predicate::withFormat("batch == $batch AND count32 > $least").value();
  Expected<Predicate> filled = templ.withSubstitutionVariables({{"batch", object("b2")}, {"least", 0}});
  ASSERT_TRUE(filled.has_value()) << filled.error().message();
  // Batch b2 has s4 with count32 5 and s5 with -1, so only s4 is above 0. Nothing has been saved,
  // so the pending objects answer.
  EXPECT_EQ(namesOf(container_->viewContext().executeFetchRequest({.entityName = "Sample", .predicate = *filled}).value()),
            "s4");
  // Filling only some of the variables is an error that names the one left out, not a partly
  // filled predicate.
  Expected<Predicate> missing = templ.withSubstitutionVariables({{"batch", object("b2")}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message(), ::testing::HasSubstr("$least"));
  // An unfilled template cannot run.
  EXPECT_FALSE(container_->viewContext().executeFetchRequest({.entityName = "Sample", .predicate = templ}).has_value());
}

// These formats are well formed, so parsing succeeds. The errors appear only when the keys and
// values are checked against the model, during a fetch or an evaluation.
TEST_F(PredicateTest, BadKeysAndValuesAreErrorsInSqlAndInMemory) {
  struct Bad {
    const char* what;
    const char* format;
    std::vector<PredicateValue> arguments;
    const char* message;
  };
  // Messages are matched as substrings of the error. For "batch == t1" the relationship expects a
  // Batch and the argument is a Tag, so both entity names appear in the text.
  const Bad bad[] = {
      {"unknown key", "nokey == 1", {}, "no property \"nokey\""},
      {"unknown key on the way", "batch.nokey == 1", {}, "no property \"nokey\""},
      {"attribute on the way", "label.name == 1", {}, "is an attribute"},
      {"path across to-many", "tags.name == 'x'", {}, "crosses the to-many"},
      {"@count of a to-one", "batch.@count == 1", {}, "@count needs a to-many"},
      {"number for a string", "label == 5", {}, "string attribute is compared with a integer"},
      {"string for a number", "count32 == %@", {"x"}, "integer32 attribute is compared with a string"},
      {"object of the wrong entity", "batch == %@", {object("t1")}, "leads to Batch, not to Tag"},
      {"BETWEEN with one value", "intensity BETWEEN {1}", {}, "BETWEEN needs two values"},
      {"IN with one value", "label IN %@", {"a"}, "IN needs a list"},
      {"list for ==", "label == %@", {PredicateValue(PredicateValue::List{"a"})}, "a list is compared"},
      {"CONTAINS on an attribute", "label CONTAINS %@", {"a"}, "CONTAINS needs a to-many"},
      {"order of objects", "batch < %@", {object("b1")}, "objects have no order"},
      {"to-many equal to one object", "tags == %@", {object("t1")}, "\"tags\" is compared with one object"},
      {"SELF with a number", "SELF == 3", {}, "SELF is compared with a integer"},
      {"key on both sides", "label == label", {}, "only values"},
      {"transformable", "peaks == %@", {"x"}, "transformable"},
  };
  ManagedObjectContext& context = container_->viewContext();
  // Without the save the objects would still be pending and the fetch would judge them in memory,
  // so the SQL side would not be tested.
  ASSERT_TRUE(context.save().has_value());
  for (const Bad& b : bad) {
    Expected<Predicate> predicate = Predicate::withFormat(b.format, b.arguments);
    ASSERT_TRUE(predicate.has_value()) << b.what << ": " << predicate.error().message();
    Expected<ObjectList> fetched = context.executeFetchRequest({.entityName = "Sample", .predicate = *predicate});
    ASSERT_FALSE(fetched.has_value()) << b.what << " (SQL)";
    EXPECT_THAT(fetched.error().message(), ::testing::HasSubstr(b.message)) << b.what;
    // s1 has a label, a batch and tags, so the paths through them do not end early at a nil.
    Expected<bool> evaluated = evaluatePredicate(*predicate, *object("s1"));
    ASSERT_FALSE(evaluated.has_value()) << b.what << " (in memory)";
    // The whole messages are compared, not a part of them. A change to the wording on the SQL side
    // or the in-memory side has to be made on both.
    EXPECT_EQ(evaluated.error().message(), fetched.error().message()) << b.what;
  }
  // A transient attribute is known in memory but not in the store.
  Predicate transient = Predicate::withFormat("scratch == nil").value();
  // SetUp leaves scratch unset, so it is nil and the comparison is true. An error would become
  // false here and fail the check.
  EXPECT_TRUE(evaluatePredicate(transient, *object("s1")).value_or(false));
  Expected<ObjectList> fetched = context.executeFetchRequest({.entityName = "Sample", .predicate = transient});
  ASSERT_FALSE(fetched.has_value());
  EXPECT_THAT(fetched.error().message(), ::testing::HasSubstr("transient"));
}

// Needs no store and no fixture, because parsing alone has to find these faults, before any entity
// is known.
TEST(PredicateFormat, MalformedFormatsAreErrorsNamingThePlace) {
  struct Bad {
    const char* what;
    const char* format;
    std::vector<PredicateValue> arguments;
    const char* message;
  };
  // Offsets count characters from 0. "label ==" is 8 long, so the missing right side is reported
  // at 8. In "label === 'a'" the operator == takes positions 6 and 7, and the third = at 8 is
  // where an expression should start. In "label == 'a' label" the second label starts at 13. Too
  // many arguments are as much an error as too few.
  const Bad bad[] = {
      {"empty", "", {}, "expected an expression at offset 0"},
      {"no right side", "label ==", {}, "expected an expression at offset 8"},
      {"no operator", "label 'a'", {}, "expected a comparison operator at offset 6"},
      {"unknown operator", "label === 'a'", {}, "expected an expression at offset 8"},
      {"open parenthesis", "(label == 'a'", {}, "expected \")\""},
      {"trailing text", "label == 'a' label", {}, "unexpected text at offset 13"},
      {"unterminated string", "label == 'a", {}, "unterminated string"},
      {"unclosed list", "x IN {1, 2", {}, "expected \"}\""},
      {"missing argument", "label == %@", {}, "more placeholders than arguments"},
      {"unused argument", "label == %@", {"a", "b"}, "2 arguments given, 1 used"},
      {"%K with a number", "%K == 1", {5}, "%K needs a string argument"},
      {"%K with a non-path", "%K == 1", {"a b"}, "not a key path"},
      {"keyword as key", "AND == 1", {}, "not the keyword AND"},
      {"bad number", "x == 1.2.3", {}, "malformed number"},
      {"dot without key", "batch. == 1", {}, "expected a key after"},
      {"lone $", "x == $", {}, "expected a variable name"},
  };
  for (const Bad& b : bad) {
    Expected<Predicate> predicate = Predicate::withFormat(b.format, b.arguments);
    ASSERT_FALSE(predicate.has_value()) << b.what << ": parsed as " << predicate->description();
    EXPECT_THAT(predicate.error().message(), ::testing::HasSubstr(b.message)) << b.what;
  }
}

// Joins the piece to itself the given number of times; zero gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Nesting beyond the limit would exhaust the stack of the recursive parser and of every walk over
// the tree; the parser refuses it where the limit is crossed.
TEST(PredicateFormat, NestingBeyondTheLimitIsAnErrorAtItsOffset) {
  // The expected offsets and lengths below are computed from this constant, so they follow when
  // the limit changes.
  constexpr std::size_t limit = Predicate::maxNestingDepth;
  // Each level holds an OR whose second term is an AND, so the tree grows two levels per parenthesis.
  const std::string alternating = repeated("(a == 1 OR a == 2 AND ", 200) + "a == 3" + repeated(")", 200);
  struct Bad {
    const char* what;
    std::string format;
    std::string message;
  };
  // The token one past the limit is the one reported. With a limit of 256 and one character per
  // level, the 257th parenthesis stands at offset 256. The lists start after the 5 characters of
  // "a IN ", which gives 261, and each "NOT " takes 4 characters, which gives 1024.
  const Bad bad[] = {
      {"parentheses", repeated("(", 10'000), fmt::format("nested deeper than {} levels at offset {}", limit, limit)},
      {"lists", "a IN " + repeated("{", 10'000), fmt::format("at offset {}", 5 + limit)},
      {"!", repeated("!", 50'000) + "a == 1", fmt::format("at offset {}", limit)},
      {"NOT", repeated("NOT ", 10'000) + "a == 1", fmt::format("at offset {}", 4 * limit)},
      {"tree deeper than its parentheses", alternating, "nested deeper than"},
  };
  for (const Bad& b : bad) {
    Expected<Predicate> predicate = Predicate::withFormat(b.format);
    ASSERT_FALSE(predicate.has_value()) << b.what;
    // Text nested too deeply counts as malformed input, while a tree built too deep in code is
    // reported as limitExceeded.
    EXPECT_TRUE(predicate.error().is(Error::Code::malformedInput)) << b.what;
    EXPECT_THAT(predicate.error().message(), ::testing::HasSubstr(b.message)) << b.what;
  }
  // 255 negations and the comparison make 256 levels, and the list braces would be the 257th. The
  // same text with a plain value just fits.
  Expected<Predicate> atTheLimit = Predicate::withFormat(repeated("!", limit - 1) + "a IN {1}");
  ASSERT_FALSE(atTheLimit.has_value()) << "the list is one level more";
  atTheLimit = Predicate::withFormat(repeated("!", limit - 1) + "a == 1");
  ASSERT_TRUE(atTheLimit.has_value()) << atTheLimit.error().message();
  EXPECT_EQ(atTheLimit->depth(), limit);
  // The description shows the type of a value and not the value. The innermost NOT brings its own
  // closing parenthesis, so of the 255 negations 254 are left to close, which is limit - 2.
  EXPECT_THAT(atTheLimit->description(), ::testing::EndsWith("NOT (a == <integer>)" + repeated(")", limit - 2)));
}

TEST_F(PredicateTest, NestingAtTheLimitIsEvaluatedAndDeeperTreesAreRefused) {
  constexpr std::size_t limit = Predicate::maxNestingDepth;
  ManagedObjectContext& context = container_->viewContext();
  // Saved first so that the fetch below runs as SQL on the store.
  ASSERT_TRUE(context.save().has_value());
  // An even number of NOTs: the same objects as the comparison alone.
  Predicate deepest = Predicate::withFormat(repeated("NOT ", limit - 2) + "label == $label").value();
  ASSERT_EQ(deepest.depth(), limit - 1);
  // The AND adds the last level, and its TRUEPREDICATE term does not change the answer. The depth
  // check after it shows that the AND is kept and not folded away.
  deepest = Predicate::andPredicate({deepest, Predicate::truePredicate()});
  ASSERT_EQ(deepest.depth(), limit);
  // Substitution has to work on a tree that is exactly at the limit, not only on shallow ones.
  Expected<Predicate> filled = deepest.withSubstitutionVariables({{"label", "a"}});
  ASSERT_TRUE(filled.has_value()) << filled.error().message();
  // An error result is not equal to true or false, so these two lines also fail if evaluation is
  // refused.
  EXPECT_EQ(evaluatePredicate(*filled, *object("s1")), true);
  EXPECT_EQ(evaluatePredicate(*filled, *object("s2")), false);
  // SQLite's parser has a depth limit of its own, far below ours ("parser stack overflow"): the
  // fetch answers the objects or an error naming the store, as for any statement SQLite refuses.
  Expected<ObjectList> fetched = context.executeFetchRequest({.entityName = "Sample", .predicate = *filled});
  if (fetched) {
    EXPECT_EQ(namesOf(*fetched), "s1");
  } else {
    EXPECT_THAT(fetched.error().message(), ::testing::HasSubstr("store.sqlite"));
  }

  // One level more, built in code where no parser stands guard.
  Predicate tooDeep = Predicate::notPredicate(*filled);
  // Generic because the three calls return results of different types. The 257 in the text is
  // written out as one more than the limit of 256, so a change of maxNestingDepth needs this
  // string and the expected description below changed too.
  auto refused = [](const auto& result) {
    return !result.has_value() && result.error().is(Error::Code::limitExceeded) &&
           result.error().message().find("nested 257 levels deep") != std::string::npos;
  };
  EXPECT_TRUE(refused(context.executeFetchRequest({.entityName = "Sample", .predicate = tooDeep}))) << "SQL";
  EXPECT_TRUE(refused(evaluatePredicate(tooDeep, *object("s1")))) << "in memory";
  EXPECT_TRUE(refused(tooDeep.withSubstitutionVariables({}))) << "substitution";
  // The description returns a plain string and cannot report an error, so for a tree that is too
  // deep it gives this short text in place of the nested one.
  EXPECT_EQ(tooDeep.description(), "<a predicate nested 257 levels deep>");
}

// A value object (not stored) answering predicates by key, e.g. an ion volume.
class Volume : public KeyValueCoding {
public:
  Volume(ManagedObjectID objectID, ManagedObject* chromatogram, double value)
      : objectID_(objectID), chromatogram_(chromatogram), value_(value) {}
  // Answers the first step of a key path. For chromatogram.name this returns the managed object,
  // and name is then read from that object. An unknown key is an error and not nil, so a misspelt
  // key cannot pass for a missing value.
  Expected<PredicateValue> valueForKey(std::string_view key) const override {
    if (key == "objectID") return PredicateValue(objectID_);
    if (key == "chromatogram") return PredicateValue(chromatogram_);
    if (key == "value") return PredicateValue(value_);
    return unexpected(Error::notFound(fmt::format("a volume has no key \"{}\"", key)));
  }

private:
  ManagedObjectID objectID_;
  // Not owned; the context that holds the object has to outlive the volume.
  ManagedObject* chromatogram_;
  double value_;
};

TEST_F(PredicateTest, ValueObjectsAnswerByTheirOwnKeys) {
  Volume volume(id("s1"), object("b1"), 2.5);
  struct Check {
    const char* format;
    std::vector<PredicateValue> arguments;
    bool expected;
  };
  // An objectID key can be compared with an ID or with the object itself. The value 2.5 lies
  // between 2 and 3, and value > 2.5 is false, so its NOT is true and the AND holds.
  const Check checks[] = {
      {"objectID == %@", {id("s1")}, true},
      {"objectID == %@", {object("s1")}, true},
      {"objectID == %@", {id("s2")}, false},
      {"chromatogram == %@", {object("b1")}, true},
      {"chromatogram.name == 'alpha'", {}, true},
      {"value BETWEEN {2, 3} AND NOT (value > 2.5)", {}, true},
      {"value == nil", {}, false},
  };
  for (const Check& check : checks) {
    Expected<bool> result = evaluatePredicate(Predicate::withFormat(check.format, check.arguments).value(), volume);
    ASSERT_TRUE(result.has_value()) << check.format << ": " << result.error().message();
    EXPECT_EQ(*result, check.expected) << check.format;
  }
  // One template can be filled for a value object in the same way as for a fetch.
  Predicate templ = Predicate::withFormat("chromatogram == $chromatogram").value();
  EXPECT_TRUE(evaluatePredicate(templ.withSubstitutionVariables({{"chromatogram", object("b1")}}).value(), volume).value());
  // Three errors, not mismatches: a key the volume does not know, a string compared with a number,
  // and SELF, which is refused for a value object even against nil. Its identity is reached
  // through the objectID key.
  EXPECT_FALSE(evaluatePredicate(Predicate::withFormat("nokey == 1").value(), volume).has_value());
  EXPECT_FALSE(evaluatePredicate(Predicate::withFormat("value == 'x'").value(), volume).has_value());
  EXPECT_FALSE(evaluatePredicate(Predicate::withFormat("SELF == nil").value(), volume).has_value());
}

}  // namespace
}  // namespace tessivane
