// The host's component service: shader components by family "shdr" and
// class code, and instances by class ID.
#pragma once

#include <set>
#include <string>
#include <vector>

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

namespace classids {
constexpr MCGUID kCorvane = makeGUID("DC76E368-E213-46E3-9715-04FDE3AACDDE");
constexpr MCGUID kMetal = makeGUID("1103C3BE-C08A-449B-9D82-4C360350A352");
constexpr MCGUID kMetalNormal = makeGUID("4D8E1B22-F4EE-49DF-A20E-D3FAD30A2CA5");
constexpr MCGUID kImportDirectory = makeGUID("3350A328-8882-4EBC-A0A3-223EF0533A02");
constexpr MCGUID kImportStudio = makeGUID("3CA97CDF-4444-4ED8-8436-76C7A54D7202");
constexpr MCGUID kDataComp = makeGUID("48F7E1DD-93F0-4B42-9703-7D34F504FD0F");
constexpr MCGUID kDropArea = makeGUID("A35BF8F5-DFD0-4F0E-A8B9-AF3BB2BF12C0");
constexpr MCGUID kDropPart = makeGUID("E5680DFC-5743-4038-9B72-50A502D72718");
constexpr MCGUID kSquareRoot = makeGUID("6BDE5D07-B85D-43BF-8C8D-E0DE129C4B58");
}  // namespace classids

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
