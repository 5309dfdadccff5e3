// DrawingArchive - archives of graphics, colours, text attributes and shadows.
#include "tessivane/drawing/DrawingArchive.h"

#include <fmt/format.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ValueCodec.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/drawing/PngEncoding.h"

namespace tessivane {
namespace {

// Turns a drawing's graphic, colours, text attributes and shadow into archive values and reads
// them back. Paths, attributed text and images are copied into small private wrapper objects that
// carry an archive type name, while strings stay plain values and text attributes and shadows
// become dictionaries. Reading goes through registerDrawingArchiveTypes first, since a wrapper is
// rebuilt by the decode function registered under its name; the free functions then unwrap it.
// Failures travel back as Expected errors, in most cases naming the place in the archive.
constexpr std::string_view graphicElementsKey = "elements";

// A path: its elements as a flat array [type, x, y, type, x, y, ...] (Qt's element types), its width,
// cap, join and miter limit.
class ArchivedBezierPath final : public Archivable {
public:
  static constexpr std::string_view typeName = "BezierPath";
  explicit ArchivedBezierPath(BezierPath path) : path(std::move(path)) {}
  std::string_view archiveTypeName() const override { return typeName; }

  void encodeWithCoder(KeyedArchiver& archiver) const override {
    // Each path element takes three slots, so a line from (0, 0) to (10, 5) becomes [0, 0, 0, 1,
    // 10, 5]. Qt holds a cubic curve as one CurveToElement followed by two CurveToDataElements, so
    // a curve takes nine slots.
    ArchiveValue::Array elements;
    elements.reserve(static_cast<std::size_t>(path.path.elementCount()) * 3);
    for (int i = 0; i < path.path.elementCount(); ++i) {
      const QPainterPath::Element element = path.path.elementAt(i);
      elements.emplace_back(static_cast<std::int64_t>(element.type));
      elements.emplace_back(element.x);
      elements.emplace_back(element.y);
    }
    archiver.encodeValue(graphicElementsKey, ArchiveValue(std::move(elements)));
    archiver.encodeDouble("lineWidth", path.lineWidth);
    archiver.encodeInteger("lineCap", static_cast<std::int64_t>(path.lineCap));
    archiver.encodeInteger("lineJoin", static_cast<std::int64_t>(path.lineJoin));
    archiver.encodeDouble("miterLimit", path.miterLimit);
  }

  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver) {
    auto bad = [&](std::string_view what) {
      return unexpected(Error::malformedInput(fmt::format("{}: {}", unarchiver.currentPath(), what)));
    };
    // No object types are passed, because the array holds plain numbers.
    Expected<ArchiveValue> elements = unarchiver.decodeValue(graphicElementsKey, {});
    if (!elements) return unexpected(elements.error());
    const ArchiveValue::Array* values = elements->arrayValue();
    // An empty array passes this test and gives an empty path; a value that is no array, or one of
    // 7 numbers, is refused before the loop indexes i + 1 and i + 2.
    if (values == nullptr || values->size() % 3 != 0) return bad("the path elements are not triples");
    BezierPath result;
    // Holds a curve's points until all three have been read, because QPainterPath::cubicTo takes
    // both control points and the end point in one call.
    std::vector<QPointF> pendingCurve;
    for (std::size_t i = 0; i < values->size(); i += 3) {
      // Both the kind and the presence of each number are checked before use; the type slot must
      // read as an integer, the coordinates as doubles.
      std::optional<std::int64_t> type = (*values)[i].integerValue();
      std::optional<double> x = (*values)[i + 1].doubleValue();
      std::optional<double> y = (*values)[i + 2].doubleValue();
      if (!type || !x || !y) return bad("a path element is not a number triple");
      const QPointF point(*x, *y);
      switch (*type) {
        case QPainterPath::MoveToElement: result.path.moveTo(point); break;
        case QPainterPath::LineToElement: result.path.lineTo(point); break;
        case QPainterPath::CurveToElement: pendingCurve = {point}; break;
        case QPainterPath::CurveToDataElement:
          // A data element needs the curve's first point before it. The list is cleared once a
          // curve is complete, so a fourth point finds it empty and is refused, as is a data
          // element with no curve begun.
          if (pendingCurve.empty() || pendingCurve.size() > 2) return bad("a curve element is out of place");
          pendingCurve.push_back(point);
          if (pendingCurve.size() == 3) {
            result.path.cubicTo(pendingCurve[0], pendingCurve[1], pendingCurve[2]);
            pendingCurve.clear();
          }
          break;
        default: return bad("a path element has an unknown type");
      }
    }
    // An array that ends after the types 2 and 3 leaves two points waiting, and such a path is
    // refused rather than returned without its last curve.
    if (!pendingCurve.empty()) return bad("the last curve is incomplete");
    // A missing key takes the fallback given here, while a key that is present but fails to decode
    // ends the whole path with an error. All four are read before any is checked, so the line
    // width's error is reported first when several fail.
    Expected<double> width = decodeDoubleOr(unarchiver, "lineWidth", BezierPath::defaultLineWidth);
    Expected<std::int64_t> cap = decodeIntegerOr(unarchiver, "lineCap", Qt::FlatCap);
    Expected<std::int64_t> join = decodeIntegerOr(unarchiver, "lineJoin", Qt::MiterJoin);
    Expected<double> miter = decodeDoubleOr(unarchiver, "miterLimit", 10.0);
    if (!width) return unexpected(width.error());
    if (!cap) return unexpected(cap.error());
    if (!join) return unexpected(join.error());
    if (!miter) return unexpected(miter.error());
    // The stored integers are cast to Qt's enums below, so a number outside the three accepted
    // styles has to be stopped here, before it reaches a pen.
    if (*cap != Qt::FlatCap && *cap != Qt::SquareCap && *cap != Qt::RoundCap) return bad("unknown line cap");
    if (*join != Qt::MiterJoin && *join != Qt::BevelJoin && *join != Qt::RoundJoin) return bad("unknown line join");
    result.lineWidth = *width;
    result.lineCap = static_cast<Qt::PenCapStyle>(*cap);
    result.lineJoin = static_cast<Qt::PenJoinStyle>(*join);
    result.miterLimit = *miter;
    return std::make_shared<ArchivedBezierPath>(std::move(result));
  }

  BezierPath path;
};

// Attributed text as the CBOR of its runs.
class ArchivedAttributedText final : public Archivable {
public:
  static constexpr std::string_view typeName = "AttributedText";
  explicit ArchivedAttributedText(AttributedText text) : text(std::move(text)) {}
  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override {
    // The text is turned into a generic value and then into CBOR, so the archive sees a single
    // block of bytes; decodeWithCoder undoes the two steps in reverse order.
    const Data runs = encodeCbor(text.toValue());
    archiver.encodeData("runs", runs);
  }
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver) {
    Expected<Data> runs = unarchiver.decodeData("runs");
    if (!runs) return unexpected(runs.error());
    Expected<Value> value = decodeCbor(*runs);
    // The CBOR and text decoders are handed only bytes or a value and not the unarchiver, so the
    // archive path is added to their errors here and below.
    if (!value) return unexpected(value.error().withContext(unarchiver.currentPath()));
    Expected<AttributedText> text = AttributedText::fromValue(*value);
    if (!text) return unexpected(text.error().withContext(unarchiver.currentPath()));
    return std::make_shared<ArchivedAttributedText>(std::move(*text));
  }
  AttributedText text;
};

// An image as PNG bytes; the empty image as no bytes.
class ArchivedImage final : public Archivable {
public:
  static constexpr std::string_view typeName = "Image";
  explicit ArchivedImage(QImage image) : image(std::move(image)) {}
  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override {
    archiver.encodeData("png", pngDataOfImage(image));
  }
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver) {
    Expected<Data> png = unarchiver.decodeData("png");
    if (!png) return unexpected(png.error());
    QImage image;
    // No bytes stand for the empty image and skip loading, which leaves a null QImage instead of
    // an error. Naming the format makes Qt read the bytes as PNG rather than detect another format
    // from their content.
    if (!png->empty() && !image.loadFromData(png->data(), static_cast<qsizetype>(png->size()), "PNG"))
      return unexpected(Error::malformedInput(fmt::format("{}: the image is no readable PNG", unarchiver.currentPath())));
    return std::make_shared<ArchivedImage>(std::move(image));
  }
  QImage image;
};

// The object types decodeGraphic accepts. A new kind of graphic object needs an entry here, a
// registration, a case in archiveValueOfGraphic and an unwrapping line in decodeGraphic; without
// the entry it would load as no graphic.
constexpr std::string_view graphicTypes[] = {ArchivedBezierPath::typeName, ArchivedAttributedText::typeName,
                                             ArchivedImage::typeName};

// Builds messages of the form path."key": not a colour, so the expected text has to read on from
// the word "not".
Error wrongKindError(const KeyedUnarchiver& unarchiver, std::string_view key, std::string_view expected) {
  return Error::malformedInput(fmt::format("{}.\"{}\": not {}", unarchiver.currentPath(), key, expected));
}

// A colour without components would give the default ColorComponents; decodeTextAttributes tests
// for components first, so that fallback is not used there.
TextColor textColorOf(const Color& color) {
  const ColorComponents components = color.components().value_or(ColorComponents{});
  return TextColor{components.red, components.green, components.blue, components.alpha};
}

}  // namespace

// The names must equal those the objects return from archiveTypeName, as they link stored objects
// to their decode functions. Renaming one makes archives written under the old name undecodable
// unless the old name is registered too.
void registerDrawingArchiveTypes(ArchiveRegistry& registry) {
  registry.registerType(std::string(ArchivedBezierPath::typeName), &ArchivedBezierPath::decodeWithCoder);
  registry.registerType(std::string(ArchivedAttributedText::typeName), &ArchivedAttributedText::decodeWithCoder);
  registry.registerType(std::string(ArchivedImage::typeName), &ArchivedImage::decodeWithCoder);
  registry.registerType(std::string(DrawPrimitive::typeName), &DrawPrimitive::decodeWithCoder);
  registry.registerType(std::string(DrawElement::typeName), &DrawElement::decodeWithCoder);
  registry.registerType(std::string(MutableDrawElementSet::typeName), &MutableDrawElementSet::decodeWithCoder);
  registry.registerType(std::string(DataGraphObject::typeName), &DataGraphObject::decodeWithCoder);
  registry.registerType(std::string(DataGraphObjectsContainer::typeName), &DataGraphObjectsContainer::decodeWithCoder);
}

// The graphic is copied into its wrapper, so the archive value does not depend on the original
// afterwards. A graphic of no listed class becomes a null value, which decodeGraphic reads back as
// the empty graphic.
ArchiveValue archiveValueOfGraphic(const Graphic& graphic) {
  switch (graphicClassOf(graphic)) {
    case GraphicClass::path: return ArchiveValue(std::make_shared<ArchivedBezierPath>(std::get<BezierPath>(graphic)));
    case GraphicClass::plainString: return ArchiveValue(std::get<QString>(graphic).toStdString());
    case GraphicClass::attributedString:
      return ArchiveValue(std::make_shared<ArchivedAttributedText>(std::get<AttributedText>(graphic)));
    case GraphicClass::image: return ArchiveValue(std::make_shared<ArchivedImage>(std::get<QImage>(graphic)));
    default: return ArchiveValue();
  }
}

Expected<Graphic> decodeGraphic(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return Graphic{};
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes(std::span(graphicTypes)));
  if (!value) {
    // An object of a type outside the permitted graphics is no graphic; the graphic types hold no
    // objects of their own, so the refusal concerns the graphic itself.
    const std::string& message = value.error().message();
    // These refusals are told from real failures by the wording of the message alone, so both
    // phrases must match what the unarchiver writes. If that wording changes, an unsupported
    // graphic makes decoding fail instead of loading as none.
    if (message.find("is not allowed here") != std::string::npos ||
        message.find("is not a known archive type") != std::string::npos)
      return Graphic{};
    return unexpected(value.error());
  }
  // Strings were archived without a wrapper and are tested as plain values; the rest are unwrapped
  // by type. A null value, or one matching none of these, ends as the empty graphic.
  if (const std::string* text = value->stringValue()) return Graphic(QString::fromStdString(*text));
  if (auto path = value->objectAs<ArchivedBezierPath>()) return Graphic(path->path);
  if (auto text = value->objectAs<ArchivedAttributedText>()) return Graphic(text->text);
  if (auto image = value->objectAs<ArchivedImage>()) return Graphic(image->image);
  return Graphic{};
}

// An unset colour is written as an explicit null under its key; decodeOptionalColor treats that
// null and a missing key alike.
void encodeOptionalColor(KeyedArchiver& archiver, std::string_view key, const std::optional<Color>& color) {
  if (color)
    archiver.encodeObject(key, *color);
  else
    archiver.encodeValue(key, ArchiveValue());
}

Expected<std::optional<Color>> decodeOptionalColor(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<Color>();
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, {Color::typeName});
  if (!value) return unexpected(value.error());
  // Null has to be tested before the cast, which would otherwise report an unset colour as being
  // of the wrong kind.
  if (value->isNull()) return std::optional<Color>();
  std::shared_ptr<Color> color = value->objectAs<Color>();
  if (!color) return unexpected(wrongKindError(unarchiver, key, "a colour"));
  return std::optional<Color>(*color);
}

void encodeTextAttributes(KeyedArchiver& archiver, std::string_view key, const TextAttributes& attributes) {
  ArchiveValue::Dictionary entries;
  entries.emplace("fontFamily", attributes.fontFamily);
  entries.emplace("fontSize", attributes.fontSize);
  entries.emplace("bold", attributes.bold);
  entries.emplace("baselineOffset", attributes.baselineOffset);
  // The entry is left out when no colour is set, and decoding then leaves the attribute unset. A
  // set colour is stored as an sRGB Color object, which is why the decoder permits that type
  // inside the dictionary.
  if (attributes.color) {
    const TextColor& c = *attributes.color;
    entries.emplace("color", std::make_shared<Color>(Color::sRGB(c.red, c.green, c.blue, c.alpha)));
  }
  archiver.encodeValue(key, ArchiveValue(std::move(entries)));
}

// Starts from a default-constructed TextAttributes, not from defaultTextAttributes() with its size
// of 11, and overwrites the entries it finds. A missing key, a null or a missing entry therefore
// keeps the default, while an entry of the wrong kind is an error.
Expected<TextAttributes> decodeTextAttributes(KeyedUnarchiver& unarchiver, std::string_view key) {
  TextAttributes attributes;
  if (!unarchiver.containsValueForKey(key)) return attributes;
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, {Color::typeName});
  if (!value) return unexpected(value.error());
  if (value->isNull()) return attributes;
  const ArchiveValue::Dictionary* entries = value->dictionaryValue();
  if (entries == nullptr) return unexpected(wrongKindError(unarchiver, key, "a dictionary of text attributes"));
  auto entry = [&](std::string_view name) -> const ArchiveValue* {
    auto found = entries->find(name);
    return found == entries->end() ? nullptr : &found->second;
  };
  if (const ArchiveValue* family = entry("fontFamily")) {
    if (family->stringValue() == nullptr) return unexpected(wrongKindError(unarchiver, key, "a font family text"));
    attributes.fontFamily = *family->stringValue();
  }
  // Pairs each entry name with the address of its field, so both numbers share one check; a
  // further numeric attribute of type double needs just another pair.
  for (auto [name, target] : {std::pair{"fontSize", &attributes.fontSize}, std::pair{"baselineOffset", &attributes.baselineOffset}}) {
    if (const ArchiveValue* number = entry(name)) {
      if (!number->doubleValue()) return unexpected(wrongKindError(unarchiver, key, "numeric text attributes"));
      *target = *number->doubleValue();
    }
  }
  if (const ArchiveValue* bold = entry("bold")) {
    if (!bold->boolValue()) return unexpected(wrongKindError(unarchiver, key, "a boolean bold attribute"));
    attributes.bold = *bold->boolValue();
  }
  if (const ArchiveValue* color = entry("color")) {
    std::shared_ptr<Color> decoded = color->objectAs<Color>();
    if (!decoded) return unexpected(wrongKindError(unarchiver, key, "a text colour"));
    // A colour that yields no components leaves the text colour unset, instead of taking the
    // default components textColorOf would supply.
    if (decoded->components()) attributes.color = textColorOf(*decoded);
  }
  return attributes;
}

// The offset is split into two numbers, and the colour is stored as the Color itself, not
// converted to sRGB as text colours are.
void encodeShadow(KeyedArchiver& archiver, std::string_view key, const DrawShadow& shadow) {
  ArchiveValue::Dictionary entries;
  entries.emplace("blurRadius", shadow.blurRadius);
  entries.emplace("offsetX", shadow.offset.x());
  entries.emplace("offsetY", shadow.offset.y());
  entries.emplace("color", std::make_shared<Color>(shadow.color));
  archiver.encodeValue(key, ArchiveValue(std::move(entries)));
}

// A missing key or a null means no shadow, but a shadow that is present must be whole: unlike text
// attributes, a missing blur, offset or colour is an error and is not filled from DrawShadow's
// defaults.
Expected<std::optional<DrawShadow>> decodeShadow(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<DrawShadow>();
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, {Color::typeName});
  if (!value) return unexpected(value.error());
  if (value->isNull()) return std::optional<DrawShadow>();
  const ArchiveValue::Dictionary* entries = value->dictionaryValue();
  if (entries == nullptr) return unexpected(wrongKindError(unarchiver, key, "a shadow"));
  DrawShadow shadow;
  double offsetX = 0.0;
  double offsetY = 0.0;
  // The offsets are gathered in locals and joined after the loop, so entries of 4 and -4 become
  // QPointF(4, -4).
  for (auto [name, target] : {std::pair{"blurRadius", &shadow.blurRadius}, std::pair{"offsetX", &offsetX},
                              std::pair{"offsetY", &offsetY}}) {
    auto found = entries->find(name);
    if (found == entries->end() || !found->second.doubleValue())
      return unexpected(wrongKindError(unarchiver, key, "a shadow with numeric blur and offset"));
    *target = *found->second.doubleValue();
  }
  shadow.offset = QPointF(offsetX, offsetY);
  auto color = entries->find("color");
  // Tests presence before the cast, and the cast before the dereference below, so a null or
  // another kind of value gives an error.
  if (color == entries->end() || !color->second.objectAs<Color>())
    return unexpected(wrongKindError(unarchiver, key, "a shadow with a colour"));
  shadow.color = *color->second.objectAs<Color>();
  return std::optional<DrawShadow>(shadow);
}

// The fallback stands in for a missing key only. A key that is present goes to decodeDouble and
// its error is passed on, so damaged data is not hidden behind a default; the boolean and integer
// forms below work the same way.
Expected<double> decodeDoubleOr(KeyedUnarchiver& unarchiver, std::string_view key, double fallback) {
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeDouble(key);
}

Expected<bool> decodeBoolOr(KeyedUnarchiver& unarchiver, std::string_view key, bool fallback) {
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeBool(key);
}

Expected<std::int64_t> decodeIntegerOr(KeyedUnarchiver& unarchiver, std::string_view key, std::int64_t fallback) {
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeInteger(key);
}

}  // namespace tessivane
