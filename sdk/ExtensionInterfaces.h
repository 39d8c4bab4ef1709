// The interfaces through which the host talks to module components. No
// exception crosses them: every operation is noexcept, and each override runs
// its body under one of the boundary guards (MCErrorTranslator.h).
#pragma once

#include "HostInterfaces.h"
#include "MCCore.h"
#include "RenderRecords.h"

class IMCClassFactory : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("00000001-0000-0000-C000-000000000046");
  // `outer` is the aggregating object, or null for a standalone one. TComponentFactory sets it
  // before querying for `iid` and takes it back when the query fails.
  virtual MCErr CreateInstance(IMCUnknown* outer, const MCGUID& iid, void** out) noexcept = 0;
  virtual MCErr LockServer(bool lock) noexcept = 0;
  MC_INTERFACE_END(IMCClassFactory)
};

// Lends the host a component's parameter block as raw memory of a stated size, 24 bytes for the
// three inputs of TPBRMetal. The block's layout is therefore part of the contract, and its address
// must stay valid while the host uses it.
class IExDataExchanger : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("B295B680-3A02-101C-885F-04021C007002");
  virtual void* dialogDataAddress() noexcept = 0;
  // Follows a change of the block's contents. TInputShader caches node pointers taken from the
  // block, so without this call it would go on sampling the earlier nodes.
  virtual MCErr dialogDataChanged(int32 reason, void* extra) noexcept = 0;
  virtual MCErr handleDialogEvent(int32 eventCode, IMCUnknown* element) noexcept = 0;
  virtual int32 dialogDataSize() noexcept = 0;
  virtual int32 dialogDataVersion() noexcept = 0;
  MC_INTERFACE_END(IExDataExchanger)
};

class I3DExShader : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("06DD2161-2ED7-101C-885F-04021C007002");
  virtual MCErr getShadingFlags(ShadingFlags& flags) noexcept = 0;
  virtual bool capabilityQuery1() noexcept = 0;
  // A bit mask: TPBRMetal, which overrides sampleReflection, answers 0x40, and TPBRMetalNormal,
  // which overrides sampleVector, answers 0x08. These are not the outputkind bits, where a vector
  // is 0x100.
  virtual uint32 getImplementedOutputs() noexcept = 0;
  virtual bool capabilityQuery2() noexcept = 0;
  virtual MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) noexcept = 0;
  virtual void computeLighting(LightingResult& result, const LightingContext& context) noexcept = 0;
  virtual MCErr sampleValue(real32& value, bool& auxiliary, void* nodeContext) noexcept = 0;
  virtual MCErr sampleColor(TColorRGBA& color, bool& auxiliary, void* nodeContext) noexcept = 0;
  // Answers a number, not an error code: TPBRMetalNormal gives 1 for a computed vector and 0 when
  // it fell back to its default. The input comes by value, so a shader can hand its copy's address
  // to input nodes as their context.
  virtual real32 sampleVector(TVector3& vector, ShadingInput input) noexcept = 0;
  virtual MCErr sampleReflection(ReflectionSample& reflection, ShadingInput input) noexcept = 0;
  // Two fixed-value queries of the host's.
  virtual int32 fixedValueQuery(int32& value) noexcept = 0;  // value 0, answer 1
  virtual int32 fixedIndexQuery() noexcept = 0;              // answer -1
  MC_INTERFACE_END(I3DExShader)
};

class I3DExSceneCommand : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("1705BF26-0AD8-11CF-A4F7-0000E202D5A5");
  virtual MCErr commandInfo() noexcept = 0;
  virtual MCErr setContext(IMCUnknown* context) noexcept = 0;
  virtual MCErr prepare() noexcept = 0;
  virtual MCErr validate() noexcept = 0;
  virtual bool perform() noexcept = 0;
  virtual MCErr undo() noexcept = 0;
  virtual MCErr redo() noexcept = 0;
  virtual bool canUndo() noexcept = 0;
  MC_INTERFACE_END(I3DExSceneCommand)
};

// Operations are reached by their position in the virtual table, so their order must not change:
// acceptOwner is the fifth because IMCUnknown's three and componentInfo precede it.
class I3DExDataComponent : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("817684A9-8B35-11D0-A54A-00AA00A36375");
  virtual MCErr componentInfo() noexcept = 0;
  virtual bool acceptOwner(IMCUnknown* object, int32 reserved1, int32 reserved2) noexcept = 0;  // the fifth operation
  virtual MCErr ownerChanged() noexcept = 0;
  MC_INTERFACE_END(I3DExDataComponent)
};

class IMFExResponder : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("787A5701-EB6F-11D1-AB25-00600815AD45");
  virtual bool respondToMessage(int32 message, void* data) noexcept = 0;
  MC_INTERFACE_END(IMFExResponder)
};

class IMFExPart : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("DE9FD1D1-D892-11D1-A0D5-00AA00D307EB");
  // The host's element for this part; the part keeps no reference to the site
  // itself and fetches the element from it on demand. Null unbinds.
  virtual void setPartSite(IMCUnknown* site) noexcept = 0;
  virtual MCErr getDropArea(int32 a, int32 b, int32 c, IMCUnknown** out, bool& handled) noexcept = 0;
  virtual bool getValue(TMCString& out, uint32 valueType) noexcept = 0;
  virtual bool setValue(const TMCString& value, uint32 valueType) noexcept = 0;
  virtual void attach() noexcept = 0;
  MC_INTERFACE_END(IMFExPart)
};

class IMFExDropArea : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("AC7CF816-C1E5-11D2-819C-006008965392");
  virtual MCErr getOwner(IMCUnknown** out) noexcept = 0;
  // The answer says whether an offered flavour suits, and `chosen` names it in the code form that
  // receiveDrop takes as `flavor`.
  virtual bool acceptsFlavor(const TMCArray<DragFlavor>& flavors, uint32& chosen) noexcept = 0;
  virtual MCErr receiveDrop(IHostDragPackage* package, uint32 flavor) noexcept = 0;
  MC_INTERFACE_END(IMFExDropArea)
};
