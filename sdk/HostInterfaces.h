// The host's services and the host objects reached through them.
#pragma once

#include "MCAllocator.h"
#include "MCCore.h"
#include "RenderRecords.h"
#include "TMCArray.h"
#include "TMCString.h"

// Closes an interface with a protected, non-virtual destructor. Deleting through an interface
// pointer then does not compile, which leaves Release as the way to give an object up, and no
// destructor entry is added to the virtual table, where it would break the layout shared with the
// host. It switches the access to protected, so it has to come last in the class.
#define MC_INTERFACE_END(Name) \
 protected:                    \
  ~Name() = default;

class IHostShaderNode;
class IHostMasterShader;
class IHostTexture;
class IHostScene;

// ---------------------------------------------------------------- files

class IHostFileObject : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("406FF751-5179-11D2-97C1-00A024418B95");
  virtual MCErr setPath(const TMCString& path, int32 flag) = 0;
  virtual bool exists() = 0;
  virtual uint32 typeCode() = 0;
  virtual void fileName(TMCString& out) = 0;   // with the extension
  virtual void baseName(TMCString& out) = 0;   // without the extension
  virtual void fullPath(TMCString& out) = 0;   // a folder ends in a separator
  virtual void extension(TMCString& out) = 0;  // without the dot
  virtual MCErr setFolderPath(const TMCString& folder, int32 flag) = 0;
  virtual MCErr rewriteFolderPath(TMCString& folder) = 0;
  MC_INTERFACE_END(IHostFileObject)
};

// Hands out no objects of its own: first and next fill the file object the caller passes in, and
// hasCurrent tells whether the iteration still stands on an entry. Whatever is needed from one
// entry has to be read before the receiver is reused for the next.
class IHostDirectoryIterator : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("406FF752-5179-11D2-97C1-00A024418B95");
  virtual MCErr first(IHostFileObject* receiver) = 0;
  virtual MCErr next(IHostFileObject* receiver) = 0;
  virtual bool hasCurrent() = 0;
  MC_INTERFACE_END(IHostDirectoryIterator)
};

// A reading stream; owned by whoever opened it and destroyed, not released.
class IHostStream {
 public:
  virtual MCErr read(void* buffer, size_t size) = 0;
  virtual bool atEnd() = 0;
  // read reports only an error code, so the number of bytes delivered has to be fetched here
  // before the next read. With 904 bytes left, a request for 4096 cannot fill its buffer.
  virtual size_t lastReadCount() = 0;
  // The stream is no IMCUnknown and has no reference count, so TMCCountedPtr cannot manage it. Its
  // owner calls this once, on early exits too.
  virtual void destroy() = 0;

 protected:
  ~IHostStream() = default;
};

class IHostFileService : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("406FF750-5179-11D2-97C1-00A024418B95");
  virtual MCErr newFileObject(IHostFileObject** out) = 0;
  virtual MCErr newDirectoryIterator(const TMCString& path, int32 options, bool filesOnly,
                                     IHostDirectoryIterator** out) = 0;
  // Returns the stream itself with no error code beside it, so the pointer has to be tested for
  // null before the first read.
  virtual IHostStream* openStream(const TMCString& path, int32 mode, int32 flag) = 0;
  MC_INTERFACE_END(IHostFileService)
};

struct FileFormatDescription {
  uint32 typeCode;
  uint32 kindCode;
};

class IHostFileDialogs : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("F7010D64-AB27-11D2-8B64-0060970BC521");
  // 0 when the user chose a folder, which `folder` then names.
  virtual MCErr locateFolder(const TMCString& prompt, IHostFileObject* folder) = 0;
  // 0 when the user chose a file, which `file` then names.
  virtual MCErr chooseFileToOpen(const TMCString& prompt, IHostFileObject* file, const TMCArray<uint32>& types,
                                 uint32 creator, int32& outValue) = 0;
  virtual bool formatForType(uint32 typeCode, FileFormatDescription& out) = 0;
  MC_INTERFACE_END(IHostFileDialogs)
};

// ---------------------------------------------------------------- components

class IHostComponentService : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("F3CA8A60-3F55-11D1-A09F-00AA00D37E0B");
  virtual MCErr getComponent(uint32 family, uint32 classCode, IMCUnknown** out) = 0;
  virtual MCErr createInstance(const MCGUID& classId, IMCUnknown* outer, int32 context, const MCGUID& iid,
                               void** out) = 0;
  MC_INTERFACE_END(IHostComponentService)
};

// Because `value` is untyped, the compiler cannot catch a node pointer passed where the address of
// that pointer is due. This also holds for an input that means a number: "Sh01", the glossiness of
// TPBRMetal, is kept as a component reference and so takes a node, not a real32.
class IHostParameterSet : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("495D3AAD-1B92-11D2-8F38-00609798E77D");
  // `value` points at the parameter's value: for a node-valued parameter at
  // an IHostShaderNode* (null for no node), for "TMap" at an IHostTexture*,
  // for a number at a real32, for a flag at a uint8.
  virtual MCErr setParameter(uint32 key, const void* value, int32 flag) = 0;
  MC_INTERFACE_END(IHostParameterSet)
};

// Output kinds of a shader node.
namespace outputkind {
// Single bits, to be tested with & and not with ==, since a node may yield several kinds: value
// and colour together are 0x04 | 0x10 = 0x14.
constexpr uint32 kValue = 1u << 2;
constexpr uint32 kColor = 1u << 4;
constexpr uint32 kVector = 1u << 8;
}  // namespace outputkind

// The host's side of a shader, close to I3DExShader but not the same: its operations are not
// noexcept, so calls belong under a boundary guard, and its sampleVector answers an error code
// where the shader's answers 1 or 0. The outputs should be checked with getOutputKinds before
// sampling.
class IHostShaderNode : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("88A44710-1D12-11D2-8F38-00609798E77D");
  virtual MCErr getShadingFlags(ShadingFlags& flags) = 0;
  virtual MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) = 0;
  virtual uint32 getOutputKinds() = 0;
  virtual MCErr sampleValue(real32& value, bool& auxiliary, void* nodeContext) = 0;
  virtual MCErr sampleColor(TColorRGBA& color, bool& auxiliary, void* nodeContext) = 0;
  // TPBRMetalNormal fills `vector` with its default before the call and does not look at the
  // result, so a node that writes nothing leaves (0, 0, 1).
  virtual MCErr sampleVector(TVector3& vector, void* nodeContext) = 0;
  virtual MCErr duplicate(IHostShaderNode** out, int32 flag) = 0;
  MC_INTERFACE_END(IHostShaderNode)
};

// The 24-byte texture-parameter record and the 12-byte mapping record.
struct TextureParamRecord {
  // A byte array fixes the size without padding but is aligned to one byte only, so wider fields
  // have to be copied in and out with memcpy, not reached through a cast pointer.
  uint8 bytes[24];
};
static_assert(sizeof(TextureParamRecord) == 24);
struct MappingRecord {
  uint8 bytes[12];
};
static_assert(sizeof(MappingRecord) == 12);

class IHostTexture : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("6E2E8A00-914D-11D2-8B4B-0060970BC521");
  // Names the class to create, while kIID names the interface to ask for. Both are MCGUIDs, so
  // swapping them in createInstance still compiles.
  static constexpr MCGUID kClassID = makeGUID("6E2E8A01-914D-11D2-8B4B-0060970BC521");
  virtual MCErr loadFromFile(IHostFileObject* file, uint32 typeCode, int32 options) = 0;
  virtual MCErr setTextureParams(const TextureParamRecord* params) = 0;
  MC_INTERFACE_END(IHostTexture)
};

class IHostMasterShader : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1DD-024E-11D2-8F2E-00609798E77D");
  virtual MCErr setName(const TMCString& name) = 0;
  MC_INTERFACE_END(IHostMasterShader)
};

// ---------------------------------------------------------------- scene

class IHostContext : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1DE-024E-11D2-8F2E-00609798E77D");
  virtual MCErr scene(IHostScene** out) = 0;  // the fourth operation
  MC_INTERFACE_END(IHostContext)
};

class IHostSceneObject : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1DF-024E-11D2-8F2E-00609798E77D");
  virtual int32 objectId() = 0;
  virtual int32 dataComponentCount() = 0;
  virtual MCErr dataComponentAt(int32 index, IMCUnknown** out) = 0;
  MC_INTERFACE_END(IHostSceneObject)
};

class IHostScene : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1E0-024E-11D2-8F2E-00609798E77D");
  virtual int32 objectCount() = 0;
  virtual MCErr objectAt(int32 index, IHostSceneObject** out) = 0;
  MC_INTERFACE_END(IHostScene)
};

// The scene's list of master shaders, asked of the scene by QueryInterface.
// A master shader is in the scene from its creation on; this takes one out
// again (the module's undo of a master shader it could not finish). A host
// that does not answer it keeps every master shader it made.
class IHostMasterShaderList : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1E1-024E-11D2-8F2E-00609798E77D");
  virtual MCErr removeMasterShader(IHostMasterShader* shader) = 0;
  MC_INTERFACE_END(IHostMasterShaderList)
};

class IHostShadingDomains : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("DAF2F700-3A02-101C-885F-04021C007002");
  virtual int32 domainCount() = 0;
  virtual MCErr domainAt(int32 index, int32& domainId, TMCString& name) = 0;
  // Takes the identifier that domainAt stored in `domainId`, not the index passed to domainAt.
  // Both are int32, so a mix-up goes unnoticed by the compiler.
  virtual MCErr setDomainShader(int32 domainId, IHostMasterShader* shader) = 0;
  MC_INTERFACE_END(IHostShadingDomains)
};

class IHostComponentSite : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("E37B67B3-1768-11D3-BAB4-0000E8DD86D4");
  virtual MCErr owner(IMCUnknown** out) = 0;
  MC_INTERFACE_END(IHostComponentSite)
};

// A shading network is built from the leaves up: value, colour and texture nodes first, then the
// operator or multi-channel nodes that take them as arguments, and last createMasterShader, which
// takes the finished root.
class IHostSceneUtilities : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("031DD1DC-024E-11D2-8F2E-00609798E77D");
  virtual MCErr activeContext(IHostContext** out) = 0;
  virtual MCErr contentFolders(TMCArray<TMCString>& folders) = 0;
  virtual MCErr newValueNode(real32 value, IHostShaderNode** out) = 0;
  virtual MCErr newColorNode(real32 red, real32 green, real32 blue, IHostShaderNode** out) = 0;
  virtual MCErr newTextureMapNode(IHostTexture* texture, const MappingRecord* mapping, IHostShaderNode** out) = 0;
  virtual MCErr newOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second,
                                IHostShaderNode** out) = 0;
  // The result slot is the ninth argument, with opacity and the normal strength after it. The
  // eight nodes before it share one type, so only their order tells the channels apart.
  virtual MCErr newMultiChannelShader(IHostShaderNode* color, IHostShaderNode* reflectivity,
                                      IHostShaderNode* glossiness, IHostShaderNode* normal,
                                      IHostShaderNode* reflection, IHostShaderNode* refraction,
                                      IHostShaderNode* refractionIndex, IHostShaderNode* emission,
                                      IHostShaderNode** out, IHostShaderNode* opacity, real32 normalStrength) = 0;
  virtual MCErr createMasterShader(IHostShaderNode* root, IMCUnknown* target, IHostMasterShader** out) = 0;
  MC_INTERFACE_END(IHostSceneUtilities)
};

// ---------------------------------------------------------------- user interface

class IHostDialogElement : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("DE9FD1D0-D892-11D1-A0D5-00AA00D307EB");
  virtual uint32 elementId() = 0;
  virtual MCErr findChild(uint32 id, int32 options, IHostDialogElement** out) = 0;
  // `value` points at a bool for "bool", at a TMCString for "str ".
  virtual MCErr setElementValue(const void* value, uint32 valueType, int32 notify, int32 redraw) = 0;
  // `value` must point at an object of the type that `valueType` names, as in setElementValue; the
  // untyped pointer hides a mismatch, which would overwrite memory. The blank in "str " belongs to
  // the four-character code.
  virtual bool getElementValue(void* value, uint32 valueType) = 0;
  MC_INTERFACE_END(IHostDialogElement)
};

class IHostPopupMenu : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("05EBC310-6211-11D2-8398-0060970BC521");
  virtual MCErr appendItem(const TMCString& text) = 0;
  virtual MCErr selectItem(int32 index, int32 notify) = 0;
  MC_INTERFACE_END(IHostPopupMenu)
};

class IHostUIService : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("5FF1E1C2-63C3-11D2-B89E-00104B2C9011");
  virtual MCErr createElement(uint32 classCode, IMCUnknown* ownerElement, IMCUnknown** out) = 0;
  MC_INTERFACE_END(IHostUIService)
};

// One offered drag flavour: the code in the first four of eight bytes.
struct DragFlavor {
  uint32 code;
  uint32 reserved;
};
// The flavours travel in arrays shared with the host, so the size is also the stride: entries
// start at bytes 0, 8, 16 and so on.
static_assert(sizeof(DragFlavor) == 8);

// What a drag package hands out for one flavour.
struct FlavorDataRecord {
  uint8 flag;
  // Spells out the padding: one flag byte and these three put `field` at offset 4, and its four
  // bytes put `reference` at 8.
  uint8 reserved[3];
  int32 field;
  IMCUnknown* reference;  // a file object for "iFil"; one reference for the caller
};
static_assert(offsetof(FlavorDataRecord, field) == 4 && offsetof(FlavorDataRecord, reference) == 8);

class IHostDragPackage : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("AC7CF817-C1E5-11D2-819C-006008965392");
  virtual MCErr listFlavors(TMCArray<DragFlavor>& out) = 0;
  // The record's reference already counts for the caller, so it should go into TMCCountedPtr
  // through adopt; taking another reference would leave one that is never released.
  virtual MCErr getFlavorData(uint32 flavor, int32 index, FlavorDataRecord* out) = 0;
  MC_INTERFACE_END(IHostDragPackage)
};
