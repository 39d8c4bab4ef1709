/*
 * Implements the nodes and textures a module builds its shader tree from: they keep what they were
 * given, answer sampling with simple arithmetic and describe themselves as JSON. Printing is
 * recursive: describeNode finds a node's describe by a cast, and nodes with inputs call
 * describeNode again for each of them. ComponentNode receives its inputs through setParameter,
 * where the key decides how the untyped value is read.
 */
#include "HostNodes.h"

#include "HostFiles.h"
#include "HostTexture.h"

namespace host {

// The highest byte comes first: 0x544D6170 gives TMap, through shifts of 24, 16, 8 and 0.
std::string codeText(uint32 code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

Json describeNode(IHostShaderNode* node) {
  if (!node) return Json::null();
  // IHostShaderNode has no describe, so the cast crosses over to the DescribedNode base that TNode
  // adds; a node without that base prints as foreign.
  if (const auto* described = dynamic_cast<const DescribedNode*>(node)) return described->describe();
  return Json::string("foreign node");
}

namespace {
Json color3(const TColor3& c) {
  Json a = Json::array();
  a.push(Json::number(c.r));
  a.push(Json::number(c.g));
  a.push(Json::number(c.b));
  return a;
}
}  // namespace

// ---------------------------------------------------------------- texture

MCErr HostTexture::loadFromFile(IHostFileObject* file, uint32 typeCode, int32 options) {
  // A null file and a file object of another class both end here, before any field changes. On
  // success just the path and arguments are recorded; no image is read.
  const auto* hostFile = dynamic_cast<const HostFileObject*>(file);
  if (!hostFile) return mcerr::kNotCarriedOut;
  path = hostFile->pathText();
  loadedType = typeCode;
  loadOptions = options;
  loaded = true;
  return mcerr::kNoErr;
}

MCErr HostTexture::setTextureParams(const TextureParamRecord* record) {
  if (!record) return mcerr::kNotCarriedOut;
  // Copies the record, so the caller's need not outlive the call.
  params = *record;
  hasParams = true;
  return mcerr::kNoErr;
}

Json HostTexture::describe() const {
  Json j = Json::object();
  j.set("texture", Json::string(path));
  j.set("invert", Json::boolean(invert()));
  return j;
}

// ---------------------------------------------------------------- nodes

template <class... Extra>
MCErr TNode<Extra...>::duplicate(IHostShaderNode** out, int32) {
  // The duplicate refers to this node instead of copying it, so later changes to the original show
  // through its samples and its description.
  handOut(out, makeHostObject<DuplicateNode>(this));
  return mcerr::kNoErr;
}
// The body of duplicate is in this source file, so each argument list in use must be instantiated
// here; a node type with another list needs its own line or it will not link.
template class TNode<>;
template class TNode<IHostParameterSet>;

Json ValueNode::describe() const {
  Json j = Json::object();
  j.set("value", Json::number(value));
  return j;
}

Json ColorNode::describe() const {
  Json j = Json::object();
  j.set("color", color3(color));
  return j;
}

// The kinds follow the optionals that are set at the time of the call: value and vector without
// color give kValue | kVector.
uint32 ProbeNode::getOutputKinds() {
  return (value ? outputkind::kValue : 0u) | (color ? outputkind::kColor : 0u) | (vector ? outputkind::kVector : 0u);
}
MCErr ProbeNode::sampleValue(real32& v, bool&, void*) {
  // A refused sample leaves v untouched and is not counted.
  if (!value) return mcerr::kNotImplemented;
  if (countSamples) ++valueSamples;
  v = *value;
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleColor(TColorRGBA& c, bool&, void*) {
  if (!color) return mcerr::kNotImplemented;
  if (countSamples) ++colorSamples;
  c = {color->r, color->g, color->b, 1.0f};
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleVector(TVector3& v, void*) {
  if (!vector) return mcerr::kNotImplemented;
  if (countSamples) ++vectorSamples;
  v = *vector;
  return mcerr::kNoErr;
}
Json ProbeNode::describe() const {
  Json j = Json::object();
  if (value) j.set("value", Json::number(*value));
  if (color) j.set("color", color3(*color));
  // Borrows color3 for its three-number array; x, y and z take the places of r, g and b.
  if (vector) j.set("vector", color3({vector->x, vector->y, vector->z}));
  return j;
}

TextureMapNode::TextureMapNode(HostTexture* t, const MappingRecord& m)
    : TNode("texture map node"), texture(t), mapping(m) {}

Json TextureMapNode::describe() const { return texture ? texture->describe() : Json::null(); }

MCErr OperatorNode::sampleValue(real32& v, bool& aux, void* context) {
  // The results of the operands are not checked: one that is missing, or refuses without writing,
  // counts as 0. With 0.75 and 0.25, smin yields 0.5 and any other code 0.1875.
  real32 a = 0, b = 0;
  if (first) first->sampleValue(a, aux, context);
  if (second) second->sampleValue(b, aux, context);
  v = op == fourCC("smin") ? a - b : a * b;
  return mcerr::kNoErr;
}

Json OperatorNode::describe() const {
  Json j = Json::object();
  j.set("op", Json::string(codeText(op)));
  Json args = Json::array();
  args.push(describeNode(first.get()));
  args.push(describeNode(second.get()));
  j.set("args", std::move(args));
  return j;
}

Json DuplicateNode::describe() const {
  Json j = Json::object();
  j.set("duplicate", describeNode(original.get()));
  return j;
}

// The answer is the same white surface facing +z whatever the inputs are; they are not sampled,
// only the call is counted.
MCErr SurfaceNode::doShade(ShadingResult& result, ShadingInput&, void*) {
  ++shadeCalls;
  result.surface = SurfaceSample{};
  result.surface.color = {1, 1, 1, 1};
  result.surface.normal = {0, 0, 1};
  return mcerr::kNoErr;
}

Json SurfaceNode::describe() const {
  Json s = Json::object();
  // The 9 must match the lengths of both kInputNames and inputs, which are paired by index.
  for (size_t i = 0; i < 9; ++i) s.set(kInputNames[i], describeNode(inputs[i].get()));
  s.set("normalStrength", Json::number(normalStrength));
  Json j = Json::object();
  j.set("surface", std::move(s));
  return j;
}

// ---------------------------------------------------------------- components

namespace {
// These three tests tell setParameter what its untyped value points to. A key that none of them
// knows is read as a node pointer, so a new key of another type has to be added here.
bool isTextureKey(uint32 key) { return key == fourCC("TMap"); }
bool isNumberKey(uint32 key) { return key == fourCC("IORV"); }
bool isFlagKey(uint32 key) { return key == fourCC("useA"); }
}  // namespace

ComponentParam& ComponentNode::slotFor(uint32 key) {
  for (ComponentParam& p : params)
    if (p.key == key) return p;
  // The reference returned is good until another new key is added, since growing params may move
  // the slots.
  params.push_back(ComponentParam{});
  params.back().key = key;
  return params.back();
}

const ComponentParam* ComponentNode::param(uint32 key) const {
  for (const ComponentParam& p : params)
    if (p.key == key) return &p;
  return nullptr;
}

// A null value is refused before its flag is recorded or a slot is made, so setFlags lists the
// accepted calls, repeats of a key included.
MCErr ComponentNode::setParameter(uint32 key, const void* value, int32 flag) {
  if (!value) return mcerr::kNotCarriedOut;
  setFlags.push_back(flag);
  ComponentParam& p = slotFor(key);
  p.node.reset();
  p.texture.reset();
  if (isTextureKey(key)) {
    p.kind = ComponentParam::Kind::Texture;
    // For textures and nodes, value is the address of a pointer, hence the extra dereference. A
    // texture of a class other than HostTexture is stored as null and printed so.
    IHostTexture* texture = *static_cast<IHostTexture* const*>(value);
    p.texture = TMCCountedPtr<HostTexture>(dynamic_cast<HostTexture*>(texture));
  } else if (isNumberKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    p.number = *static_cast<const real32*>(value);
  } else if (isFlagKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    // The flag is read as a single byte, not as a real32 like the other number key.
    p.number = *static_cast<const uint8*>(value);
  } else {
    p.kind = ComponentParam::Kind::Node;
    p.node = TMCCountedPtr<IHostShaderNode>(*static_cast<IHostShaderNode* const*>(value));
  }
  return mcerr::kNoErr;
}

uint32 ComponentNode::getOutputKinds() {
  if (code == fourCC("nmap")) return outputkind::kVector;
  if (code == fourCC("stuv")) {
    // This component yields whatever its inner node yields, and nothing until that node is set.
    const ComponentParam* inner = param(fourCC("shch"));
    return inner && inner->node ? inner->node->getOutputKinds() : 0;
  }
  return outputkind::kValue;
}

MCErr ComponentNode::sampleVector(TVector3& v, void*) {
  v = {0, 0, 1};
  return mcerr::kNoErr;
}

Json ComponentNode::describe() const {
  Json j = Json::object();
  j.set("component", Json::string(codeText(code)));
  Json ps = Json::object();
  for (const ComponentParam& p : params) {
    switch (p.kind) {
      case ComponentParam::Kind::Node: ps.set(codeText(p.key), describeNode(p.node.get())); break;
      case ComponentParam::Kind::Texture:
        ps.set(codeText(p.key), p.texture ? p.texture->describe() : Json::null());
        break;
      case ComponentParam::Kind::Number: ps.set(codeText(p.key), Json::number(p.number)); break;
    }
  }
  j.set("params", std::move(ps));
  return j;
}

}  // namespace host
