// The shader-node builder: one node per material channel in a fixed set of
// slots, combined into the host's multi-channel surface shader with the
// lighting model on top, and made into a named master shader.
#pragma once

#include "HostInterfaces.h"
#include "TMCCountedPtr.h"
#include "TMCString.h"

class PRBShaderCreator {
 public:
  using NodeSlot = TMCCountedPtr<IHostShaderNode>;

  PRBShaderCreator();
  PRBShaderCreator(const PRBShaderCreator&) = delete;
  PRBShaderCreator& operator=(const PRBShaderCreator&) = delete;
  virtual ~PRBShaderCreator();

  // The reflectivity of a material that does not give one.
  static constexpr real32 kDefaultReflectivity = 0.2f;

  // Releases every slot.
  virtual void reset();

  // What the host refuses on the way (a node, a component, a texture, the
  // master shader or its name) ends the build there (pbr::hostRefused): the
  // master shader is made from the whole tree or not at all.

  // Fills `slot` with a texture node, a normal-map node, a constant node of
  // `fallback` (when the file does not exist and fallback >= 0) or nothing.
  void loadTextureNode(const TMCString& path, bool invert, bool normalMap, real32 fallback, NodeSlot& slot);
  // A constant node of `value`.
  void makeValueNode(real32 value, NodeSlot& slot);
  // The metal shader `code` ("PBRm" reflection, "PBRn" normal) with
  // `firstInput` as "Sh00", the glossiness and the metalness, into `slot`.
  // `slot` may be `firstInput`: its node is let go only once the new
  // component holds it.
  void buildMetalShader(uint32 code, const NodeSlot& firstInput, NodeSlot& slot);
  void assembleSurface(real32 normalStrength);
  void buildLightingShader(IMCUnknown* target, const TMCString& name, bool wrap);
  void wrapInHostShader(IHostShaderNode* inner, NodeSlot& slot);
  // The build order both importers follow once the channel slots are
  // filled: metal, metal normal, surface, lighting shader.
  void buildShaderTree(real32 normalStrength, IMCUnknown* target, const TMCString& name, bool wrap);

 protected:
  // A parameter handed to a host shader component.
  struct ComponentParameter {
    uint32 key;
    const void* value;
  };
  // Makes the component `code` of family "shdr", sets the parameters in
  // order and puts its shader-node interface into `slot`. When the host has
  // no such component or refuses a parameter, the slot keeps what it holds
  // (pbr::hostRefused).
  void makeShaderComponent(uint32 code, const ComponentParameter* params, size_t count, NodeSlot& slot);

  // Slots, in declaration order; each empty or holding one reference.
  NodeSlot surfaceShader;
  NodeSlot colorNode;
  NodeSlot reflectivityNode;
  NodeSlot glossinessNode;
  NodeSlot normalNode;
  NodeSlot occlusionNode;
  NodeSlot metalnessNode;
  NodeSlot metalReflectionNode;
  NodeSlot subsurfaceAmountNode;
  NodeSlot subsurfaceColorNode;
  NodeSlot opacityNode;
  NodeSlot emissionNode;
  NodeSlot refractionNode;
  NodeSlot refractionIndexNode;
  NodeSlot lobe2GlossinessNode;
  NodeSlot lobeRatioNode;
  NodeSlot topCoatWeightNode;
  NodeSlot topCoatGlossinessNode;
  TMCCountedPtr<IHostMasterShader> masterShader;
  NodeSlot lightingShader;
};
