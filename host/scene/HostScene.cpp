/*
 * Hands out the scene, its objects, new nodes and master shaders as counted references through out
 * parameters. Apart from removal, the requests consult the fault plan before doing their work.
 * Node requests check what they need, make a host object and pass it on through handOutNode.
 * createMasterShader also enters its result in the scene's list, from which removeMasterShader
 * takes single entries and destroyContents takes all.
 */
#include "scene/HostScene.h"

#include "core/FaultPlan.h"

namespace host {

MCErr HostScene::objectAt(int32 index, IHostSceneObject** out) {
  if (refused(CallKind::Scene, "objectAt")) return mcerr::kOutOfMemory;
  // The negative case is tested first, because the cast would make it a large unsigned index.
  if (index < 0 || static_cast<size_t>(index) >= objects.size()) return mcerr::kNotCarriedOut;
  handOut(out, objects[static_cast<size_t>(index)]);
  return mcerr::kNoErr;
}

MCErr HostScene::removeMasterShader(IHostMasterShader* shader) {
  for (auto it = masterShaders.begin(); it != masterShaders.end(); ++it)
    if (static_cast<IHostMasterShader*>(it->get()) == shader) {
      const TMCCountedPtr<HostMasterShader> gone = *it;  // released after the list is consistent
      // Erasing invalidates the iterator, so the loop must be left at once; only the first match
      // is removed.
      masterShaders.erase(it);
      return mcerr::kNoErr;
    }
  return mcerr::kNotCarriedOut;
}

void HostScene::destroyContents() {
  // Both lists are emptied by swapping before anything is released, so code run by a release sees
  // an empty scene rather than a half-cleared list. The locals go in reverse order, objects before
  // master shaders. A second call finds nothing left to release.
  std::vector<TMCCountedPtr<HostMasterShader>> shaders;
  shaders.swap(masterShaders);
  std::vector<TMCCountedPtr<IHostSceneObject>> gone;
  gone.swap(objects);
}

MCErr HostContext::scene(IHostScene** out) {
  if (refused(CallKind::Scene, "scene")) return mcerr::kOutOfMemory;
  // The scene is gone after dropScene. The caller's former reference is then released and nulled,
  // so no stale scene remains in `*out`.
  if (!fScene) {
    TMCCountedPtr<IHostScene>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  handOut(out, TMCCountedPtr<IHostScene>(fScene.get()));
  return mcerr::kNoErr;
}

MCErr HostSceneUtilities::activeContext(IHostContext** out) {
  if (refused(CallKind::Scene, "activeContext")) return mcerr::kOutOfMemory;
  if (!context) {
    TMCCountedPtr<IHostContext>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  handOut(out, TMCCountedPtr<IHostContext>(context.get()));
  return mcerr::kNoErr;
}

MCErr HostSceneUtilities::contentFolders(TMCArray<TMCString>& out) {
  if (refused(CallKind::Scene, "contentFolders")) return mcerr::kOutOfMemory;
  // Appends to what the array already holds; the explicit length spares a search for a terminator.
  for (const std::string& f : folders) out.append(TMCString(f.data(), f.size()));
  return mcerr::kNoErr;
}

namespace {
// Takes a further reference as the interface type for the caller, so the node survives when the
// maker's own pointer ends with the request.
template <class T>
MCErr handOutNode(IHostShaderNode** out, const TMCCountedPtr<T>& node) {
  handOut(out, TMCCountedPtr<IHostShaderNode>(node.get()));
  return mcerr::kNoErr;
}
}  // namespace

MCErr HostSceneUtilities::newValueNode(real32 value, IHostShaderNode** out) {
  if (refused(CallKind::Node, "newValueNode")) return mcerr::kOutOfMemory;
  return handOutNode(out, makeHostObject<ValueNode>(value));
}

MCErr HostSceneUtilities::newColorNode(real32 r, real32 g, real32 b, IHostShaderNode** out) {
  if (refused(CallKind::Node, "newColorNode")) return mcerr::kOutOfMemory;
  return handOutNode(out, makeHostObject<ColorNode>(r, g, b));
}

MCErr HostSceneUtilities::newTextureMapNode(IHostTexture* texture, const MappingRecord* mapping,
                                            IHostShaderNode** out) {
  // Counted before the checks, so refused and declined requests are included.
  ++textureMapNodes;
  if (refused(CallKind::Node, "newTextureMapNode")) return mcerr::kOutOfMemory;
  // The cast gives null both for a null texture and for one that is not a HostTexture; either is
  // declined.
  auto* hostTexture = dynamic_cast<HostTexture*>(texture);
  if (!hostTexture || !mapping) return mcerr::kNotCarriedOut;
  return handOutNode(out, makeHostObject<TextureMapNode>(hostTexture, *mapping));
}

MCErr HostSceneUtilities::newOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second,
                                          IHostShaderNode** out) {
  if (refused(CallKind::Node, "newOperatorNode")) return mcerr::kOutOfMemory;
  // Only these two operators are supported. The operands are not checked here, so null ones reach
  // the node as they are.
  if (op != fourCC("smul") && op != fourCC("smin")) return mcerr::kNotCarriedOut;
  return handOutNode(out, makeHostObject<OperatorNode>(op, first, second));
}

MCErr HostSceneUtilities::newMultiChannelShader(IHostShaderNode* color, IHostShaderNode* reflectivity,
                                                IHostShaderNode* glossiness, IHostShaderNode* normal,
                                                IHostShaderNode* reflection, IHostShaderNode* refraction,
                                                IHostShaderNode* refractionIndex, IHostShaderNode* emission,
                                                IHostShaderNode** out, IHostShaderNode* opacity,
                                                real32 normalStrength) {
  if (refused(CallKind::Node, "newMultiChannelShader")) return mcerr::kOutOfMemory;
  auto surface = makeHostObject<SurfaceNode>();
  // The order is what connect receives and differs from the signature: opacity, which follows
  // `out` there, takes index 8 after emission at 7.
  IHostShaderNode* inputs[9] = {color, reflectivity, glossiness, normal, reflection,
                                refraction, refractionIndex, emission, opacity};
  surface->connect(inputs);
  surface->normalStrength = normalStrength;
  return handOutNode(out, surface);
}

MCErr HostSceneUtilities::createMasterShader(IHostShaderNode* root, IMCUnknown* target, IHostMasterShader** out) {
  if (refused(CallKind::Master, "createMasterShader")) return mcerr::kOutOfMemory;
  TMCCountedPtr<IHostScene> targetScene = queryInterface<IHostScene>(target);
  // The target must be this very scene, compared through the same interface type so that the
  // addresses are comparable; another scene or a null root is declined.
  if (!targetScene || !scene || targetScene.get() != static_cast<IHostScene*>(scene.get()) || !root) {
    TMCCountedPtr<IHostMasterShader>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  auto master = makeHostObject<HostMasterShader>(root);
  // Marks where this build's failed lookups end: if the previous master shader was marked 4 and
  // this one 7, three of them belong to this build. Without a lookup record the mark stays 0.
  if (missingTextures) master->lookupsBefore = missingTextures->lookupCount();
  // The list keeps its own reference, so the master shader remains in the scene after the caller
  // lets go.
  scene->masterShaders.push_back(master);
  handOut(out, TMCCountedPtr<IHostMasterShader>(master.get()));
  return mcerr::kNoErr;
}

}  // namespace host
