// The headless scene: master shaders, objects, the context object, and the
// scene utilities that make nodes and master shaders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FaultPlan.h"
#include "scene/HostNodes.h"
#include "files/MissingTextures.h"

namespace host {

class HostMasterShader : public THostObject<IHostMasterShader> {
 public:
  explicit HostMasterShader(IHostShaderNode* rootNode) : THostObject("master shader"), root(rootNode) {}
  MCErr setName(const TMCString& n) override {
    if (refused(CallKind::Master, "setName")) return mcerr::kOutOfMemory;
    name = std::string(n.data(), n.length());
    return mcerr::kNoErr;
  }
  std::optional<std::string> name;
  TMCCountedPtr<IHostShaderNode> root;
  // How many texture lookups had found nothing when it was made: the
  // lookups since the master shader made before it were its build's.
  size_t lookupsBefore = 0;

 protected:
  void releaseReferences() override { root.reset(); }
};

class HostScene : public THostObject<IHostScene, IHostMasterShaderList> {
 public:
  HostScene() : THostObject("scene") {}
  int32 objectCount() override { return static_cast<int32>(objects.size()); }
  MCErr objectAt(int32 index, IHostSceneObject** out) override;
  // Never refused: taking back what the host made needs nothing from it.
  MCErr removeMasterShader(IHostMasterShader* shader) override;

  // Drops the master shaders and objects (the scene's destruction).
  void destroyContents();

  std::vector<TMCCountedPtr<HostMasterShader>> masterShaders;  // in the order made
  std::vector<TMCCountedPtr<IHostSceneObject>> objects;

 protected:
  void releaseReferences() override { destroyContents(); }
};

class HostContext : public THostObject<IHostContext> {
 public:
  explicit HostContext(HostScene* scene) : THostObject("context object"), fScene(scene) {}
  MCErr scene(IHostScene** out) override;
  void dropScene() { fScene.reset(); }

 protected:
  void releaseReferences() override { fScene.reset(); }

 private:
  TMCCountedPtr<HostScene> fScene;
};

class HostSceneUtilities : public THostObject<IHostSceneUtilities> {
 public:
  HostSceneUtilities() : THostObject("scene utilities") {}
  MCErr activeContext(IHostContext** out) override;
  MCErr contentFolders(TMCArray<TMCString>& folders) override;
  MCErr newValueNode(real32 value, IHostShaderNode** out) override;
  MCErr newColorNode(real32 red, real32 green, real32 blue, IHostShaderNode** out) override;
  MCErr newTextureMapNode(IHostTexture* texture, const MappingRecord* mapping, IHostShaderNode** out) override;
  MCErr newOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second, IHostShaderNode** out) override;
  MCErr newMultiChannelShader(IHostShaderNode* color, IHostShaderNode* reflectivity, IHostShaderNode* glossiness,
                              IHostShaderNode* normal, IHostShaderNode* reflection, IHostShaderNode* refraction,
                              IHostShaderNode* refractionIndex, IHostShaderNode* emission, IHostShaderNode** out,
                              IHostShaderNode* opacity, real32 normalStrength) override;
  MCErr createMasterShader(IHostShaderNode* root, IMCUnknown* target, IHostMasterShader** out) override;

  TMCCountedPtr<HostContext> context;  // the current context object, or none
  TMCCountedPtr<HostScene> scene;      // where master shaders are made
  std::vector<std::string> folders;    // content folders, each ending in a separator
  std::shared_ptr<const MissingTextures> missingTextures;  // the file service's, to mark master shaders
  // Counts of what was asked, for tests.
  int textureMapNodes = 0;

 protected:
  void releaseReferences() override {
    context.reset();
    scene.reset();
  }
};

}  // namespace host
