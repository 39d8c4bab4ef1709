// The interfaces through which the host talks to module components.
#pragma once

#include "HostInterfaces.h"
#include "MCCore.h"
#include "RenderRecords.h"

class IMCClassFactory : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("00000001-0000-0000-C000-000000000046");
  virtual MCErr CreateInstance(IMCUnknown* outer, const MCGUID& iid, void** out) = 0;
  virtual MCErr LockServer(bool lock) = 0;
  MC_INTERFACE_END(IMCClassFactory)
};

class IExDataExchanger : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("B295B680-3A02-101C-885F-04021C007002");
  virtual void* dialogDataAddress() = 0;
  virtual MCErr dialogDataChanged(int32 reason, void* extra) = 0;
  virtual MCErr handleDialogEvent(int32 eventCode, IMCUnknown* element) = 0;
  virtual int32 dialogDataSize() = 0;
  virtual int32 dialogDataVersion() = 0;
  MC_INTERFACE_END(IExDataExchanger)
};

class I3DExShader : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("06DD2161-2ED7-101C-885F-04021C007002");
  virtual MCErr getShadingFlags(ShadingFlags& flags) = 0;
  virtual bool capabilityQuery1() = 0;
  virtual uint32 getImplementedOutputs() = 0;
  virtual bool capabilityQuery2() = 0;
  virtual MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) = 0;
  virtual void computeLighting(LightingResult& result, const LightingContext& context) = 0;
  virtual MCErr sampleValue(real32& value, bool& auxiliary, void* nodeContext) = 0;
  virtual MCErr sampleColor(TColorRGBA& color, bool& auxiliary, void* nodeContext) = 0;
  virtual real32 sampleVector(TVector3& vector, ShadingInput input) = 0;
  virtual MCErr sampleReflection(ReflectionSample& reflection, ShadingInput input) = 0;
  // Two fixed-value queries of the host's.
  virtual int32 fixedValueQuery(int32& value) = 0;  // value 0, answer 1
  virtual int32 fixedIndexQuery() = 0;              // answer -1
  MC_INTERFACE_END(I3DExShader)
};

class I3DExSceneCommand : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("1705BF26-0AD8-11CF-A4F7-0000E202D5A5");
  virtual MCErr commandInfo() = 0;
  virtual MCErr setContext(IMCUnknown* context) = 0;
  virtual MCErr prepare() = 0;
  virtual MCErr validate() = 0;
  virtual bool perform() = 0;
  virtual MCErr undo() = 0;
  virtual MCErr redo() = 0;
  virtual bool canUndo() = 0;
  MC_INTERFACE_END(I3DExSceneCommand)
};

class I3DExDataComponent : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("817684A9-8B35-11D0-A54A-00AA00A36375");
  virtual MCErr componentInfo() = 0;
  virtual bool acceptOwner(IMCUnknown* object, int32 reserved1, int32 reserved2) = 0;  // the fifth operation
  virtual MCErr ownerChanged() = 0;
  MC_INTERFACE_END(I3DExDataComponent)
};

class IMFExResponder : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("787A5701-EB6F-11D1-AB25-00600815AD45");
  virtual bool respondToMessage(int32 message, void* data) = 0;
  MC_INTERFACE_END(IMFExResponder)
};

class IMFExPart : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("DE9FD1D1-D892-11D1-A0D5-00AA00D307EB");
  // The host's element for this part; the part keeps no reference to the site
  // itself and fetches the element from it on demand. Null unbinds.
  virtual void setPartSite(IMCUnknown* site) = 0;
  virtual MCErr getDropArea(int32 a, int32 b, int32 c, IMCUnknown** out, bool& handled) = 0;
  virtual bool getValue(TMCString& out, uint32 valueType) = 0;
  virtual bool setValue(const TMCString& value, uint32 valueType) = 0;
  virtual void attach() = 0;
  MC_INTERFACE_END(IMFExPart)
};

class IMFExDropArea : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("AC7CF816-C1E5-11D2-819C-006008965392");
  virtual MCErr getOwner(IMCUnknown** out) = 0;
  virtual bool acceptsFlavor(const TMCArray<DragFlavor>& flavors, uint32& chosen) = 0;
  virtual MCErr receiveDrop(IHostDragPackage* package, uint32 flavor) = 0;
  MC_INTERFACE_END(IMFExDropArea)
};
