/*
 * Implements what a scene object offers the module: its data components, its shading domains, and
 * the site in which the host creates a component. The object forwards queries for the domain list
 * to HostShadingDomains, where setDomainShader records what was set and describe turns the records
 * into indexes of the scene's master shaders. HostComponentSite acts as the outer object of a
 * component, so their lifetimes are tied: create joins them and releaseReferences takes the
 * component down.
 */
#include "scene/HostSceneObjects.h"

#include "ExtensionInterfaces.h"
#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"

namespace host {

HostShadingDomains::HostShadingDomains(const std::vector<std::string>& names) : THostObject("shading domains") {
  int32 id = 1;
  // Entries must not be reordered or erased later, because setDomainShader finds a domain by its
  // ID alone.
  for (const std::string& name : names) domains.push_back(Domain{id++, name, Set::Never, nullptr});
}

MCErr HostShadingDomains::domainAt(int32 index, int32& domainId, TMCString& name) {
  ++domainAtCalls;
  if (refused(CallKind::Domain, "domainAt")) return mcerr::kOutOfMemory;
  // Indexes start at 0 but IDs at 1, so index 0 answers ID 1.
  if (index < 0 || static_cast<size_t>(index) >= domains.size()) return mcerr::kNotCarriedOut;
  const Domain& d = domains[static_cast<size_t>(index)];
  domainId = d.id;
  name = TMCString(d.name);
  return mcerr::kNoErr;
}

MCErr HostShadingDomains::setDomainShader(int32 domainId, IHostMasterShader* shader) {
  if (refused(CallKind::Domain, "setDomainShader")) return mcerr::kOutOfMemory;
  // The IDs are 1, 2, ... in order, so a domain's ID is its place.
  if (domainId < 1 || static_cast<size_t>(domainId) > domains.size()) return mcerr::kNotCarriedOut;
  // ID 3 is domains[2].
  Domain& d = domains[static_cast<size_t>(domainId) - 1];
  d.shader = TMCCountedPtr<IHostMasterShader>(shader);
  // A null shader is recorded as Empty, which keeps it apart from a domain that was never set.
  d.set = shader ? Set::Shader : Set::Empty;
  return mcerr::kNoErr;
}

Json HostShadingDomains::describe(const HostScene& scene) const {
  Json list = Json::array();
  for (const Domain& d : domains) {
    Json entry = Json::object();
    entry.set("id", Json::integer(d.id));
    entry.set("name", Json::string(d.name));
    Json shader = Json::null();
    if (d.set == Set::Empty) shader = Json::string("empty");
    // Looks the shader up by identity. One that is no longer in the scene's list, as after
    // destroyContents, is written as null.
    for (size_t i = 0; d.set == Set::Shader && i < scene.masterShaders.size(); ++i)
      if (static_cast<IHostMasterShader*>(scene.masterShaders[i].get()) == d.shader.get())
        shader = Json::integer(static_cast<long long>(i));
    entry.set("shader", std::move(shader));
    list.push(std::move(entry));
  }
  return list;
}

MCErr HostSceneObject::QueryInterface(const MCGUID& iid, void** out) {
  // The domain list is an object of its own, so that a component holding it
  // does not keep the object alive.
  if (sameGUID(iid, IHostShadingDomains::kIID))
    return domains ? domains->QueryInterface(iid, out) : mcerr::kNoInterface;
  return THostObject::QueryInterface(iid, out);
}

MCErr HostSceneObject::dataComponentAt(int32 index, IMCUnknown** out) {
  ++dataComponentAtCalls;
  if (refused(CallKind::Scene, "dataComponentAt")) return mcerr::kOutOfMemory;
  if (index < 0 || static_cast<size_t>(index) >= dataComponents.size()) {
    TMCCountedPtr<IMCUnknown>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  handOut(out, dataComponents[static_cast<size_t>(index)]);
  return mcerr::kNoErr;
}

MCErr HostComponentSite::owner(IMCUnknown** out) {
  ++ownerCalls;
  if (refused(CallKind::Component, "owner")) return mcerr::kOutOfMemory;
  handOut(out, reportedOwner);
  return reportedOwner ? mcerr::kNoErr : mcerr::kNotCarriedOut;
}

// The flag is up only while releaseReferences lets go of the component. Returning early then keeps
// the component's own Release calls from reaching the site's count during teardown.
uint32 HostComponentSite::Release() {
  // The component asks whether to destroy itself: it is told yes (all bits
  // set) while the site takes it down.
  if (fDestroyingInner) return 0xFFFFFFFFu;
  return THostObject::Release();
}

void HostComponentSite::releaseReferences() {
  reportedOwner.reset();
  if (IMCUnknown* inner = fInner) {
    // Cleared before the release, so that a nested or repeated call finds no component and cannot
    // release it twice. The flag must also be up first, because the release below can call back
    // into Release.
    fInner = nullptr;
    fDestroyingInner = true;
    TMCCountedPtr<IMCUnknown>::adopt(inner).reset();
    fDestroyingInner = false;
  }
}

// Gets the class factory, then has it build the component with the site as its outer object. Any
// failure returns early, with siteOut left unwritten.
void HostComponentSite::create(const ModuleEntryPoints& module, const MCGUID& classId, const MCGUID& iid,
                               void** out, HostComponentSite** siteOut) {
  if (!module.getClassObject) return;
  TMCCountedPtr<IMCClassFactory> factory;
  if (intoModule("MCDllGetClassObject", [&] {
        return module.getClassObject(&classId, &IMCClassFactory::kIID, factory.putVoid());
      }) != mcerr::kNoErr ||
      !factory)
    return;
  TMCCountedPtr<HostComponentSite> site = makeHostObject<HostComponentSite>();
  IMCUnknown* outer = static_cast<IHostComponentSite*>(site.get());
  // Success with a null result counts as failure too. The site then goes with its local pointer,
  // and as fInner is still null it has no component to destroy.
  if (intoModule("CreateInstance", [&] { return factory->CreateInstance(outer, iid, out); }) != mcerr::kNoErr || !*out)
    return;
  // The reference handed out counts on the site and stands in for the
  // site's creation reference.
  site->fInner = static_cast<IMCUnknown*>(*out);
  // The caller gets the site as a plain pointer, good only while a reference to the component is
  // held.
  HostComponentSite* raw = site.detach();
  if (siteOut) *siteOut = raw;
}

}  // namespace host
