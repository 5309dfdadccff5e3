// Observable: will/did changes with kinds, dependent keys and the lifetime of subscriptions.
#include "platform/observe/Observable.h"

#include <array>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace tessivane {
namespace {

// "label" depends on "name", which depends on "code"; "a" and "b" depend on each other.
class Residue final : public Observable {
public:
  // The assignment stands between the two calls, so an observer that asked for prior notice is
  // called while the old value is still in place.
  void setCode(std::string code) {
    willChangeValueForKey("code");
    code_ = std::move(code);
    didChangeValueForKey("code");
  }
  // No list is stored; the test needs only the announcement, with the same index given before and
  // after.
  void insertModification(std::size_t index) {
    std::array<std::size_t, 1> indexes{index};
    willChangeValueForKey("modifications", ChangeKind::insertion, indexes);
    didChangeValueForKey("modifications", ChangeKind::insertion, indexes);
  }

protected:
  // Gives direct dependencies only: "label" names "name", and the base class has to follow the
  // chain on to "code". The arrays are static because the returned span still points to them after
  // the call.
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override {
    static constexpr std::string_view name[] = {"code"};
    static constexpr std::string_view label[] = {"name"};
    static constexpr std::string_view a[] = {"b"};
    static constexpr std::string_view b[] = {"a"};
    if (key == "name") return name;
    if (key == "label") return label;
    if (key == "a") return a;
    if (key == "b") return b;
    return {};
  }

private:
  std::string code_;
};

std::string describe(const Change& change) {
  // Indexed by the number of the enum value, so the order here must follow ChangeKind.
  const char* kinds[] = {"setting", "insertion", "removal"};
  // A change of code seen by the observer of "label" reads "label<-code setting did".
  std::string text = fmt::format("{}<-{} {} {}", change.observedKey, change.changedKey,
                                 kinds[static_cast<int>(change.kind)], change.isPrior ? "will" : "did");
  for (std::size_t index : change.indexes) text += fmt::format(" @{}", index);
  return text;
}

TEST(Observable, ReportsChangesWithKindsAndDependentKeys) {
  Residue residue;
  EXPECT_FALSE(residue.hasObservers());
  std::vector<std::string> heard;
  auto record = [&](const Change& change) { heard.push_back(describe(change)); };
  // The only observer that asks for notice before the change, so setCode() gives it two lines and
  // the others at most one.
  Subscription code = residue.observe("code", record, /*notifyBeforeChange=*/true);
  Subscription label = residue.observe("label", record);
  Subscription modifications = residue.observe("modifications", record);
  Subscription cycle = residue.observe("a", record);
  EXPECT_TRUE(residue.hasObservers());

  residue.setCode("K");
  residue.insertModification(2);
  // "a" and "b" affect each other, so following the keys has to stop after one round; a single
  // line is expected.
  residue.didChangeValueForKey("b");
  // The line for "label" names the key that was changed, "code", and not the "name" between them.
  EXPECT_EQ(heard, (std::vector<std::string>{"code<-code setting will", "code<-code setting did",
                                             "label<-code setting did", "modifications<-modifications insertion did @2",
                                             "a<-b setting did"}));
}

TEST(Observable, SubscriptionsEndWhenDestroyedOrCancelled) {
  std::optional<Residue> residue(std::in_place);
  int calls = 0;
  std::optional<Subscription> scoped = residue->observe("code", [&](const Change&) { ++calls; });
  Subscription cancelled = residue->observe("code", [&](const Change&) { ++calls; });
  std::optional<Subscription> self;
  self = residue->observe("code", [&](const Change&) {
    ++calls;
    self->cancel();  // ends itself while being notified
  });
  // All three observers hear this change, and `self` cancels during its own call, so it is already
  // gone for the next one.
  residue->setCode("A");
  EXPECT_EQ(calls, 3);

  scoped.reset();
  cancelled.cancel();
  // A second cancel must have no effect.
  cancelled.cancel();
  residue->setCode("B");
  // With the other two ended as well, the second change reaches nobody and the count stays at 3.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(residue->hasObservers());

  Subscription outliving = residue->observe("code", [&](const Change&) { ++calls; });
  residue.reset();
  outliving.cancel();  // after the object is gone
}

TEST(Observable, CopiesStartWithoutObservers) {
  Residue original;
  int calls = 0;
  Subscription subscription = original.observe("code", [&](const Change&) { ++calls; });
  // Copies the code but not the subscription, so a change to the copy must not call the handler
  // registered on the original.
  Residue copy = original;
  copy.setCode("C");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(copy.hasObservers());
}

TEST(Observable, AHandlerMayDestroyTheObject) {
  auto residue = std::make_unique<Residue>();
  int later = 0;
  // Destroys the object while its own didChangeValueForKey() is still running. After this handler
  // returns, the notification may neither touch the object nor go on to the second observer.
  Subscription first = residue->observe("code", [&](const Change&) { residue.reset(); });
  Subscription second = residue->observe("code", [&](const Change&) { ++later; });
  residue->setCode("X");
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace tessivane
