// The one reader of a recorded node tree: every form of node read from the
// live nodes prints as the import output shows it, reads back from its
// printed form unchanged, and the page shows every output of a constant.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <initializer_list>
#include <string>
#include <utility>

#include "PBRContract.h"
#include "preview/ContactSheet.h"
#include "scene/HostNodes.h"
#include "scene/NodeRecord.h"

namespace {

using host::Json;
using host::NodeRecord;
using F = NodeRecord::Form;

// Makes a T and returns it as the interface the tree takes. The returned pointer needs a reference
// of its own, because `made` gives its up on return.
template <class T, class... Args>
TMCCountedPtr<IHostShaderNode> node(Args&&... args) {
  TMCCountedPtr<T> made = host::makeHostObject<T>(std::forward<Args>(args)...);
  return TMCCountedPtr<IHostShaderNode>(made.get());
}

// Byte 11 of the parameter record is the one that shows as "invert" in the printed tree; the
// others stay zero. With `invert` true the texture prints as {"texture": "/maps/brick.png",
// "invert": true}.
TMCCountedPtr<host::HostTexture> texture(const std::string& path, bool invert) {
  auto t = host::makeHostObject<host::HostTexture>();
  t->path = path;
  TextureParamRecord params{};
  params.bytes[11] = invert ? 1 : 0;
  t->setTextureParams(&params);
  return t;
}

// Sets a node-valued parameter as the module does.
void setNode(host::ComponentNode& component, const char (&key)[5], IHostShaderNode* value) {
  // The parameter is passed by address, so the component receives a pointer to the node pointer,
  // and a null node is still a valid value. The array type admits only literals of four
  // characters, the length of a parameter key.
  component.setParameter(fourCC(key), &value, 0);
}

// The record written straight out reads as its printed tree does, compact
// and indented, at any depth, after what the text already holds.
void expectWrittenAsPrinted(const NodeRecord& record) {
  for (const int indent : {0, 2})
    for (const int depth : {0, 3}) {
      std::string written = "[";
      host::writeNodeJson(written, record, indent, depth);
      EXPECT_EQ(written, "[" + host::nodeJson(record).pretty(indent, depth)) << indent << " " << depth;
    }
}

// Reading a printed form back and printing it again gives the same text.
void expectRoundTrip(const Json& printed) {
  const NodeRecord back = host::readPrintedNode(printed);
  EXPECT_EQ(host::nodeJson(back).compact(), printed.compact());
  expectWrittenAsPrinted(back);
}

// A tree holding every form the host makes, checked as read and as printed.
void liveTreeForms() {
  const MappingRecord mapping{};
  auto brick = texture("/maps/brick.png", true);
  auto probe = host::makeHostObject<host::ProbeNode>();
  probe->value = 0.5f;
  probe->color = TColor3{1, 0, 0};
  auto product = node<host::OperatorNode>(fourCC("smul"), node<host::ValueNode>(0.25f).get(),
                                          node<host::TextureMapNode>(brick.get(), mapping).get());
  auto surface = host::makeHostObject<host::SurfaceNode>();
  IHostShaderNode* const inputs[9] = {node<host::ColorNode>(0.1f, 0.2f, 0.3f).get(), product.get(), nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, probe.get()};
  surface->connect(inputs);
  surface->normalStrength = 0.75f;
  auto refraction = host::makeHostComponent(fourCC("tran"));
  setNode(*refraction, "Sh00", nullptr);
  const uint8 useAlpha = 1;
  refraction->setParameter(fourCC("useA"), &useAlpha, 0);
  auto normalMap = host::makeHostComponent(pbrcontract::codes::kNormalMap);
  IHostTexture* map = brick.get();
  normalMap->setParameter(fourCC("TMap"), &map, 0);
  auto wrapper = host::makeHostComponent(pbrcontract::codes::kUVWrapper);
  setNode(*wrapper, "shch", surface.get());
  setNode(*wrapper, "Sh01", node<host::DuplicateNode>(normalMap.get()).get());
  setNode(*wrapper, "Sh02", refraction.get());
  setNode(*wrapper, "Sh03", node<host::TextureMapNode>(nullptr, mapping).get());

  const NodeRecord record = host::recordNode(wrapper.get());
  expectWrittenAsPrinted(record);
  const Json printed = host::nodeJson(record);
  EXPECT_EQ(printed.compact(),
            R"({"component": "stuv", "params": {"shch": {"surface": {"color": {"color": [0.1, 0.2, 0.3]}, )"
            R"("reflectivity": {"op": "smul", "args": [{"value": 0.25}, {"texture": "/maps/brick.png", "invert": true}]}, )"
            R"("glossiness": null, "normal": null, "reflection": null, "refraction": null, "refractionIndex": null, )"
            R"("emission": null, "opacity": {"value": 0.5, "color": [1, 0, 0]}, "normalStrength": 0.75}}, )"
            R"("Sh01": {"duplicate": {"component": "nmap", "params": {"TMap": {"texture": "/maps/brick.png", "invert": true}}}}, )"
            R"("Sh02": {"component": "tran", "params": {"Sh00": null, "useA": 1}}, "Sh03": null}})");
  expectRoundTrip(printed);

  // The forms, and the textures of the live tree, as a walk meets them.
  ASSERT_EQ(record.form, F::Component);
  ASSERT_EQ(record.children.size(), 4u);
  const NodeRecord& shaded = record.children[0];
  EXPECT_EQ(shaded.key, "shch");
  ASSERT_EQ(shaded.form, F::Surface);
  ASSERT_EQ(shaded.children.size(), 10u);
  EXPECT_EQ(shaded.children[1].form, F::Operator);
  EXPECT_EQ(shaded.children[1].children[1].texture, brick.get());
  EXPECT_EQ(shaded.children[8].form, F::Constant);
  EXPECT_EQ(shaded.children[9].form, F::Number);
  EXPECT_EQ(shaded.children[9].key, "normalStrength");
  EXPECT_EQ(record.children[1].form, F::Duplicate);
  EXPECT_EQ(record.children[1].children[0].children[0].texture, brick.get());
  EXPECT_EQ(record.children[2].children[1].form, F::Number);
  EXPECT_EQ(record.children[3].form, F::Empty);
  // Read back from the printed form, a texture names its file only.
  const NodeRecord back = host::readPrintedNode(printed);
  EXPECT_EQ(back.children[0].children[1].children[1].path, "/maps/brick.png");
  EXPECT_EQ(back.children[0].children[1].children[1].texture, nullptr);
}

TEST(NodeRecord, EveryFormOfALiveTreePrintsAndReadsBack) {
  const host::LedgerMark mark = host::Ledger::instance().mark();
  // The tree is built in a function of its own so that its counted pointers are gone before the
  // ledger is asked. Built here, its nodes would still be referenced at the check below.
  liveTreeForms();
  EXPECT_EQ(host::Ledger::instance().problemsSince(mark), std::vector<std::string>{});
  // Runs after the check and reaches back only to the mark, leaving alone what was there before
  // this test.
  host::Ledger::instance().collectSince(mark);
}

// Printed forms written out: obj({{"key", value}, ...}), arr({...}).
Json obj(std::initializer_list<std::pair<const char*, Json>> members) {
  Json j = Json::object();
  // Members are set in the order given. The order matters to the reader: a constant with "vector"
  // before "value" is expected to be Unknown.
  for (const auto& [key, value] : members) j.set(key, value);
  return j;
}
Json arr(std::initializer_list<Json> elements) {
  Json j = Json::array();
  for (const Json& e : elements) j.push(e);
  return j;
}
// Takes a double, so a float argument is widened exactly: num(0.1f) still holds a 32-bit value,
// while num(0.3) lies between two floats.
Json num(double x) { return Json::number(x); }
Json str(const char* s) { return Json::string(s); }

TEST(NodeRecord, PrintedFormsReadBackAsWhatTheyAre) {
  // Numbers that are not finite print as quoted words such as "nan", yet have to read back as
  // Number, or as part of a Constant. Other text in their place, such as "high", makes the node
  // Unknown.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Json printed;
    F form;
  } cases[] = {
      {Json::null(), F::Empty},
      {num(1e-45f), F::Number},
      {num(FLT_MAX), F::Number},
      {num(0.1f), F::Number},
      {num(0.3), F::Number},  // not a 32-bit float
      {num(std::nan("")), F::Number},
      {num(-inf), F::Number},
      {str("foreign node"), F::Foreign},
      {obj({{"value", num(0.1f)}}), F::Constant},
      {obj({{"value", num(inf)}}), F::Constant},
      {obj({{"color", arr({num(1), num(std::nan("")), num(1.0f / 3)})}}), F::Constant},
      {obj({{"vector", arr({num(0), num(0), num(1)})}}), F::Constant},
      {obj({{"value", num(2)}, {"color", arr({num(1), num(0), num(0)})}, {"vector", arr({num(0), num(1), num(0)})}}),
       F::Constant},
      {obj({{"texture", str("/a b/c.png")}, {"invert", Json::boolean(false)}}), F::Texture},
      {obj({{"op", str("smin")}, {"args", arr({Json::null(), obj({{"value", num(1)}})})}}), F::Operator},
      {obj({{"duplicate", Json::null()}}), F::Duplicate},
      {obj({{"surface", Json::object()}}), F::Surface},
      {obj({{"component", str("IORS")}, {"params", obj({{"IORV", num(1.5)}})}}), F::Component},
      // Not a form of this host: kept as printed.
      {obj({{"color", arr({num(1), num(0)})}}), F::Unknown},
      {obj({{"vector", arr({num(0), num(0), num(1)})}, {"value", num(1)}}), F::Unknown},
      {obj({{"value", str("high")}}), F::Unknown},
      {obj({{"texture", str("x")}}), F::Unknown},
      {obj({{"op", str("smul")}}), F::Unknown},
      {obj({{"surface", num(1)}}), F::Unknown},
      {Json::object(), F::Unknown},
      {Json::boolean(true), F::Unknown},
      {str("text"), F::Unknown},
      {arr({num(1), num(2)}), F::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed.compact());
    // The form is checked apart from the round trip, since an Unknown node is kept as printed and
    // would pass the text comparison even if a known form had been missed.
    EXPECT_EQ(host::readPrintedNode(c.printed).form, c.form);
    expectRoundTrip(c.printed);
  }
}

// What only a record made by hand holds: a key given twice keeps its first
// place and its last value; texts that need escaping or are not UTF-8;
// operators and components without children.
TEST(NodeRecord, RecordsOfEveryShapeAreWrittenAsPrinted) {
  const auto keyed = [](NodeRecord r, const char* key) {
    r.key = key;
    return r;
  };
  NodeRecord texture;
  texture.form = F::Texture;
  texture.path = "C:\\maps\\\"a\"\n\x01\xff\xc3\xa9.png";
  NodeRecord component;
  component.form = F::Component;
  component.code = "Sh\x80\"";
  component.children = {keyed(host::numberRecord(1), "A"), keyed(texture, "B"), keyed(host::numberRecord(2), "A"),
                        keyed(NodeRecord{}, "\t"), keyed(host::numberRecord(std::nan("")), "B")};
  NodeRecord surface;
  surface.form = F::Surface;
  surface.children = {keyed(component, "color"), keyed(host::numberRecord(-0.0), "normalStrength")};
  NodeRecord op;
  op.form = F::Operator;
  op.code = "smin";
  NodeRecord empty;
  empty.form = F::Component;
  empty.code = "none";
  NodeRecord duplicate;
  duplicate.form = F::Duplicate;
  NodeRecord constant;
  constant.form = F::Constant;
  NodeRecord unknown;
  unknown.form = F::Unknown;
  unknown.printed = arr({obj({{"x", str("\x7f")}}), Json::array(), Json::object()});
  NodeRecord foreign;
  foreign.form = F::Foreign;
  for (const NodeRecord& r : {texture, component, surface, op, empty, duplicate, constant, unknown, foreign}) {
    SCOPED_TRACE(host::nodeJson(r).compact());
    expectWrittenAsPrinted(r);
  }
  EXPECT_EQ(host::nodeJson(component).compact(),
            R"({"component": "Sh)" "\xEF\xBF\xBD" R"(\"", "params": {"A": 2, "B": "nan", "\t": null}})");
}

TEST(NodeRecord, ThePageShowsEveryOutputOfAConstant) {
  NodeRecord probe;
  probe.form = F::Constant;
  probe.value = 0.5f;
  probe.color = TColor3{1, 0, 0};
  probe.vector = TVector3{0, 0, 1};
  host::preview::SheetEntry entry;
  entry.image = "000-x.png";
  entry.tree = host::nodeJson(probe);
  const std::string page = host::preview::contactSheetPage("T", 64, {entry});
  // In the card's tree data, unfolded when the tree is opened.
  EXPECT_NE(page.find("\"value 0.5; <span class=swatch style=background:rgb(255,0,0)><\\/span>colour 1, 0, 0; "
                      "vector 0, 0, 1\""),
            std::string::npos)
      << page;
}

}  // namespace
