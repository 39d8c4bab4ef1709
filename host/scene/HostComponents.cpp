/*
 * Answers requests for shader components and class instances. A class code found in the resource
 * table is instantiated through the module's class factory and wrapped in a node that passes
 * sampling on to the shader; other codes go to makeHostComponent. The wrapper finds a parameter's
 * place in the shader's block by the position of its key in the table, so table order and block
 * order must agree. Class creation and access to the parameter block run inside intoModule, while
 * the shader's own operations are called directly.
 */
#include "scene/HostComponents.h"
#include "PBRContract.h"

#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"

namespace host {

namespace {
// The position of a key is its block entry: keySeries(3) yields input(0), input(1) and input(2)
// for entries 0, 1 and 2.
std::vector<uint32> keySeries(int count) {
  std::vector<uint32> keys;
  for (int i = 0; i < count; ++i) keys.push_back(pbrcontract::params::input(i));
  return keys;
}
}  // namespace

const std::vector<ShaderResource>& shaderResources() {
  // Built on the first call and never changed afterwards, so the pointers shaderResource returns
  // and the reference each ModuleShaderNode keeps stay valid.
  static const std::vector<ShaderResource> resources = {
      {pbrcontract::codes::kCorvane, classids::kCorvane, keySeries(10)},
      {pbrcontract::codes::kMetal, classids::kMetal, keySeries(3)},
      {pbrcontract::codes::kMetalNormal, classids::kMetalNormal, keySeries(3)},
      // Made by its class ID, never by its code; listed for its inputs.
      {pbrcontract::codes::kSquareRoot, classids::kSquareRoot, keySeries(1)},
  };
  return resources;
}

const ShaderResource* shaderResource(uint32 code) {
  for (const ShaderResource& r : shaderResources())
    if (r.code == code) return &r;
  // Null tells getComponent that the code is not a module shader, and it then tries the host's own
  // components.
  return nullptr;
}

MCErr setBlockInput(IExDataExchanger& exchanger, size_t index, IMCUnknown* input) {
  auto** block =
      static_cast<IMCUnknown**>(intoModule("dialogDataAddress", [&] { return exchanger.dialogDataAddress(); }));
  const int32 size = intoModule("dialogDataSize", [&] { return exchanger.dialogDataSize(); });
  // The whole entry must lie inside the block: with 8-byte pointers, index 2 needs a size of at
  // least 24. A negative size is ruled out before the cast, which would turn it into a huge
  // unsigned number.
  if (!block || size < 0 || static_cast<size_t>(size) < (index + 1) * sizeof(IMCUnknown*))
    return mcerr::kNotCarriedOut;
  // The new input is counted before the old one is released, so setting the same component again
  // cannot drop its last reference in between.
  TMCCountedPtr<IMCUnknown> incoming(input);
  TMCCountedPtr<IMCUnknown> previous = TMCCountedPtr<IMCUnknown>::adopt(block[index]);
  // The block takes over the count held by `incoming`. The old entry is released only after this,
  // so code run by that release no longer finds the old pointer in the block.
  block[index] = incoming.detach();
  previous.reset();
  return intoModule("dialogDataChanged", [&] { return exchanger.dialogDataChanged(0, nullptr); });
}

MCErr createModuleInstance(const ModuleEntryPoints& module, const MCGUID& classId, const MCGUID& iid, void** out) {
  if (!module.getClassObject) return mcerr::kClassNotAvailable;
  TMCCountedPtr<IMCClassFactory> factory;
  const MCErr status = intoModule("MCDllGetClassObject", [&] {
    return module.getClassObject(&classId, &IMCClassFactory::kIID, factory.putVoid());
  });
  // A success status without a factory still counts as a failure and becomes kClassNotAvailable; a
  // real error status is passed on unchanged.
  if (status != mcerr::kNoErr || !factory) return status != mcerr::kNoErr ? status : mcerr::kClassNotAvailable;
  return intoModule("CreateInstance", [&] { return factory->CreateInstance(nullptr, iid, out); });
}

// ---------------------------------------------------------------- module shader node

ModuleShaderNode::ModuleShaderNode(const ShaderResource& resource, TMCCountedPtr<IMCUnknown> component)
    : ComponentNode(resource.code, "module shader node"), fResource(resource), fComponent(std::move(component)) {
  // Both interfaces are queried once and kept. Either stays empty if the component does not offer
  // it: without an exchanger setParameter is declined, and without a shader no output kinds are
  // reported.
  fShader = fComponent.query<I3DExShader>();
  fExchanger = fComponent.query<IExDataExchanger>();
}

void ModuleShaderNode::releaseReferences() {
  fShader.reset();
  fExchanger.reset();
  fComponent.reset();
  ComponentNode::releaseReferences();
}

NodeRecord ModuleShaderNode::record() const {
  NodeRecord r = ComponentNode::record();
  r.shader = fShader.get();
  return r;
}

// `value` points to a node pointer, not to the node itself. An unknown key is declined before
// anything is recorded, and the block is written only after recording succeeded, so a failed
// recording leaves the shader's inputs as they were.
MCErr ModuleShaderNode::setParameter(uint32 key, const void* value, int32 flag) {
  if (refused(CallKind::Component, "setParameter")) return mcerr::kOutOfMemory;
  if (!value || !fExchanger) return mcerr::kNotCarriedOut;
  size_t index = 0;
  while (index < fResource.keys.size() && fResource.keys[index] != key) ++index;
  if (index == fResource.keys.size()) return mcerr::kNotCarriedOut;
  const MCErr recorded = recordParameter(key, value, flag);
  if (recorded != mcerr::kNoErr) return recorded;
  return setBlockInput(*fExchanger, index, *static_cast<IHostShaderNode* const*>(value));
}

uint32 ModuleShaderNode::getOutputKinds() {
  // Translates the shader's output bits into the host's kinds: 0x0012, for example, gives value
  // and colour. With no kinds, sampleNodeValue and sampleNodeColor use their fallback.
  const uint32 implemented = fShader ? fShader->getImplementedOutputs() : 0;
  uint32 kinds = 0;
  if (implemented & 0x0002u) kinds |= outputkind::kValue;
  if (implemented & 0x0008u) kinds |= outputkind::kVector;
  if (implemented & 0x0010u) kinds |= outputkind::kColor;
  return kinds;
}

MCErr ModuleShaderNode::getShadingFlags(ShadingFlags& flags) {
  if (refused(CallKind::Node, "getShadingFlags")) return mcerr::kOutOfMemory;
  return fShader->getShadingFlags(flags);
}

MCErr ModuleShaderNode::doShade(ShadingResult& r, ShadingInput& i, void* extra) {
  if (refused(CallKind::Node, "doShade")) return mcerr::kOutOfMemory;
  return fShader->doShade(r, i, extra);
}

MCErr ModuleShaderNode::sampleValue(real32& v, bool& aux, void* context) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  return fShader->sampleValue(v, aux, context);
}

MCErr ModuleShaderNode::sampleColor(TColorRGBA& c, bool& aux, void* context) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  return fShader->sampleColor(c, aux, context);
}

MCErr ModuleShaderNode::sampleVector(TVector3& v, void* context) {
  if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
  // The context is read as a ShadingInput and copied; without one the shader gets a
  // value-initialised input. The shader's answer carries no status here, so the call reports
  // success.
  ShadingInput input{};
  if (context) input = *static_cast<const ShadingInput*>(context);
  fShader->sampleVector(v, input);
  return mcerr::kNoErr;
}

bool ModuleShaderNode::sampleReflection(ReflectionSample& reflection, const ShadingInput& input) {
  constexpr uint32 kReflectionOutput = 0x0040u;
  // Answers false with `reflection` untouched when the shader does not declare this output.
  if (!fShader || !(fShader->getImplementedOutputs() & kReflectionOutput)) return false;
  fShader->sampleReflection(reflection, input);
  return true;
}

// ---------------------------------------------------------------- service

MCErr HostComponentService::getComponent(uint32 family, uint32 classCode, IMCUnknown** out) {
  if (refused(CallKind::Component, "getComponent")) return mcerr::kOutOfMemory;
  // `*out` is read, so it must come in as null or as a counted reference. It is released and
  // cleared here, so the failures below leave the caller with null.
  if (*out) {
    TMCCountedPtr<IMCUnknown>::adopt(*out).reset();
    *out = nullptr;
  }
  // Noted before the checks, so refused and unknown codes are listed too; a call stopped by the
  // fault plan is not.
  requestedCodes.push_back(classCode);
  if (family != pbrcontract::codes::kShaderFamily || refusedCodes.count(classCode)) return mcerr::kClassNotAvailable;
  if (const ShaderResource* resource = shaderResource(classCode)) {
    TMCCountedPtr<IMCUnknown> component;
    const MCErr status = fModule ? createModuleInstance(*fModule, resource->classId, IMCUnknown::kIID,
                                                        component.putVoid())
                                 : mcerr::kClassNotAvailable;
    // Whatever error the module gave, the caller sees kClassNotAvailable.
    if (status != mcerr::kNoErr || !component) return mcerr::kClassNotAvailable;
    auto node = makeHostObject<ModuleShaderNode>(*resource, std::move(component));
    handOut(out, TMCCountedPtr<IMCUnknown>(static_cast<IHostShaderNode*>(node.get())));
    return mcerr::kNoErr;
  }
  TMCCountedPtr<ComponentNode> node = makeHostComponent(classCode);
  if (!node) return mcerr::kClassNotAvailable;
  handOut(out, TMCCountedPtr<IMCUnknown>(static_cast<IHostShaderNode*>(node.get())));
  return mcerr::kNoErr;
}

MCErr HostComponentService::createInstance(const MCGUID& classId, IMCUnknown*, int32, const MCGUID& iid,
                                           void** out) {
  if (refused(CallKind::Component, "createInstance")) return mcerr::kOutOfMemory;
  if (sameGUID(classId, IHostTexture::kClassID)) {
    if (refuseTextures) return mcerr::kClassNotAvailable;
    auto texture = makeHostObject<HostTexture>();
    const MCErr status = texture->QueryInterface(iid, out);
    // The list holds its own reference, so the texture outlives the caller's. A texture that lacks
    // the requested interface is not listed and goes away on return.
    if (status == mcerr::kNoErr) textures.push_back(texture);
    return status;
  }
  if (!fModule) return mcerr::kClassNotAvailable;
  return createModuleInstance(*fModule, classId, iid, out);
}

}  // namespace host
