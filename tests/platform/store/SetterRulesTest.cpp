// Setting by key through an entity class's setter rules, primitive sets without notifications,
// and the entity validation that the save runs.
#include "platform/store/SetterRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Has no setters or rules of its own. It serves as the destination of entries and as an object of
// the wrong class for partner.
class Entry : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
};

// An account whose setters keep a log, and whose validation refuses negative balances unless its
// context is importing.
class Account : public ManagedObject {
public:
  using ManagedObject::ManagedObject;

  std::optional<double> balance() const { return primitiveValue<std::optional<double>>("balance"); }
  void setBalance(std::optional<double> value) {
    // Each setter logs before it stores, so the log shows the calls that reached a setter, in
    // order, whether made directly or through a rule.
    setterLog.push_back("balance");
    setPrimitiveValue("balance", value);
  }
  std::optional<std::string> note() const { return primitiveValue<std::optional<std::string>>("note"); }
  Account* partner() const { return toOneValue<Account>("partner"); }
  void setPartner(Account* value) {
    // Null clears the relationship and gets its own log text, so a test can tell clearing from
    // setting.
    setterLog.push_back(value != nullptr ? "partner" : "no partner");
    setToOneValue("partner", value);
  }
  std::vector<Entry*> entries() const { return toManyValue<Entry>("entries"); }
  void setEntries(const std::vector<Entry*>& entries) {
    setterLog.push_back("entries " + std::to_string(entries.size()));
    ObjectList members(entries.begin(), entries.end());
    // Stores past the setter rules. Going through setValueForKey() would find the rule for entries
    // and call this setter again without end. The setter returns nothing, so a refusal can only be
    // fatal.
    if (!setModeledValueForKey("entries", std::move(members))) fatalError("entries not set");
  }

  const SetterRules* setterRules() const override {
    // Built once and shared by all accounts, which works because the rules name member functions
    // and no particular object. It starts from a copy of the base class's rules and adds to them.
    // There is no rule for note, so setting that key leaves no trace in the log.
    static const SetterRules rules = SetterRules(ManagedObject::setterRules())
                                         .addAttribute("balance", &Account::setBalance)
                                         .addToOne("partner", &Account::setPartner)
                                         .addToMany("entries", &Account::setEntries);
    return &rules;
  }

  // Called with one property at a time. An amount of -5.0 is refused, while 0 and an empty balance
  // go on to the base class's check.
  Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override {
    // Comes first, so an import skips the base class's check as well as the one for debts. The
    // object must belong to a context, since the pointer is used directly.
    if (managedObjectContext()->isImporting()) return {};
    if (const double* amount = std::get_if<double>(&value); key == "balance" && amount != nullptr && *amount < 0)
      return unexpected(Error::invalidArgument("Account.balance: no debts"));
    return ManagedObject::validateValue(key, value);
  }

  // An ordinary member, not a modeled attribute: it is never saved, and an account loaded by
  // another container starts with an empty log.
  std::vector<std::string> setterLog;
};

// One model is built on the first call and returned by every later one, so the containers that
// write and read a file in these tests agree on its entities.
std::shared_ptr<const ManagedObjectModel> accountModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription account("Account");
    account.setManagedObjectClass<Account>("Account")
        .addAttribute("balance", AttributeType::doubleNumber)
        .addAttribute("note", AttributeType::string)
        .addAttribute("opened", AttributeType::boolean, {.optional = false, .defaultValue = false})
        .addRelationship("partner", "Account", {.inverse = "partnerOf"})
        .addRelationship("partnerOf", "Account", {.inverse = "partner"})
        .addRelationship("entries", "Entry", {.inverse = "account", .toMany = true});
    EntityDescription entry("Entry");
    // Each relationship names its inverse on both sides. Setting an entry's account therefore also
    // changes that account's entries.
    entry.setManagedObjectClass<Entry>("Entry").addRelationship("account", "Account", {.inverse = "entries"});
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(account));
    entities.push_back(std::move(entry));
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

class SetterRulesTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = std::make_unique<PersistentContainer>("Accounts", accountModel());
    // The file's location has to be given before the stores are loaded.
    container_->setPersistentStoreDescription({.url = folder_.path() / "accounts.sqlite"});
    ASSERT_TRUE(container_->loadPersistentStores().has_value());
  }
  ManagedObjectContext& context() { return container_->viewContext(); }
  // The class and the entity name are chosen separately and must match: insert<Entry>() alone
  // would still insert an entity named "Account".
  template <typename T = Account> T* insert(std::string_view entity = "Account") {
    return context().insertNewObject<T>(entity).value();
  }

  // Declared before the container so that it is destroyed after it, once the store no longer uses
  // the file.
  testing::TemporaryFolder folder_{"tessivane-setter-rules"};
  std::unique_ptr<PersistentContainer> container_;
};

TEST_F(SetterRulesTest, SettingByKeyRunsTheClassSetterWithTheCheckedValue) {
  Account* account = insert();
  Account* partner = insert();
  Entry* entry = insert<Entry>("Entry");

  ASSERT_TRUE(account->setValueForKey("balance", 12.0f).has_value());  // coerced before the setter
  ASSERT_TRUE(account->setValueForKey("partner", partner).has_value());
  ASSERT_TRUE(account->setValueForKey("entries", ObjectList{entry}).has_value());
  // An empty value reaches the to-one setter as a null pointer, hence "no partner" in the log.
  ASSERT_TRUE(account->setValueForKey("partner", PropertyValue()).has_value());
  EXPECT_THAT(account->setterLog, ElementsAre("balance", "partner", "entries 1", "no partner"));
  EXPECT_EQ(account->balance(), 12.0);
  EXPECT_THAT(account->entries(), ElementsAre(entry));

  // A key without a rule is stored as the store stores it; refused values never reach a setter.
  ASSERT_TRUE(account->setValueForKey("note", std::string("kept")).has_value());
  EXPECT_EQ(account->note(), "kept");
  // The four refusals are text for a number, an entry as partner, an account among the entries and
  // an unknown key. The log stays at four calls after them.
  EXPECT_FALSE(account->setValueForKey("balance", std::string("ten")).has_value());
  EXPECT_FALSE(account->setValueForKey("partner", static_cast<ManagedObject*>(entry)).has_value());
  EXPECT_FALSE(account->setValueForKey("entries", ObjectList{partner}).has_value());
  EXPECT_FALSE(account->setValueForKey("noSuchKey", 1.0).has_value());
  EXPECT_EQ(account->setterLog.size(), 4u);

  ASSERT_TRUE(account->setModeledValueForKey("balance", 3.0).has_value());
  EXPECT_EQ(account->setterLog.size(), 4u) << "the store's own setter skips the rule";
  EXPECT_EQ(account->balance(), 3.0);
}

// Setting an attribute already looked up is setting by its name: the class's setter runs, and an
// attribute of another entity is refused.
TEST_F(SetterRulesTest, SettingByAttributeRunsTheClassSetterAndRefusesAnotherEntitysAttribute) {
  Account* account = insert();
  const EntityDescription& entity = account->entity();
  ASSERT_TRUE(account->setValueForAttribute(*entity.attribute("balance"), 7.0f).has_value());
  ASSERT_TRUE(account->setValueForAttribute(*entity.attribute("note"), std::string("kept")).has_value());
  // Two attributes were set but only balance has a rule, so the log has one line.
  EXPECT_THAT(account->setterLog, ElementsAre("balance"));
  EXPECT_EQ(account->balance(), 7.0);
  EXPECT_EQ(account->note(), "kept");
  // The attribute form checks the value's type just as setting by name does.
  EXPECT_FALSE(account->setValueForAttribute(*entity.attribute("balance"), std::string("ten")).has_value());

  // Both entities come from the same model, so the refusal rests on Entry having no attribute of
  // that name, not on a different model.
  const EntityDescription* other = accountModel()->entityNamed("Account").value();
  Expected<void> foreign = insert<Entry>("Entry")->setValueForAttribute(*other->attribute("note"), std::string("x"));
  ASSERT_FALSE(foreign.has_value());
  EXPECT_THAT(foreign.error().message(), HasSubstr("has no attribute \"note\""));
}

// Setting a relationship already looked up is setting it by its name: the class's setter runs, the
// inverse follows, a wrong destination and a relationship of another entity are refused.
TEST_F(SetterRulesTest, SettingByRelationshipRunsTheClassSetterAndRefusesAnotherEntitysRelationship) {
  Account* account = insert();
  Account* partner = insert();
  Entry* entry = insert<Entry>("Entry");
  const EntityDescription& accountEntity = account->entity();
  const EntityDescription& entryEntity = entry->entity();
  ASSERT_TRUE(account->setValueForRelationship(*accountEntity.relationship("partner"), partner).has_value());
  ASSERT_TRUE(entry->setValueForRelationship(*entryEntity.relationship("account"), account).has_value());
  // The account's entries changed too, but from the entry's side. Following an inverse does not
  // run setEntries(), so only the partner is logged.
  EXPECT_THAT(account->setterLog, ElementsAre("partner"));
  EXPECT_EQ(account->partner(), partner);
  // The class has no accessor for partnerOf, so the inverse is read by key.
  EXPECT_EQ(std::get<ManagedObject*>(partner->valueForKey("partnerOf").value()), account);
  EXPECT_THAT(account->entries(), ElementsAre(entry));

  EXPECT_FALSE(entry->setValueForRelationship(*entryEntity.relationship("account"), static_cast<ManagedObject*>(entry))
                   .has_value());
  EXPECT_FALSE(account->setValueForRelationship(*accountEntity.relationship("entries"), ObjectList{partner}).has_value());
  EXPECT_THAT(account->entries(), ElementsAre(entry)) << "a refused value changes nothing";
  Expected<void> foreign = entry->setValueForRelationship(*accountEntity.relationship("partner"), partner);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_THAT(foreign.error().message(), HasSubstr("has no relationship \"partner\""));
}

TEST_F(SetterRulesTest, PrimitiveSetIsHeardByNoObserverButSaved) {
  Account* account = insert();
  // Saving the insertion first leaves nothing pending. The later save can then store 7.5 only if
  // the primitive set itself marked the account as changed.
  ASSERT_TRUE(context().save().has_value());
  int heard = 0;
  Subscription subscription = account->observe("balance", [&](const Change&) { ++heard; });

  ASSERT_TRUE(account->setPrimitiveValueForKey("balance", 7.5).has_value());
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(account->setterLog.empty());
  // Refused because partner is a relationship, even though the value is empty.
  EXPECT_FALSE(account->setPrimitiveValueForKey("partner", PropertyValue()).has_value()) << "attributes only";
  ASSERT_TRUE(context().save().has_value());

  // A second container reads the value from the file. Asking the first context would only show
  // what it holds in memory.
  auto reader = std::make_unique<PersistentContainer>("Accounts", accountModel());
  reader->setPersistentStoreDescription({.url = folder_.path() / "accounts.sqlite"});
  ASSERT_TRUE(reader->loadPersistentStores().has_value());
  Expected<ManagedObject*> stored = reader->viewContext().existingObjectWithID(account->objectID());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(static_cast<Account*>(*stored)->balance(), 7.5);
}

TEST_F(SetterRulesTest, TheSaveRunsTheEntityValidationUnlessImporting) {
  Account* account = insert();
  // Setting a negative balance is accepted in memory. The validation runs at the save, which is
  // where -5.0 is refused.
  account->setBalance(-5.0);
  Expected<void> refused = context().save();
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().description(), HasSubstr("no debts"));

  // The refused save left the account pending, so the same -5.0 goes through once validateValue()
  // sees the import flag.
  context().setImporting(true);
  EXPECT_TRUE(context().save().has_value()) << "an import stores what it reads";
  context().setImporting(false);

  // Only changed properties of a saved object are checked again; a required flag set to nil is
  // refused by the store's own check.
  account->setPartner(insert());
  // The stored balance is still -5.0 and importing is off again. The save passes because this time
  // the balance has not changed, and the new partner has none.
  EXPECT_TRUE(context().save().has_value());
  // Inserting gave opened its default of false, so the earlier saves passed. Clearing it is
  // accepted here and refused only at the save.
  ASSERT_TRUE(account->setValueForKey("opened", PropertyValue()).has_value());
  refused = context().save();
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().description(), HasSubstr("\"opened\" needs a value"));
}

}  // namespace
}  // namespace tessivane
