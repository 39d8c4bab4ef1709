// The host's component service: shader components by family "shdr" and
// class code, and instances by class ID.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "PBRContract.h"
#include "scene/HostNodes.h"
#include "core/ModuleLibrary.h"

namespace host {

// The host's resource description of a module shader: its class code,
// class ID and parameter keys in block order (one per input: "Sh00" ...).
struct ShaderResource {
  uint32 code;
  MCGUID classId;
  std::vector<uint32> keys;
};
const std::vector<ShaderResource>& shaderResources();
const ShaderResource* shaderResource(uint32 code);

// The module's class IDs (PBRContract.h).
namespace classids = pbrcontract::classids;

// Writes `input` into entry `index` of a module shader's parameter block
// (entries are counted component references), releases what the entry held
// and calls dialogDataChanged, as the host does when an input changes.
MCErr setBlockInput(IExDataExchanger& exchanger, size_t index, IMCUnknown* input);

// Creates an instance of a module class through its class factory, as the
// host does.
MCErr createModuleInstance(const ModuleEntryPoints& module, const MCGUID& classId, const MCGUID& iid, void** out);

// A module shader as a node of the host's tree: parameters set on it are
// written into the shader's parameter block, followed by dialogDataChanged.
// Sampling goes to the shader's own operations.
class ModuleShaderNode : public ComponentNode, public ReflectionSource {
 public:
  ModuleShaderNode(const ShaderResource& resource, TMCCountedPtr<IMCUnknown> component);
  MCErr setParameter(uint32 key, const void* value, int32 flag) override;
  MCErr getShadingFlags(ShadingFlags& flags) override;
  MCErr doShade(ShadingResult& r, ShadingInput& i, void* extra) override;
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  MCErr sampleVector(TVector3& v, void* context) override;
  // For a shader that implements a reflection (the metal shader).
  bool sampleReflection(ReflectionSample& reflection, const ShadingInput& input) override;
  // A component's record, with the shader.
  NodeRecord record() const override;

  I3DExShader* shader() const { return fShader.get(); }
  IExDataExchanger* exchanger() const { return fExchanger.get(); }

 protected:
  void releaseReferences() override;

 private:
  const ShaderResource& fResource;
  TMCCountedPtr<IMCUnknown> fComponent;
  TMCCountedPtr<I3DExShader> fShader;
  TMCCountedPtr<IExDataExchanger> fExchanger;
};

class HostComponentService : public THostObject<IHostComponentService> {
 public:
  explicit HostComponentService(const ModuleEntryPoints* module)
      : THostObject("component service"), fModule(module) {}
  MCErr getComponent(uint32 family, uint32 classCode, IMCUnknown** out) override;
  MCErr createInstance(const MCGUID& classId, IMCUnknown* outer, int32 context, const MCGUID& iid,
                       void** out) override;

  // Class codes for which getComponent finds nothing (failure paths).
  std::set<uint32> refusedCodes;
  // Makes createInstance of the texture class fail.
  bool refuseTextures = false;
  // Every class code asked for, in order.
  std::vector<uint32> requestedCodes;
  // Every texture made.
  std::vector<TMCCountedPtr<HostTexture>> textures;

 protected:
  void releaseReferences() override { textures.clear(); }

 private:
  const ModuleEntryPoints* fModule;
};

}  // namespace host
