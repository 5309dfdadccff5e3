// The exchange tests' model and store.
#include "ExchangeTestModel.h"

#include <cmath>
#include <csignal>

#include <sys/resource.h>

#include <fmt/format.h>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"
#include "support/store/StoreTestSupport.h"
#include "support/store/TestModel.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvXMLDocumentWriter.h"

namespace tessivane::testing {
namespace {

// Builds the options of an owning side. The cascade rule means that deleting a Specimen deletes
// its Part objects, and through their own toMany relationship the Fragment objects below them. The
// inverse is the relationship's name on the other entity.
RelationshipOptions toMany(std::string inverse) { return {.inverse = std::move(inverse), .toMany = true, .deleteRule = DeleteRule::cascade}; }
RelationshipOptions toOne(std::string inverse) { return {.inverse = std::move(inverse)}; }

// Each relationship is declared from both ends, and the two names must mirror each other: parts
// with specimen, fragments with part. Renaming one end means changing the other's inverse too, and
// the names registerTestExchange uses.
std::vector<EntityDescription> exchangeEntities() {
  EntityDescription specimen("Specimen");
  specimen.addAttribute("label", AttributeType::string)
      .addAttribute("count16", AttributeType::integer16)
      .addAttribute("count32", AttributeType::integer32)
      .addAttribute("count64", AttributeType::integer64)
      .addAttribute("intensity", AttributeType::doubleNumber, {.defaultValue = 0.5})
      .addAttribute("ratio", AttributeType::floatNumber)
      .addAttribute("accepted", AttributeType::boolean, {.defaultValue = false})
      .addAttribute("measuredAt", AttributeType::date)
      .addAttribute("payload", AttributeType::binaryData)
      .addAttribute("identifier", AttributeType::uuid)
      .addAttribute("link", AttributeType::uri)
      .addAttribute("peaks", AttributeType::transformable, {.valueTransformerName = std::string(peakListTransformerName)})
      .addAttribute("legacy", AttributeType::transformable,
                    {.valueTransformerName = std::string(unregisteredTransformerName)})
      .addAttribute("scratch", AttributeType::integer32, {.transient = true})
      .addAttribute("alpha", AttributeType::integer32)
      .addAttribute("Zeta", AttributeType::string)
      .addAttribute("dataFileRelativePath", AttributeType::string)
      .addRelationship("parts", "Part", toMany("specimen"));

  EntityDescription part("Part");
  part.addAttribute("name", AttributeType::string)
      .addAttribute("mass", AttributeType::doubleNumber)
      .addAttribute("dataFolderRelativePath", AttributeType::string)
      .addRelationship("specimen", "Specimen", toOne("parts"))
      .addRelationship("fragments", "Fragment", toMany("part"));

  // The second argument makes Part the parent, so only tag is declared here. registerTestExchange
  // has no entry for this entity, only for Part.
  EntityDescription labelled("LabelledPart", "Part");
  labelled.addAttribute("tag", AttributeType::string);

  EntityDescription fragment("Fragment");
  fragment.addAttribute("charge", AttributeType::integer32).addRelationship("part", "Part", toOne("fragments"));

  // The elements of an initializer list are const and would be copied into the vector; push_back
  // can move them.
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(specimen));
  entities.push_back(std::move(part));
  entities.push_back(std::move(labelled));
  entities.push_back(std::move(fragment));
  return entities;
}

// Builds the tree of the elements as the parser reports them.
class TreeBuilder : public XMLParserHandler {
public:
  // The element is not attached to its parent yet. It waits on open_ until its end tag, because
  // its text and children are still to come.
  void startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) override {
    XMLElement element{std::string(name)};
    for (XMLAttribute attribute : attributes) element.setAttribute(attribute.name, std::string(attribute.value));
    open_.push_back(std::move(element));
  }
  void characters(XMLParser&, std::string_view text) override {
    // Text may arrive in several pieces, so it is appended. Text on both sides of a child runs
    // together: "a<b/>c" leaves the parent with "ac". Text outside the root element has no open
    // element and is dropped.
    if (!open_.empty()) open_.back().setText(open_.back().text() + std::string(text));
  }
  void endElement(XMLParser&, std::string_view) override {
    // Needs a matching startElement before it, since back() on an empty vector is undefined. The
    // element is moved out first because pop_back destroys it.
    XMLElement element = std::move(open_.back());
    open_.pop_back();
    // Whitespace between child elements is layout, not text.
    if (!element.children().empty() && element.text().find_first_not_of(" \n") == std::string::npos) element.setText({});
    // After the pop, the back of open_ is the parent. With no parent left, the closed element is
    // the root. Children are therefore added in document order, each with its subtree complete.
    if (open_.empty()) root_ = std::move(element);
    else open_.back().addChild(std::move(element));
  }
  // Holds a placeholder until the outermost end tag arrives, so it is meaningful only after a
  // successful parse.
  XMLElement root_{""};

private:
  // The elements whose end tag is still to come, outermost first.
  std::vector<XMLElement> open_;
};

}  // namespace

std::shared_ptr<const ManagedObjectModel> exchangeTestModel() {
  // Runs on each call, whereas the model below is built just once, on the first call, and then
  // shared by all callers.
  registerTestTransformers();
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", exchangeEntities());
    if (!created) fatalError("the exchange test model is invalid: " + created.error().message());
    return *created;
  }();
  return model;
}

void registerTestExchange(const ProcessServices& services) {
  ExchangeRegistry& registry = services.registry<ExchangeRegistry>();
  registry.registerEntity("Specimen", {.ruvXMLContainers = {{"parts", "partList"}}, .ruvTxtRelationships = {"parts"}});
  registry.registerEntity("Part", {.ruvXMLContainers = {{"fragments", "fragmentList"}}, .ruvTxtRelationships = {"fragments"}});
  registry.registerEntity("Fragment", {});
}

// The order matters: the description must be set before the stores are loaded, and the services
// are lent to the coordinator once loading succeeded. A failed assertion returns from here, and
// GoogleTest then skips the test body.
void ExchangeStoreTest::SetUp() {
  registerTestExchange(services());
  container_ = std::make_unique<PersistentContainer>("ExchangeStore", exchangeTestModel());
  container_->setPersistentStoreDescription({.url = folder_.path() / "exchange.store"});
  Expected<void> loaded = container_->loadPersistentStores();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().description();
  services().lendTo(*container_->persistentStoreCoordinator());
}

ManagedObject& ExchangeStoreTest::insert(std::string_view entityName) {
  Expected<ManagedObject*> object = context().insertNewObjectForEntityForName(entityName);
  // An ASSERT macro returns without a value and cannot be used here, where a reference must be
  // returned, so failure is fatal.
  if (!object) fatalError("cannot insert " + std::string(entityName) + ": " + object.error().message());
  return **object;
}

void ExchangeStoreTest::set(ManagedObject& object, std::string_view key, PropertyValue value) {
  Expected<void> done = object.setValueForKey(key, std::move(value));
  // A failed assertion leaves only this helper; the calling test continues with the attribute not
  // set.
  ASSERT_TRUE(done.has_value()) << key << ": " << done.error().message();
}

PropertyValue ExchangeStoreTest::get(ManagedObject& object, std::string_view key) {
  Expected<PropertyValue> value = object.valueForKey(key);
  // Records the failure without returning, so that the caller still gets a value, a
  // default-constructed one.
  EXPECT_TRUE(value.has_value()) << key;
  return value ? *value : PropertyValue();
}

void ExchangeStoreTest::add(ManagedObject& object, std::string_view relationship, ManagedObject& member) {
  Expected<RelationshipSet> members = object.mutableSetValueForKey(relationship);
  ASSERT_TRUE(members.has_value()) << relationship;
  Expected<void> added = members->insert(&member);
  ASSERT_TRUE(added.has_value()) << added.error().message();
}

bool sameExchangeValue(const PropertyValue& a, const PropertyValue& b) {
  // Values of different alternatives are never equal. The check also has to come first because
  // std::get below throws when b holds another alternative than a.
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    double y = std::get<double>(b);
    // Plain == would call 0.0 and -0.0 equal and NaN unequal to itself. The sign is compared for
    // numbers but not for NaN.
    return (std::isnan(*x) && std::isnan(y)) || (*x == y && std::signbit(*x) == std::signbit(y));
  }
  // std::any has no equality operator, so only a PeakList can be compared. With any other content
  // any_cast gives null and the result is false, even for a value compared with itself.
  if (const std::any* x = std::get_if<std::any>(&a)) {
    const PeakList* left = std::any_cast<PeakList>(x);
    const PeakList* right = std::any_cast<PeakList>(&std::get<std::any>(b));
    return left != nullptr && right != nullptr && *left == *right;
  }
  return std::visit(
      [&b](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        // The visitor is instantiated for every alternative, so std::any must be excluded here to
        // compile, although it was handled above. Objects and object lists count as different even
        // when both sides are the same.
        if constexpr (std::is_same_v<T, std::any> || std::is_same_v<T, ManagedObject*> || std::is_same_v<T, ObjectList>) return false;
        else return left == std::get<T>(b);
      },
      a);
}

std::string describeExchangeValue(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "nil";
        else if constexpr (std::is_same_v<T, std::string>) return "\"" + v + "\"";
        else if constexpr (std::is_arithmetic_v<T>) return fmt::format("{}", v);
        else if constexpr (std::is_same_v<T, Date>) return fmt::format("date {}", v.secondsSince1970);
        else if constexpr (std::is_same_v<T, Data>) return fmt::format("{} bytes", v.size());
        else if constexpr (std::is_same_v<T, Uuid>) return v.string();
        else if constexpr (std::is_same_v<T, Url>) return "<" + v.absoluteString + ">";
        else if constexpr (std::is_same_v<T, std::any>) return std::string("a value of type ") + v.type().name();
        else return "an object";
      },
      value);
}

Expected<XMLElement> parseElementTree(std::string_view document) {
  TreeBuilder builder;
  // On a parse error the partly built tree is discarded and only the error is returned.
  if (Expected<void> parsed = XMLParser(builder).parseBytes(document); !parsed) return unexpected(parsed.error());
  return builder.root_;
}

std::string ruvXMLDocumentText(ManagedObject& object, std::size_t pieceBytes) {
  std::string text;
  Expected<void> written = writeRuvXMLDocument(
      object,
      [&text](std::string_view piece) -> Expected<void> {
        // The piece is copied into text during the call, so the writer may reuse its buffer
        // afterwards.
        text += piece;
        return {};
      },
      pieceBytes);
  // The expectation does not stop the function: after a failed write the caller gets the text that
  // arrived before the error.
  EXPECT_TRUE(written.has_value());
  return text;
}

std::string ruvTxtDocumentText(ManagedObject& object) {
  std::string text;
  Expected<void> written = writeRuvTxtDocument(object, [&text](std::string_view piece) -> Expected<void> {
    text += piece;
    return {};
  });
  EXPECT_TRUE(written.has_value());
  return text;
}

// All XML attributes are restored in one call, then each child by a call of its own, in document
// order. A container child such as partList is passed by its name and text too, but the elements
// inside it are not visited.
void restoreFromElement(ManagedObject& object, const XMLElement& element) {
  std::vector<AttributeText> attributes;
  for (const XMLElement::Attribute& attribute : element.attributes()) attributes.push_back({attribute.name, attribute.value});
  restoreAttributes(object, attributes);
  for (const XMLElement& child : element.children()) {
    const AttributeText text{child.name(), child.text()};
    restoreAttributes(object, std::span(&text, 1));
  }
}

// For example "a\tb\r\tc\r" gives the lines {a, b} and {"", c}: empty cells are kept, and a line
// without tabs is a single cell. Line feeds are not separators and stay in the cells.
std::vector<std::vector<std::string>> ruvTxtCells(std::string_view document) {
  std::vector<std::vector<std::string>> lines;
  while (!document.empty()) {
    std::size_t end = document.find('\r');
    std::string_view line = document.substr(0, end);
    std::vector<std::string> cells;
    while (true) {
      std::size_t tab = line.find('\t');
      cells.emplace_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    lines.push_back(std::move(cells));
    // Without a final carriage return, end is npos and the line was the rest of the document.
    // Going on would compute end + 1 as 0, remove nothing and loop forever.
    if (end == std::string_view::npos) break;
    document.remove_prefix(end + 1);
  }
  return lines;
}

std::string fileText(const std::filesystem::path& path) { return fileContents(path); }

// The order of the names is unspecified, so sort them before comparing. Subfolders are listed but
// not entered, and a folder that cannot be opened throws.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Defined here, which keeps the resource header out of the class's own header. The destructor must
// stay in this file too, because unique_ptr needs the complete type to delete it.
struct FileSizeLimitScope::Saved {
  rlimit limit{};
  void (*handler)(int) = SIG_DFL;
};

FileSizeLimitScope::FileSizeLimitScope(std::size_t bytes) : saved_(std::make_unique<Saved>()) {
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_->limit), 0);
  // The default action of SIGXFSZ ends the process, so it is ignored before the limit drops.
  saved_->handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again, so
  // lowering that would keep the destructor from restoring it. A size above the hard limit makes
  // setrlimit fail.
  rlimit small = saved_->limit;
  small.rlim_cur = bytes;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
}

// Undoes the constructor in reverse: the limit goes back first, so that no write meets the small
// limit with the old signal handler in place.
FileSizeLimitScope::~FileSizeLimitScope() {
  ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
  std::signal(SIGXFSZ, saved_->handler);
}

}  // namespace tessivane::testing
