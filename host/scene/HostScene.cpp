#include "scene/HostScene.h"

namespace host {

MCErr HostScene::objectAt(int32 index, IHostSceneObject** out) {
  if (index < 0 || static_cast<size_t>(index) >= objects.size()) return mcerr::kNotCarriedOut;
  handOut(out, objects[static_cast<size_t>(index)]);
  return mcerr::kNoErr;
}

void HostScene::destroyContents() {
  std::vector<TMCCountedPtr<HostMasterShader>> shaders;
  shaders.swap(masterShaders);
  std::vector<TMCCountedPtr<IHostSceneObject>> gone;
  gone.swap(objects);
}

MCErr HostContext::scene(IHostScene** out) {
  if (!fScene) {
    TMCCountedPtr<IHostScene>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  handOut(out, TMCCountedPtr<IHostScene>(fScene.get()));
  return mcerr::kNoErr;
}

MCErr HostSceneUtilities::activeContext(IHostContext** out) {
  if (!context) {
    TMCCountedPtr<IHostContext>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  handOut(out, TMCCountedPtr<IHostContext>(context.get()));
  return mcerr::kNoErr;
}

MCErr HostSceneUtilities::contentFolders(TMCArray<TMCString>& out) {
  for (const std::string& f : folders) out.append(TMCString(f.data(), f.size()));
  return mcerr::kNoErr;
}

namespace {
template <class T>
MCErr handOutNode(IHostShaderNode** out, const TMCCountedPtr<T>& node) {
  handOut(out, TMCCountedPtr<IHostShaderNode>(node.get()));
  return mcerr::kNoErr;
}
}  // namespace

MCErr HostSceneUtilities::newValueNode(real32 value, IHostShaderNode** out) {
  return handOutNode(out, makeHostObject<ValueNode>(value));
}

MCErr HostSceneUtilities::newColorNode(real32 r, real32 g, real32 b, IHostShaderNode** out) {
  return handOutNode(out, makeHostObject<ColorNode>(r, g, b));
}

MCErr HostSceneUtilities::newTextureMapNode(IHostTexture* texture, const MappingRecord* mapping,
                                            IHostShaderNode** out) {
  ++textureMapNodes;
  auto* hostTexture = dynamic_cast<HostTexture*>(texture);
  if (!hostTexture || !mapping) return mcerr::kNotCarriedOut;
  return handOutNode(out, makeHostObject<TextureMapNode>(hostTexture, *mapping));
}

MCErr HostSceneUtilities::newOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second,
                                          IHostShaderNode** out) {
  if (op != fourCC("smul") && op != fourCC("smin")) return mcerr::kNotCarriedOut;
  return handOutNode(out, makeHostObject<OperatorNode>(op, first, second));
}

MCErr HostSceneUtilities::newMultiChannelShader(IHostShaderNode* color, IHostShaderNode* reflectivity,
                                                IHostShaderNode* glossiness, IHostShaderNode* normal,
                                                IHostShaderNode* reflection, IHostShaderNode* refraction,
                                                IHostShaderNode* refractionIndex, IHostShaderNode* emission,
                                                IHostShaderNode** out, IHostShaderNode* opacity,
                                                real32 normalStrength) {
  auto surface = makeHostObject<SurfaceNode>();
  IHostShaderNode* inputs[9] = {color, reflectivity, glossiness, normal, reflection,
                                refraction, refractionIndex, emission, opacity};
  surface->connect(inputs);
  surface->normalStrength = normalStrength;
  return handOutNode(out, surface);
}

MCErr HostSceneUtilities::createMasterShader(IHostShaderNode* root, IMCUnknown* target, IHostMasterShader** out) {
  TMCCountedPtr<IHostScene> targetScene = queryInterface<IHostScene>(target);
  if (!targetScene || !scene || targetScene.get() != static_cast<IHostScene*>(scene.get()) || !root) {
    TMCCountedPtr<IHostMasterShader>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  auto master = makeHostObject<HostMasterShader>(root);
  if (missingTextures) master->lookupsBefore = missingTextures->lookupCount();
  scene->masterShaders.push_back(master);
  handOut(out, TMCCountedPtr<IHostMasterShader>(master.get()));
  return mcerr::kNoErr;
}

}  // namespace host
