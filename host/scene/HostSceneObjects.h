// Objects of the headless scene: identifiers, data components and shading
// domains, and the host's side of a data component (its site).
#pragma once

#include <string>
#include <vector>

#include "core/HostJson.h"
#include "scene/HostScene.h"
#include "core/ModuleLibrary.h"

namespace host {

// An object's shading domains, with a record of the shader last set on each.
class HostShadingDomains : public THostObject<IHostShadingDomains> {
 public:
  enum class Set { Never, Empty, Shader };
  struct Domain {
    int32 id;
    std::string name;
    Set set = Set::Never;
    TMCCountedPtr<IHostMasterShader> shader;  // the last one set, if any
  };

  // Domains named `names`, with the IDs 1, 2, ... in that order.
  explicit HostShadingDomains(const std::vector<std::string>& names);
  int32 domainCount() override { return static_cast<int32>(domains.size()); }
  MCErr domainAt(int32 index, int32& domainId, TMCString& name) override;
  MCErr setDomainShader(int32 domainId, IHostMasterShader* shader) override;

  // The "domains" output: {"id", "name", "shader"} for each domain, where
  // "shader" is the index of the master shader in `scene`, null when none
  // was set and "empty" when an empty shader was set.
  Json describe(const HostScene& scene) const;

  std::vector<Domain> domains;
  int32 domainAtCalls = 0;

 protected:
  void releaseReferences() override {
    for (Domain& d : domains) d.shader.reset();
  }
};

class HostSceneObject : public THostObject<IHostSceneObject> {
 public:
  // An object with the identifier `id`; without `domains` it answers no
  // shading-domain list.
  HostSceneObject(int32 identifier, TMCCountedPtr<HostShadingDomains> domainList)
      : THostObject("scene object"), id(identifier), domains(std::move(domainList)) {}
  MCErr QueryInterface(const MCGUID& iid, void** out) override;
  int32 objectId() override { return id; }
  int32 dataComponentCount() override { return static_cast<int32>(dataComponents.size()); }
  MCErr dataComponentAt(int32 index, IMCUnknown** out) override;

  int32 id;
  TMCCountedPtr<HostShadingDomains> domains;
  std::vector<TMCCountedPtr<IMCUnknown>> dataComponents;  // attached by the host
  int32 dataComponentAtCalls = 0;

 protected:
  void releaseReferences() override {
    dataComponents.clear();
    domains.reset();
  }
};

// The host's side of a data component: the outer object the component is
// created in, so that the component reaches it by querying itself. The
// component's references all count on the site; when the last one goes the
// site destroys the component.
class HostComponentSite : public THostObject<IHostComponentSite> {
 public:
  HostComponentSite() : THostObject("component site") {}
  MCErr owner(IMCUnknown** out) override;
  uint32 Release() override;

  // Creates the module class `classId` inside a new site and answers its
  // interface `iid` (null when the module made none); `site` receives the
  // site. Releasing every reference to the component ends both.
  template <class I>
  static TMCCountedPtr<I> createComponent(const ModuleEntryPoints& module, const MCGUID& classId,
                                          HostComponentSite** site = nullptr) {
    TMCCountedPtr<I> component;
    create(module, classId, I::kIID, component.putVoid(), site);
    return component;
  }

  // The object `owner` reports, or none. Do not list the component among
  // the data components of this object: the two would hold each other.
  TMCCountedPtr<IMCUnknown> reportedOwner;
  int32 ownerCalls = 0;

 protected:
  void releaseReferences() override;

 private:
  static void create(const ModuleEntryPoints& module, const MCGUID& classId, const MCGUID& iid, void** out,
                     HostComponentSite** site);
  IMCUnknown* fInner = nullptr;  // the component; its references are ours
  bool fDestroyingInner = false;
};

}  // namespace host
