// AttributedText - text in runs that each carry their look: font, weight, colour, raise, link.
#include "platform/text/AttributedText.h"

#include <fmt/core.h>

namespace tessivane {
namespace {

// Builds styled text run by run and carries it to and from a Value. The appending of plain text is
// the one way into runs_, for the constructor and fromValue() too, and it keeps two rules: no run
// is empty, and neighbouring runs differ in look. Writing leaves out attributes that have their
// default and reading starts from those defaults, so runValue() and readAttributes() must agree on
// keys and defaults. Reading stops at the first bad entry.
Value colorValue(const TextColor& color) { return Value(Value::Array{color.red, color.green, color.blue, color.alpha}); }

Value runValue(const AttributedText::Run& run) {
  const TextAttributes& attributes = run.attributes;
  // The text is written whatever the look, since fromValue() requires it: "Hi" in the default look
  // becomes {"text": "Hi"}.
  Value::Dictionary entries{{"text", run.text}};
  if (!attributes.fontFamily.empty()) entries.emplace("fontFamily", attributes.fontFamily);
  if (attributes.fontSize != 0.0) entries.emplace("fontSize", attributes.fontSize);
  if (attributes.bold) entries.emplace("bold", true);
  if (attributes.color) entries.emplace("color", colorValue(*attributes.color));
  if (attributes.baselineOffset != 0.0) entries.emplace("baselineOffset", attributes.baselineOffset);
  if (!attributes.link.empty()) entries.emplace("link", attributes.link);
  return Value(std::move(entries));
}

// The index counts the entries of the array being read, from 0, not the runs of the result, which
// may be fewer after merging.
Error badRun(std::size_t index, std::string_view problem) {
  return Error::malformedInput(fmt::format("attributed text, run {}: {}", index, problem));
}

Expected<TextColor> readColor(const Value& value, std::size_t index) {
  const Value::Array* components = value.arrayValue();
  if (components == nullptr || components->size() != 4) return unexpected(badRun(index, "\"color\" is not 4 numbers"));
  double parts[4];
  for (std::size_t i = 0; i < 4; ++i) {
    std::optional<double> component = (*components)[i].doubleValue();
    if (!component) return unexpected(badRun(index, "\"color\" is not 4 numbers"));
    parts[i] = *component;
  }
  return TextColor{parts[0], parts[1], parts[2], parts[3]};
}

// Reads the optional entries into attributes; a present entry of the wrong type is an error.
Expected<TextAttributes> readAttributes(const Value& run, std::size_t index) {
  TextAttributes attributes;
  if (const Value* family = run.find("fontFamily")) {
    if (family->stringValue() == nullptr) return unexpected(badRun(index, "\"fontFamily\" is not text"));
    attributes.fontFamily = *family->stringValue();
  }
  // Each pair holds a pointer into attributes, so one piece of code reads both numbers and each
  // lands in its own field.
  for (auto [key, target] : {std::pair{"fontSize", &attributes.fontSize}, std::pair{"baselineOffset", &attributes.baselineOffset}}) {
    if (const Value* number = run.find(key)) {
      if (!number->doubleValue()) return unexpected(badRun(index, fmt::format("\"{}\" is not a number", key)));
      *target = *number->doubleValue();
    }
  }
  if (const Value* bold = run.find("bold")) {
    if (!bold->boolValue()) return unexpected(badRun(index, "\"bold\" is not a boolean"));
    attributes.bold = *bold->boolValue();
  }
  if (const Value* color = run.find("color")) {
    Expected<TextColor> read = readColor(*color, index);
    if (!read) return unexpected(read.error());
    attributes.color = *read;
  }
  if (const Value* link = run.find("link")) {
    if (link->stringValue() == nullptr) return unexpected(badRun(index, "\"link\" is not text"));
    attributes.link = *link->stringValue();
  }
  return attributes;
}

}  // namespace

AttributedText::AttributedText(std::string_view text, const TextAttributes& attributes) { append(text, attributes); }

void AttributedText::append(std::string_view text, const TextAttributes& attributes) {
  // An empty run would make empty() false for a text without characters.
  if (text.empty()) return;
  // "ab" in bold followed by "c" in bold gives the one run "abc"; a difference in any attribute,
  // the link included, starts a new run.
  if (!runs_.empty() && runs_.back().attributes == attributes) {
    runs_.back().text += text;
  } else {
    runs_.push_back(Run{std::string(text), attributes});
  }
}

void AttributedText::append(const AttributedText& other) {
  for (const Run& run : other.runs_) append(run.text, run.attributes);
}

std::string AttributedText::string() const {
  std::string text;
  for (const Run& run : runs_) text += run.text;
  return text;
}

Value AttributedText::toValue() const {
  Value::Array runs;
  runs.reserve(runs_.size());
  for (const Run& run : runs_) runs.push_back(runValue(run));
  return Value(std::move(runs));
}

Expected<AttributedText> AttributedText::fromValue(const Value& value) {
  const Value::Array* runs = value.arrayValue();
  if (runs == nullptr) return unexpected(Error::malformedInput("attributed text is not an array of runs"));
  AttributedText text;
  for (std::size_t index = 0; index < runs->size(); ++index) {
    const Value& run = (*runs)[index];
    const Value* runText = run.find("text");
    // A "text" of the wrong type is reported as missing too. An empty one is accepted and its
    // attributes are still checked, but it adds no run.
    if (runText == nullptr || runText->stringValue() == nullptr) return unexpected(badRun(index, "\"text\" is missing"));
    Expected<TextAttributes> attributes = readAttributes(run, index);
    if (!attributes) return unexpected(attributes.error());
    // Entries "a" and "b" of the same look become the one run "ab", so writing the result back can
    // give fewer entries than were read.
    text.append(*runText->stringValue(), *attributes);
  }
  return text;
}

}  // namespace tessivane
