// Tests of the window state file: what is written comes back, a damaged file counts as none, and
// writes are atomic, delayed and coalesced.
#include <fstream>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "platform/core/ValueCodec.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/RestorableResponder.h"
#include "tessivane/ui/WindowStateStore.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Builds both the window a provider hands over and the one expected back, so comparing them covers
// the nested state as well as the frame.
RestorableWindow viewerAt(QRect frame) {
  return RestorableWindow{.identifier = "Viewer", .frame = frame, .state = {{"tableHeaders", Value::Array{"a"}}}};
}

// The stream is a temporary, so it is closed and its bytes are flushed when the statement ends,
// before a store reads the file. Opening it truncates what an earlier case left.
void writeBytes(const fs::path& file, const Data& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Data windowsOf(Value::Array windows) { return encodeCbor(Value::Dictionary{{"windows", std::move(windows)}}); }

TEST(WindowStateStore, WrittenWindowsComeBack) {
  testing::TemporaryFolder folder("tessivane-windows");
  WindowStateStore store(folder.path() / "window-state.cbor");
  store.setProvider("Viewer", [] { return std::optional(viewerAt(QRect(-20, 30, 640, 480))); });
  // A provider may return no window. Two providers are registered here, yet one window is read
  // back.
  store.setProvider("closed", [] { return std::optional<RestorableWindow>(); });
  ASSERT_TRUE(store.writeNow());
  // A second store on the same path does the reading, so the result can only come from the file
  // and not from anything the first store holds.
  std::vector<RestorableWindow> read = WindowStateStore(store.file()).read();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], viewerAt(QRect(-20, 30, 640, 480)));
}

TEST(WindowStateStore, ADamagedFileCountsAsNoWindows) {
  testing::TemporaryFolder folder("tessivane-windows");
  const fs::path file = folder.path() / "window-state.cbor";
  // The identifier is valid here, which leaves the numbers as the only fault. They stand for x, y,
  // width and height, so {0, 0, 0, 10} has the zero width.
  auto frame = [](Value::Array numbers) {
    return windowsOf({Value::Dictionary{{"identifier", "Viewer"}, {"frame", std::move(numbers)}}});
  };
  struct Case {
    const char* what;
    Data bytes;
  };
  // Half of a valid encoding begins like a good file and breaks off, unlike the plain text of the
  // first case.
  Data truncated = WindowStateStore::encode({viewerAt(QRect(0, 0, 10, 10))});
  truncated.resize(truncated.size() / 2);
  const Case cases[] = {
      {"no CBOR", Data{'h', 'e', 'l', 'l', 'o'}},
      {"truncated", truncated},
      {"no list of windows", encodeCbor(Value::Dictionary{{"windows", "Viewer"}})},
      {"a window without identifier", windowsOf({Value::Dictionary{{"frame", Value::Array{0, 0, 10, 10}}}})},
      {"a frame of three numbers", frame({0, 0, 10})},
      {"a zero width", frame({0, 0, 0, 10})},
      {"a huge height", frame({0, 0, 10, 1'000'000})},
      {"a far position", frame({-5'000'000, 0, 10, 10})},
      {"fractional numbers", frame({0.5, 0, 10, 10})},
      {"a state that is no dictionary",
       windowsOf({Value::Dictionary{{"identifier", "Viewer"}, {"frame", Value::Array{0, 0, 10, 10}}, {"state", 3}}})},
  };
  for (const Case& c : cases) {
    writeBytes(file, c.bytes);
    EXPECT_TRUE(WindowStateStore(file).read().empty()) << c.what;
  }
}

TEST(WindowStateStore, InvalidationsBeforeTheDelayWriteOnce) {
  testing::TemporaryFolder folder("tessivane-windows");
  WindowStateStore store(folder.path() / "window-state.cbor", std::chrono::milliseconds(10));
  int asked = 0;
  store.setProvider("Viewer", [&] {
    ++asked;
    return std::optional(viewerAt(QRect(1, 2, 300, 200)));
  });
  // No events are processed between these calls and qWaitFor below, so both invalidations come
  // before the write, and the file must not exist yet.
  store.invalidateRestorableState();
  store.invalidateRestorableState();
  EXPECT_TRUE(store.isWritePending());
  EXPECT_FALSE(fs::exists(store.file()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(store.file()); }, testing::guiWaitLimitMs));
  EXPECT_FALSE(store.isWritePending());
  // The file alone cannot show how often it was written, so the provider's calls are counted: two
  // invalidations, one question.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(store.read().size(), 1u);
}

// A widget whose state the window keeps.
class SelectionsWidget final : public QWidget, public RestorableResponder {
public:
  explicit SelectionsWidget(QWidget* parent) : QWidget(parent) {}
  Value::Dictionary encodeRestorableState() const override { return {}; }
  void restoreState(const Value::Dictionary&) override {}
  // Passes the widget itself, from which the window to tell is found.
  void selectionsChanged() { invalidateRestorableState(*this); }
};

// Counts the windows' "state changed" events.
class StateChangeCounter final : public QObject {
public:
  int count = 0;
  // Counts the event and lets it through, since the base class filters nothing out.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == restorableStateChangedEvent()) ++count;
    return QObject::eventFilter(watched, event);
  }
};

TEST(WindowStateStore, AWidgetWhoseStateChangedTellsItsWindowUnlessItWasGivenItsOwnInvalidator) {
  QWidget window;
  // A plain widget in between makes the parent and the window different objects. The filter sits
  // on the window alone, so an event sent to the parent would leave the count at 0.
  auto* inner = new QWidget(&window);
  auto* widget = new SelectionsWidget(inner);
  StateChangeCounter counter;
  window.installEventFilter(&counter);
  widget->selectionsChanged();
  // The event is posted, not sent, and no event loop runs here, so it has to be delivered by hand
  // before counting.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(counter.count, 1) << "the window, not the widget's parent, hears of it";

  int invalidations = 0;
  widget->setRestorableStateInvalidator([&] { ++invalidations; });
  widget->selectionsChanged();
  // Delivers again so that an event posted despite the invalidator would raise the count above 1.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(invalidations, 1);
  EXPECT_EQ(counter.count, 1);
}

}  // namespace
}  // namespace tessivane
