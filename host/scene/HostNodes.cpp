/*
 * Evaluates the host's shader node tree and prints it as JSON. A surface node reads its nine
 * inputs through the sampling functions, which check what an input yields and put a fallback in
 * place of an empty or failing one. The shading input travels down as the untyped node context,
 * and texture nodes take their coordinates from it. Components must have their parameters set
 * beforehand and look them up by key when sampled. describe() follows the same references and
 * nests the results.
 */
#include "scene/HostNodes.h"

#include <cmath>

#include "files/HostFiles.h"
#include "scene/HostTexture.h"

namespace host {

// ---------------------------------------------------------------- sampling

namespace {
// The weights add up to 1, so a grey keeps its level: (0.5, 0.5, 0.5) gives 0.5, while (1, 0.5, 0)
// gives 0.1 + 0.3 = 0.4.
real32 colorLevel(const TColorRGBA& c) { return 0.1f * c.r + 0.6f * c.g + 0.3f * c.b; }
}  // namespace

real32 sampleNodeValue(IHostShaderNode* node, real32 fallback, void* context) {
  if (!node) return fallback;
  const uint32 kinds = node->getOutputKinds();
  bool aux = false;
  // The value output wins over the colour when a node has both; a failing value sample gives the
  // fallback without trying the colour.
  if (kinds & outputkind::kValue) {
    real32 v = fallback;
    return node->sampleValue(v, aux, context) == mcerr::kNoErr ? v : fallback;
  }
  if (kinds & outputkind::kColor) {
    TColorRGBA c{};
    return node->sampleColor(c, aux, context) == mcerr::kNoErr ? colorLevel(c) : fallback;
  }
  return fallback;
}

TColorRGBA sampleNodeColor(IHostShaderNode* node, const TColorRGBA& fallback, void* context) {
  if (!node) return fallback;
  const uint32 kinds = node->getOutputKinds();
  bool aux = false;
  // Here the colour wins. A node with only a value is widened to an opaque grey: 0.25 gives (0.25,
  // 0.25, 0.25, 1).
  if (kinds & outputkind::kColor) {
    TColorRGBA c = fallback;
    return node->sampleColor(c, aux, context) == mcerr::kNoErr ? c : fallback;
  }
  if (kinds & outputkind::kValue) {
    real32 v = 0.0f;
    if (node->sampleValue(v, aux, context) == mcerr::kNoErr) return {v, v, v, 1.0f};
  }
  return fallback;
}

bool sampleNodeVector(IHostShaderNode* node, TVector3& vector, void* context) {
  if (!node || !(node->getOutputKinds() & outputkind::kVector)) return false;
  // The node writes into a copy, so `vector` changes only on success.
  TVector3 v = vector;
  if (node->sampleVector(v, context) != mcerr::kNoErr) return false;
  vector = v;
  return true;
}

std::string codeText(uint32 code) {
  std::string s(4, ' ');
  // The shifts are 24, 16, 8 and 0, so the highest byte becomes the first character.
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

Json describeNode(IHostShaderNode* node) {
  if (!node) return Json::null();
  // Only the host's nodes derive from DescribedNode; for a node from elsewhere the cast gives null
  // and a fixed text stands for it.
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
  // The path can be had only from the host's own file class. A null file fails the cast as well
  // and is turned down the same way.
  const auto* hostFile = dynamic_cast<const HostFileObject*>(file);
  if (!hostFile) return mcerr::kNotCarriedOut;
  // Notes what was asked for without reading pixels; `pixels` is not touched here.
  path = hostFile->pathText();
  loadedType = typeCode;
  loadOptions = options;
  loaded = true;
  return mcerr::kNoErr;
}

MCErr HostTexture::setTextureParams(const TextureParamRecord* record) {
  if (!record) return mcerr::kNotCarriedOut;
  // Copied, so the caller's record need not outlive the call.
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
  // The duplicate refers to this node instead of copying the tree, so later changes to the
  // original show through it. The flag has no effect.
  handOut(out, makeHostObject<DuplicateNode>(this));
  return mcerr::kNoErr;
}
// The body above is visible only in this source file, so the argument lists in use are
// instantiated here.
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

uint32 ProbeNode::getOutputKinds() {
  return (value ? outputkind::kValue : 0u) | (color ? outputkind::kColor : 0u) | (vector ? outputkind::kVector : 0u);
}
MCErr ProbeNode::sampleValue(real32& v, bool&, void*) {
  if (!value) return mcerr::kNotImplemented;
  // Only samples that yield something are counted.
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
  // The helper just makes an array of three numbers, so it serves for x, y and z too.
  if (vector) j.set("vector", color3({vector->x, vector->y, vector->z}));
  return j;
}

TextureMapNode::TextureMapNode(HostTexture* t, const MappingRecord& m)
    : TNode("texture map node"), texture(t), mapping(m) {}

uint32 TextureMapNode::getOutputKinds() {
  // Without pixels no output is offered, so the sampling functions use their fallback and do not
  // call this node.
  return texture && texture->pixels ? outputkind::kColor | outputkind::kValue : 0u;
}

namespace {
// The texture of `texture` at the shading input handed as the node context.
bool sampleAt(const HostTexture* texture, void* context, bool asColor, TColorRGBA& out) {
  // `context` must be a ShadingInput or null; null reads the texture at (0, 0). `out` is written
  // only when there are pixels.
  if (!texture || !texture->pixels) return false;
  const auto* input = static_cast<const ShadingInput*>(context);
  out = sampleTexture(*texture->pixels, input ? input->u : 0.0f, input ? input->v : 0.0f, asColor,
                      texture->invert());
  return true;
}
}  // namespace

MCErr TextureMapNode::sampleValue(real32& v, bool&, void* context) {
  TColorRGBA c{};
  // Read with asColor false, unlike the colour sample below, and then reduced to one level.
  if (!sampleAt(texture.get(), context, false, c)) return mcerr::kNotImplemented;
  v = colorLevel(c);
  return mcerr::kNoErr;
}

MCErr TextureMapNode::sampleColor(TColorRGBA& c, bool&, void* context) {
  return sampleAt(texture.get(), context, true, c) ? mcerr::kNoErr : mcerr::kNotImplemented;
}

Json TextureMapNode::describe() const { return texture ? texture->describe() : Json::null(); }

uint32 OperatorNode::getOutputKinds() {
  // One input with a colour is enough to offer both colour and value. Vectors are not combined, so
  // two inputs with only vectors offer nothing.
  const uint32 kinds = (first ? first->getOutputKinds() : 0u) | (second ? second->getOutputKinds() : 0u);
  if (kinds & outputkind::kColor) return outputkind::kColor | outputkind::kValue;
  return kinds & outputkind::kValue;
}

MCErr OperatorNode::sampleValue(real32& v, bool&, void* context) {
  const bool difference = op == fourCC("smin");
  // The neutral element stands in for a missing input: 0.5 - 0 and 0.5 * 1 both leave 0.5. Any
  // code other than "smin" multiplies.
  const real32 unit = difference ? 0.0f : 1.0f;
  const real32 a = sampleNodeValue(first.get(), unit, context);
  const real32 b = sampleNodeValue(second.get(), unit, context);
  v = difference ? a - b : a * b;
  return mcerr::kNoErr;
}

MCErr OperatorNode::sampleColor(TColorRGBA& c, bool&, void* context) {
  const bool difference = op == fourCC("smin");
  const real32 unit = difference ? 0.0f : 1.0f;
  const TColorRGBA a = sampleNodeColor(first.get(), {unit, unit, unit, 1.0f}, context);
  const TColorRGBA b = sampleNodeColor(second.get(), {unit, unit, unit, 1.0f}, context);
  // A difference keeps the first input's alpha, while a product multiplies both. Nothing is
  // clamped: 0.2 - 0.5 gives -0.3.
  c = difference ? TColorRGBA{a.r - b.r, a.g - b.g, a.b - b.b, a.a}
                 : TColorRGBA{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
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

namespace {
constexpr real32 kDefaultGrey = 0.5f;

TVector3 unitOr(const TVector3& v, const TVector3& otherwise) {
  const real32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A length of zero, infinity or NaN gives `otherwise`, so no division by it takes place.
  return l > 0.0f && std::isfinite(l) ? TVector3{v.x / l, v.y / l, v.z / l} : otherwise;
}
// The order of the operands sets the sign: x cross y is z, y cross x is -z.
TVector3 crossOf(const TVector3& a, const TVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}  // namespace

SurfaceSample defaultSurface(const TVector3& normal) {
  SurfaceSample s{};
  s.color = {kDefaultGrey, kDefaultGrey, kDefaultGrey, 1.0f};
  s.specularColor = {0, 0, 0};
  s.glossiness = 0.0f;
  s.ambientFactor = 1.0f;
  s.diffuseFactor = 1.0f;
  // A normal without a usable length becomes the z axis.
  s.normal = unitOr(normal, {0, 0, 1});
  return s;
}

// What a point shows with nothing connected: the default surface, no transmission, a white tint
// and index 1.
ShadingResult defaultShading(const TVector3& normal) {
  ShadingResult r{};
  r.surface = defaultSurface(normal);
  r.reflection = ReflectionSample{};
  r.transmissionColor = {1, 1, 1};
  r.transmission = 0.0f;
  r.refractionIndex = 1.0f;
  return r;
}

void SurfaceNode::connect(IHostShaderNode* const (&nodes)[9]) {
  for (size_t i = 0; i < 9; ++i) inputs[i] = TMCCountedPtr<IHostShaderNode>(nodes[i]);
  // The cast is done once here instead of at each sample. The pointer is not counted;
  // inputs[kReflection] keeps its object alive, so the two must change together.
  fReflectionSource = dynamic_cast<ReflectionSource*>(inputs[kReflection].get());
}

MCErr SurfaceNode::doShade(ShadingResult& result, ShadingInput& input, void*) {
  // The shading input itself is the context that the nodes below cast back.
  void* const context = &input;
  SurfaceSample& s = result.surface;
  // The defaults come first because the reads below use these fields as their fallbacks.
  s = defaultSurface(input.normal);

  const TColorRGBA color = sampleNodeColor(inputs[kColorInput].get(), s.color, context);
  // The alpha comes from the opacity input, 1 if it yields nothing; the colour's own alpha is
  // dropped.
  s.color = {color.r, color.g, color.b, sampleNodeValue(inputs[kOpacity].get(), 1.0f, context)};
  const TColorRGBA specular =
      sampleNodeColor(inputs[kReflectivity].get(), {s.specularColor.r, s.specularColor.g, s.specularColor.b, 1.0f}, context);
  s.specularColor = {specular.r, specular.g, specular.b};
  s.glossiness = sampleNodeValue(inputs[kGlossiness].get(), s.glossiness, context);
  const TColorRGBA glow = sampleNodeColor(inputs[kEmission].get(), {0, 0, 0, 1}, context);
  s.glow = {glow.r, glow.g, glow.b};

  // Normal: tangent space on the point's frame.
  TVector3 t{0, 0, 1};
  if (sampleNodeVector(inputs[kNormal].get(), t, context)) {
    const TVector3 n = s.normal;
    TVector3 tangent{}, bitangent{};
    // hostData, when set, must point to a SurfaceFrame. Its tangent and bitangent are used as they
    // are.
    if (const auto* frame = static_cast<const SurfaceFrame*>(input.hostData)) {
      tangent = frame->tangent;
      bitangent = frame->bitangent;
    } else {
      // Without a frame one is built around the normal. The x axis serves unless the normal nearly
      // lies along it, where the cross product would vanish. For n = (0, 0, 1) the tangent is (0,
      // -1, 0) and the bitangent (1, 0, 0).
      const TVector3 axis = std::fabs(n.x) < 0.999f ? TVector3{1, 0, 0} : TVector3{0, 1, 0};
      tangent = unitOr(crossOf(axis, n), {1, 0, 0});
      bitangent = crossOf(n, tangent);
    }
    // Strength scales the tilt but not z: (0.6, 0, 0.8) at strength 0.5 becomes (0.3, 0, 0.8)
    // before it is brought to unit length. If the sum has no length, the unbent normal stays.
    const real32 sx = t.x * normalStrength, sy = t.y * normalStrength;
    const TVector3 bent{tangent.x * sx + bitangent.x * sy + n.x * t.z, tangent.y * sx + bitangent.y * sy + n.y * t.z,
                        tangent.z * sx + bitangent.z * sy + n.z * t.z};
    s.normal = unitOr(bent, n);
  }

  // The host's layers: reflection and what is seen through the surface.
  result.reflection = ReflectionSample{};
  if (IHostShaderNode* reflection = inputs[kReflection].get()) {
    // A source that can compute a full reflection goes before a plain colour. If it declines, the
    // record is cleared again in case it was partly written.
    if (fReflectionSource) {
      if (!fReflectionSource->sampleReflection(result.reflection, input)) result.reflection = ReflectionSample{};
    } else if (reflection->getOutputKinds() & (outputkind::kColor | outputkind::kValue)) {
      const TColorRGBA c = sampleNodeColor(reflection, {0, 0, 0, 1}, context);
      result.reflection.reflectionColor = {c.r, c.g, c.b};
      // A plain node says nothing about the level, so its colour counts in full; a failing sample
      // gives black.
      result.reflection.reflectionLevel = 1.0f;
    }
  }
  // One input supplies both the amount, as a value, and the tint, as a colour. Unconnected, it
  // leaves the point opaque.
  result.transmission = sampleNodeValue(inputs[kRefraction].get(), 0.0f, context);
  result.transmissionColor = {1, 1, 1};
  // Asked directly, since sampleNodeColor would turn a value into a grey tint: a node with only
  // the value 0.3 transmits 0.3 with a white tint.
  if (IHostShaderNode* refraction = inputs[kRefraction].get(); refraction && (refraction->getOutputKinds() & outputkind::kColor)) {
    bool aux = false;
    TColorRGBA c{1, 1, 1, 1};
    if (refraction->sampleColor(c, aux, context) == mcerr::kNoErr) result.transmissionColor = {c.r, c.g, c.b};
  }
  result.refractionIndex = sampleNodeValue(inputs[kRefractionIndex].get(), 1.0f, context);
  return mcerr::kNoErr;
}

Json SurfaceNode::describe() const {
  Json s = Json::object();
  // kInputNames must keep the order of the input indices. An unconnected input is printed as null.
  for (size_t i = 0; i < 9; ++i) s.set(kInputNames[i], describeNode(inputs[i].get()));
  s.set("normalStrength", Json::number(normalStrength));
  Json j = Json::object();
  j.set("surface", std::move(s));
  return j;
}

// ---------------------------------------------------------------- components

namespace {
// The key alone decides what the untyped `value` of setParameter points to, so a new key that does
// not carry a node needs a test here and a branch there.
bool isTextureKey(uint32 key) { return key == fourCC("TMap"); }
bool isNumberKey(uint32 key) { return key == fourCC("IORV"); }
bool isFlagKey(uint32 key) { return key == fourCC("useA"); }
}  // namespace

ComponentParam& ComponentNode::slotFor(uint32 key) {
  // Setting a key again reuses its entry, so `params` holds one entry per key in the order first
  // set. The reference returned is good only until another key is added.
  for (ComponentParam& p : params)
    if (p.key == key) return p;
  params.push_back(ComponentParam{});
  params.back().key = key;
  return params.back();
}

const ComponentParam* ComponentNode::param(uint32 key) const {
  for (const ComponentParam& p : params)
    if (p.key == key) return &p;
  return nullptr;
}

IHostShaderNode* ComponentNode::paramNode(uint32 key) const {
  const ComponentParam* p = param(key);
  // An entry of another kind counts as no node.
  return p && p->kind == ComponentParam::Kind::Node ? p->node.get() : nullptr;
}

MCErr ComponentNode::setParameter(uint32 key, const void* value, int32 flag) {
  // Turned down before the flag or an entry is recorded.
  if (!value) return mcerr::kNotCarriedOut;
  // One flag per accepted call, so setting a key twice gives two flags but one parameter.
  setFlags.push_back(flag);
  ComponentParam& p = slotFor(key);
  p.node.reset();
  p.texture.reset();
  if (isTextureKey(key)) {
    p.kind = ComponentParam::Kind::Texture;
    IHostTexture* texture = *static_cast<IHostTexture* const*>(value);
    // A texture that is not the host's own leaves the reference null, though the entry still
    // exists as a texture.
    p.texture = TMCCountedPtr<HostTexture>(dynamic_cast<HostTexture*>(texture));
  } else if (isNumberKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    p.number = *static_cast<const real32*>(value);
  } else if (isFlagKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    // Only one byte is read here; the number key reads a real32.
    p.number = *static_cast<const uint8*>(value);
  } else {
    p.kind = ComponentParam::Kind::Node;
    p.node = TMCCountedPtr<IHostShaderNode>(*static_cast<IHostShaderNode* const*>(value));
  }
  return mcerr::kNoErr;
}

MCErr ComponentNode::doShade(ShadingResult& result, ShadingInput& input, void* extra) {
  // Only "stuv" shades, by handing the call to its inner shader. With no inner shader set it
  // answers like the other codes.
  if (code == fourCC("stuv"))
    if (IHostShaderNode* inner = paramNode(fourCC("shch"))) return inner->doShade(result, input, extra);
  return mcerr::kNotImplemented;
}

// The sampling functions call only the outputs announced here, so a code given a new output must
// be added both here and in the matching sample method.
uint32 ComponentNode::getOutputKinds() {
  if (code == fourCC("nmap")) return outputkind::kVector;
  if (code == fourCC("stuv")) {
    IHostShaderNode* inner = paramNode(fourCC("shch"));
    return inner ? inner->getOutputKinds() : 0;
  }
  if (code == fourCC("tran")) return outputkind::kValue | outputkind::kColor;
  return outputkind::kValue;
}

MCErr ComponentNode::sampleValue(real32& v, bool& aux, void* context) {
  if (code == fourCC("stuv")) {
    IHostShaderNode* inner = paramNode(fourCC("shch"));
    return inner ? inner->sampleValue(v, aux, context) : mcerr::kNotImplemented;
  }
  if (code == fourCC("tran")) {
    v = sampleNodeValue(paramNode(fourCC("Sh00")), 0.0f, context);
    return mcerr::kNoErr;
  }
  if (code == fourCC("IORS")) {
    const ComponentParam* index = param(fourCC("IORV"));
    // The index was stored as a double and goes back to real32; without one it is 1, which means
    // no bending.
    v = index && index->kind == ComponentParam::Kind::Number ? static_cast<real32>(index->number) : 1.0f;
    return mcerr::kNoErr;
  }
  return mcerr::kNotImplemented;
}

MCErr ComponentNode::sampleColor(TColorRGBA& c, bool& aux, void* context) {
  if (code == fourCC("stuv")) {
    IHostShaderNode* inner = paramNode(fourCC("shch"));
    return inner ? inner->sampleColor(c, aux, context) : mcerr::kNotImplemented;
  }
  if (code == fourCC("tran")) {
    const ComponentParam* useAll = param(fourCC("useA"));
    // Any flag byte other than 0 means white, and "Sh01" is then not sampled at all.
    const bool untinted = useAll && useAll->kind == ComponentParam::Kind::Number && useAll->number != 0;
    c = untinted ? TColorRGBA{1, 1, 1, 1} : sampleNodeColor(paramNode(fourCC("Sh01")), {1, 1, 1, 1}, context);
    return mcerr::kNoErr;
  }
  return mcerr::kNotImplemented;
}

MCErr ComponentNode::sampleVector(TVector3& v, void* context) {
  if (code == fourCC("stuv")) {
    IHostShaderNode* inner = paramNode(fourCC("shch"));
    return inner ? inner->sampleVector(v, context) : mcerr::kNotImplemented;
  }
  // The up vector is set first, so it also remains for an "nmap" without a texture or pixels.
  v = {0, 0, 1};
  if (code != fourCC("nmap")) return mcerr::kNoErr;
  // The texture holds a tangent-space normal, each component from -1 to 1.
  const ComponentParam* map = param(fourCC("TMap"));
  // Channels from 0 to 1 are spread to -1 to 1: (0.5, 0.5, 1) gives (0, 0, 1). The result is not
  // brought to unit length here; the surface node does that after bending.
  TColorRGBA c{};
  if (map && map->kind == ComponentParam::Kind::Texture && sampleAt(map->texture.get(), context, false, c))
    v = {2.0f * c.r - 1.0f, 2.0f * c.g - 1.0f, 2.0f * c.b - 1.0f};
  return mcerr::kNoErr;
}

Json ComponentNode::describe() const {
  Json j = Json::object();
  j.set("component", Json::string(codeText(code)));
  Json ps = Json::object();
  // Printed in the order first set. A texture or node reference that is null still shows its key,
  // with null.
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
