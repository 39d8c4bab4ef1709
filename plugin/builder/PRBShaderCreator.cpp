/*
 * Turns a material's channel slots into a linked tree of host shader nodes with a master shader on
 * top. The caller first fills the slots, from texture files or constants, and then starts the tree
 * build, which makes the metal nodes, the surface, the lighting component and the master shader in
 * that order. The slots are the shared state: each step reads what the earlier ones left and
 * stores its own result in a slot. A refusal by the host ends the build at that step, and slots
 * already filled keep their nodes.
 */
#include "builder/PRBShaderCreator.h"
#include "PBRContract.h"

#include "common/HostCalls.h"
#include "common/HostServices.h"

namespace {
constexpr uint32 kShaderFamily = pbrcontract::codes::kShaderFamily;
constexpr uint32 kLightingModel = pbrcontract::codes::kCorvane;
constexpr uint32 kMetal = pbrcontract::codes::kMetal;
constexpr uint32 kMetalNormal = pbrcontract::codes::kMetalNormal;
constexpr uint32 kNormalMap = pbrcontract::codes::kNormalMap;
constexpr uint32 kWrapper = pbrcontract::codes::kUVWrapper;

// The texture-parameter record; byte 11 is the invert flag.
TextureParamRecord textureParams(bool invert) {
  // The number fields are copied in bytewise, so the byte array needs no particular alignment.
  // They land in the machine's own byte order.
  TextureParamRecord r{};
  const uint8 fixed[11] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1};
  std::memcpy(r.bytes, fixed, sizeof fixed);
  r.bytes[11] = invert ? 1 : 0;
  const real32 scale = 1.0f;
  std::memcpy(r.bytes + 12, &scale, sizeof scale);
  const int32 zero = 0;
  std::memcpy(r.bytes + 16, &zero, sizeof zero);
  return r;  // bytes 20-23 stay zero
}

// The mapping record: 1 (16 bits), 1.0 (float) at 4, 0 (16 bits) at 8.
MappingRecord mappingRecord() {
  // Zero initialisation supplies the 0 at offset 8 and the unused bytes, so just two fields are
  // written.
  MappingRecord r{};
  const uint16 one = 1;
  std::memcpy(r.bytes, &one, sizeof one);
  const real32 scale = 1.0f;
  std::memcpy(r.bytes + 4, &scale, sizeof scale);
  return r;
}
}  // namespace

// During construction and destruction a virtual call would not reach a derived class's override;
// the qualified name makes that plain.
PRBShaderCreator::PRBShaderCreator() { PRBShaderCreator::reset(); }

PRBShaderCreator::~PRBShaderCreator() { PRBShaderCreator::reset(); }

// Releases in the reverse of the declaration order, so the lighting and master shaders go before
// the nodes they were built from. A slot added to the class needs a line here too, or its node
// would carry over into the next build.
void PRBShaderCreator::reset() {
  lightingShader.reset();
  masterShader.reset();
  topCoatGlossinessNode.reset();
  topCoatWeightNode.reset();
  lobeRatioNode.reset();
  lobe2GlossinessNode.reset();
  refractionIndexNode.reset();
  refractionNode.reset();
  emissionNode.reset();
  opacityNode.reset();
  subsurfaceColorNode.reset();
  subsurfaceAmountNode.reset();
  metalReflectionNode.reset();
  metalnessNode.reset();
  occlusionNode.reset();
  normalNode.reset();
  glossinessNode.reset();
  reflectivityNode.reset();
  colorNode.reset();
  surfaceShader.reset();
}

void PRBShaderCreator::makeShaderComponent(uint32 code, const ComponentParameter* params, size_t count,
                                           NodeSlot& slot) {
  IHostComponentService* components = pbr::requireService(hostServices().components, "component service");
  TMCCountedPtr<IMCUnknown> component;
  pbr::require(components->getComponent(kShaderFamily, code, component.put()), component, "getComponent");
  // The parameter set is asked for only when there is something to set, so a component without one
  // still works with a count of 0.
  if (count > 0) {
    const TMCCountedPtr<IHostParameterSet> parameters = component.query<IHostParameterSet>();
    if (!parameters) pbr::hostRefused("parameter set");
    for (size_t i = 0; i < count; ++i)
      pbr::require(parameters->setParameter(params[i].key, params[i].value, 1), "setParameter");
  }
  TMCCountedPtr<IHostShaderNode> node;
  pbr::require(component->QueryInterface(IHostShaderNode::kIID, node.putVoid()), node, "shader node");
  // The slot is assigned last because a parameter may point into this very slot. Its former node
  // stays alive until every parameter has been set.
  slot = std::move(node);
}

void PRBShaderCreator::makeValueNode(real32 value, NodeSlot& slot) {
  slot.reset();
  IHostSceneUtilities* scene = pbr::requireService(hostServices().scene, "scene utilities");
  pbr::require(scene->newValueNode(value, slot.put()), slot, "newValueNode");
}

// The sign of `fallback` decides what a missing file means: 1.0 gives a constant node of 1.0, and
// 0.0 is a valid constant too, while -1.0 leaves the slot empty, which later steps take as a
// channel that is not there.
void PRBShaderCreator::loadTextureNode(const TMCString& path, bool invert, bool normalMap, real32 fallback,
                                       NodeSlot& slot) {
  // Emptied before anything can fail, so a refusal further down never leaves the node of an
  // earlier load in place.
  slot.reset();
  const HostServices& services = hostServices();
  IHostFileService* files = pbr::requireService(services.files, "file service");
  TMCCountedPtr<IHostFileObject> file;
  pbr::require(files->newFileObject(file.put()), file, "newFileObject");
  pbr::require(file->setPath(path, 0), "setPath");
  if (!file->exists()) {
    if (fallback >= 0.0f) makeValueNode(fallback, slot);
    return;
  }

  IHostComponentService* components = pbr::requireService(services.components, "component service");
  TMCCountedPtr<IHostTexture> texture;
  pbr::require(components->createInstance(IHostTexture::kClassID, nullptr, 0, IHostTexture::kIID, texture.putVoid()),
               texture, "texture");
  pbr::require(texture->loadFromFile(file.get(), file->typeCode(), 0), "loadFromFile");
  const TextureParamRecord params = textureParams(invert);
  pbr::require(texture->setTextureParams(&params), "setTextureParams");

  // The texture parameters, invert included, are already set for both branches. A normal map goes
  // through its own component and gets no mapping record.
  if (normalMap) {
    const ComponentParameter map[] = {{fourCC("TMap"), texture.address()}};
    makeShaderComponent(kNormalMap, map, 1, slot);
  } else {
    IHostSceneUtilities* scene = pbr::requireService(services.scene, "scene utilities");
    const MappingRecord mapping = mappingRecord();
    pbr::require(scene->newTextureMapNode(texture.get(), &mapping, slot.put()), slot, "newTextureMapNode");
  }
}

// Reads the glossiness and metalness slots as they are now, so both must be filled beforehand.
// Only the first input differs between the two uses: the colour for the reflection, the normal for
// the metal normal.
void PRBShaderCreator::buildMetalShader(uint32 code, const NodeSlot& firstInput, NodeSlot& slot) {
  const ComponentParameter params[] = {
      {pbrcontract::params::kInput0, firstInput.address()},
      {pbrcontract::params::kInput1, glossinessNode.address()},
      {fourCC("Sh02"), metalnessNode.address()},
  };
  makeShaderComponent(code, params, 3, slot);
}

// Arguments go by position, and the output slot sits between emission and opacity, so a swapped
// node would still compile. Channels that were not filled are passed as null.
void PRBShaderCreator::assembleSurface(real32 normalStrength) {
  IHostSceneUtilities* scene = pbr::requireService(hostServices().scene, "scene utilities");
  pbr::require(scene->newMultiChannelShader(colorNode.get(), reflectivityNode.get(), glossinessNode.get(),
                                            normalNode.get(), metalReflectionNode.get(), refractionNode.get(),
                                            refractionIndexNode.get(), emissionNode.get(), surfaceShader.put(),
                                            opacityNode.get(), normalStrength),
               surfaceShader, "newMultiChannelShader");
}

// `slot` is emptied before `inner` is used. A caller that passes the node held by that same slot
// must keep its own reference to it.
void PRBShaderCreator::wrapInHostShader(IHostShaderNode* inner, NodeSlot& slot) {
  slot.reset();
  // Parameters are handed over as the address of a node pointer, as with the slots, so the plain
  // pointer needs a variable whose address can be taken.
  IHostShaderNode* const innerNode = inner;
  const ComponentParameter params[] = {{pbrcontract::params::kWrapped, &innerNode}};
  makeShaderComponent(kWrapper, params, 1, slot);
}

// Needs `surfaceShader` from assembleSurface. No input is tested here: optional ones such as the
// top coat or the second lobe are passed on whether or not their slot was filled.
void PRBShaderCreator::buildLightingShader(IMCUnknown* target, const TMCString& name, bool wrap) {
  const ComponentParameter params[] = {
      {pbrcontract::params::kInput0, surfaceShader.address()},         {pbrcontract::params::kInput1, metalnessNode.address()},
      {fourCC("Sh02"), occlusionNode.address()},         {fourCC("Sh04"), topCoatWeightNode.address()},
      {fourCC("Sh05"), topCoatGlossinessNode.address()}, {fourCC("Sh06"), subsurfaceAmountNode.address()},
      {fourCC("Sh07"), subsurfaceColorNode.address()},   {fourCC("Sh08"), lobe2GlossinessNode.address()},
      {fourCC("Sh09"), lobeRatioNode.address()},
  };
  // Without a lighting-model component nothing is built and the slots keep
  // what they hold.
  makeShaderComponent(kLightingModel, params, sizeof params / sizeof params[0], lightingShader);

  if (wrap) {
    const NodeSlot lightingNode = lightingShader;  // keeps the node alive while the slot is refilled
    wrapInHostShader(lightingNode.get(), lightingShader);
  }

  // From here `lightingShader` is either the bare lighting component or the wrapper around it, and
  // the master shader is made from whichever it is.
  IHostSceneUtilities* scene = pbr::requireService(hostServices().scene, "scene utilities");
  pbr::require(scene->createMasterShader(lightingShader.get(), target, masterShader.put()), masterShader,
               "createMasterShader");
  if (masterShader->setName(name) != mcerr::kNoErr) {
    // The master shader is in the target's scene already: a nameless one is
    // taken out again where the host lets it be, so that the material gets
    // none.
    TMCCountedPtr<IHostMasterShaderList> list;
    if (target && target->QueryInterface(IHostMasterShaderList::kIID, list.putVoid()) == mcerr::kNoErr && list)
      list->removeMasterShader(masterShader.get());
    // Cleared before the refusal is reported, because a caller tells success by whether this
    // pointer is set.
    masterShader.reset();
    pbr::hostRefused("setName");
  }
}

// Expects freshly filled channel slots on each run: the normal slot is overwritten with a node
// built from itself, so a second run without a refill would nest it twice.
void PRBShaderCreator::buildShaderTree(real32 normalStrength, IMCUnknown* target, const TMCString& name, bool wrap) {
  // Both metal nodes must exist before the surface, which reads their slots. With a normal map but
  // no metalness, the surface gets the plain normal-map node, and the metal reflection slot is
  // left as it was, empty after a reset.
  if (metalnessNode) buildMetalShader(kMetal, colorNode, metalReflectionNode);
  // From here on the normal slot holds the metal-normal node.
  if (normalNode && metalnessNode) buildMetalShader(kMetalNormal, normalNode, normalNode);
  assembleSurface(normalStrength);
  buildLightingShader(target, name, wrap);
}
