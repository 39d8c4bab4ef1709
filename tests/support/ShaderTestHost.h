// A small stand-in for the host around the shaders: a malloc-based allocator,
// shader nodes with fixed outputs that count references and calls, a light
// list, and the lighting records of one sample. Used by the tests and the
// benchmark; it does not depend on GoogleTest.
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "ExtensionInterfaces.h"
#include "scene/HostLights.h"
#include "MCAllocator.h"
#include "TMCCountedPtr.h"
#include "shell/ComponentTable.h"

namespace shadertest {

// Host memory from malloc, counting what is handed out.
class TestAllocator final : public IHostAllocator {
 public:
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (!sameGUID(iid, IHostAllocator::kIID) && !sameGUID(iid, IMCUnknown::kIID)) return mcerr::kNoInterface;
    *out = static_cast<IHostAllocator*>(this);
    return mcerr::kNoErr;
  }
  uint32 AddRef() override { return 1; }
  uint32 Release() override { return 1; }
  void* allocate(size_t size) override { return count(std::malloc(size)); }
  void free(void* block) override { std::free(block); }
  void* allocBlock(size_t size) override { return count(std::malloc(size)); }
  void freeBlock(void* block) override { std::free(block); }

  long allocations() const { return fAllocations.load(); }

 private:
  void* count(void* block) {
    ++fAllocations;
    return block;
  }
  std::atomic<long> fAllocations{0};
};

// The process's allocator, installed on first use.
inline TestAllocator& testAllocator() {
  static TestAllocator allocator;
  if (mcsdk::allocator() != &allocator) mcsdk::setAllocator(&allocator);
  return allocator;
}

// A counted object that counts AddRef and Release; it lives as long as the
// test that made it, whatever its count.
template <class Interface>
class CountedFake : public Interface {
 public:
  virtual ~CountedFake() = default;
  uint32 AddRef() override { return static_cast<uint32>(++fAddRefs - fReleases); }
  uint32 Release() override {
    ++fReleases;
    if (releaseLog) releaseLog->push_back(id);
    return static_cast<uint32>(fAddRefs - fReleases);
  }
  // References taken and not yet given back.
  int heldReferences() const { return fAddRefs - fReleases; }

  int id = 0;
  std::vector<int>* releaseLog = nullptr;

 protected:
  MCErr answer(void** out, Interface* self) {
    // The out slot's old reference is released, the new one carries one.
    const TMCCountedPtr<IMCUnknown> old = TMCCountedPtr<IMCUnknown>::adopt(static_cast<IMCUnknown*>(*out));
    *out = TMCCountedPtr<Interface>(self).detach();
    return mcerr::kNoErr;
  }

 private:
  std::atomic<int> fAddRefs{0};
  std::atomic<int> fReleases{0};
};

// A component that is no shader node.
class PlainComponent final : public CountedFake<IMCUnknown> {
 public:
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (sameGUID(iid, IMCUnknown::kIID)) return answer(out, this);
    return mcerr::kNoInterface;
  }
};

// A host shader node with fixed outputs of the kinds it declares.
class FakeShaderNode final : public CountedFake<IHostShaderNode> {
 public:
  FakeShaderNode() = default;
  static FakeShaderNode value(float v) {
    FakeShaderNode n;
    n.kinds = outputkind::kValue;
    n.valueOut = v;
    return n;
  }
  static FakeShaderNode color(float r, float g, float b, float a = 1.0f) {
    FakeShaderNode n;
    n.kinds = outputkind::kColor;
    n.colorOut = {r, g, b, a};
    return n;
  }
  static FakeShaderNode vector(float x, float y, float z) {
    FakeShaderNode n;
    n.kinds = outputkind::kVector;
    n.vectorOut = {x, y, z};
    return n;
  }
  FakeShaderNode(const FakeShaderNode& o)
      : kinds(o.kinds), valueOut(o.valueOut), colorOut(o.colorOut), vectorOut(o.vectorOut), flagsOut(o.flagsOut) {}

  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (sameGUID(iid, IHostShaderNode::kIID) || sameGUID(iid, IMCUnknown::kIID)) return answer(out, this);
    return mcerr::kNoInterface;
  }
  MCErr getShadingFlags(ShadingFlags& flags) override {
    flags.first = static_cast<uint16>(flags.first | flagsOut.first);
    flags.second = static_cast<uint16>(flags.second & flagsOut.second);
    return mcerr::kNoErr;
  }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void*) override {
    ++doShadeCalls;
    lightingMarkSeen = input.lightingMark;
    result.surface.glossiness = 0.125f;
    return mcerr::kNotCarriedOut;
  }
  uint32 getOutputKinds() override { return kinds; }
  MCErr sampleValue(real32& value, bool&, void* nodeContext) override {
    ++valueCalls;
    seen(nodeContext);
    if (writesValue) value = valueOut;
    return mcerr::kNoErr;
  }
  MCErr sampleColor(TColorRGBA& color, bool&, void* nodeContext) override {
    ++colorCalls;
    seen(nodeContext);
    color = colorOut;
    return mcerr::kNoErr;
  }
  MCErr sampleVector(TVector3& vector, void* nodeContext) override {
    ++vectorCalls;
    seen(nodeContext);
    vector = vectorOut;
    return mcerr::kNoErr;
  }
  MCErr duplicate(IHostShaderNode**, int32) override { return mcerr::kNotImplemented; }

  int samples() const { return valueCalls + colorCalls + vectorCalls; }

  uint32 kinds = 0;
  float valueOut = 0.0f;
  TColorRGBA colorOut{};
  TVector3 vectorOut{};
  ShadingFlags flagsOut{0x0000, 0xFFFF};
  bool writesValue = true;
  // Called with the node context of every sample call.
  std::function<void(void*)> onSample;

  std::atomic<int> valueCalls{0};
  std::atomic<int> colorCalls{0};
  std::atomic<int> vectorCalls{0};
  std::atomic<int> doShadeCalls{0};
  uint8 lightingMarkSeen = 0;

 private:
  void seen(void* nodeContext) {
    if (onSample) onSample(nodeContext);
  }
};

using FakeLight = host::HostLight;
using FakeLightList = host::HostLightList;

// The records the renderer hands computeLighting for one sample.
struct LightingRecords {
  LightingRecords() {
    surface.color = {0.8f, 0.5f, 0.3f, 1.0f};
    surface.specularColor = {0.9f, 0.8f, 0.7f};
    surface.glossiness = 0.6f;
    surface.ambientFactor = 0.2f;
    surface.diffuseFactor = 0.9f;
    surface.glow = {0.01f, 0.02f, 0.03f};
    surface.normal = {0.48f, 0.6f, 0.64f};
    ambient.color = {0.2f, 0.25f, 0.3f};
    ray.direction = {0.1f, -0.2f, -1.0f};
    context.requestFlags = 1;
    context.options = &options;
    context.ambientSource = &ambient;
    context.lights = &lightList;
    context.ray = &ray;
    context.nodeContext = this;
    result.surface = &surface;
  }
  LightingRecords(const LightingRecords&) = delete;
  LightingRecords& operator=(const LightingRecords&) = delete;

  // A fresh result for the same sample.
  LightingResult freshResult(uint8 hostFlags = 0) {
    LightingResult r{};
    r.lightFlags = hostFlags;
    r.surface = &surface;
    return r;
  }

  SurfaceSample surface{};
  RenderOptions options{};
  AmbientSource ambient{};
  FakeLightList lightList;
  RayRecord ray{};
  LightingContext context{};
  LightingResult result{};
};

// The three lights of the reference cases.
inline FakeLight referenceLight(int which) {
  switch (which) {
    case 1: return {{1.0f, 0.9f, 0.8f}, {0.5f, 0.5f, 0.5f}, {2.0f, 3.0f, 6.0f}, 1, true};
    case 2: return {{0.3f, 0.4f, 1.0f}, {0.6f, 0.2f, 0.1f}, {-1.0f, 0.5f, 2.0f}, 2, true};
    default: return {{5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 4, false};
  }
}

// A shader instance as the host holds it: created through the component
// table, reached through its interfaces, inputs written into its block.
class HostedShader {
 public:
  explicit HostedShader(const MCGUID& classId)
      : HostedShader((testAllocator(), TMCCountedPtr<IMCUnknown>::adopt(createComponent(classId)))) {}
  // An instance made elsewhere, whose reference it takes over.
  explicit HostedShader(TMCCountedPtr<IMCUnknown> made) : object(std::move(made)) {
    shader = object.query<I3DExShader>();
    data = object.query<IExDataExchanger>();
  }

  // Replaces input k (null disconnects) the way the host does: the slot
  // holds one reference of the new component and the old one is released.
  void setInput(size_t k, IMCUnknown* component) {
    IMCUnknown** slots = static_cast<IMCUnknown**>(data->dialogDataAddress());
    TMCCountedPtr<IMCUnknown> old = TMCCountedPtr<IMCUnknown>::adopt(slots[k]);
    slots[k] = component ? TMCCountedPtr<IMCUnknown>(component).detach() : nullptr;
  }
  void changed() { data->dialogDataChanged(0, nullptr); }
  void connect(size_t k, IMCUnknown* component) {
    setInput(k, component);
    changed();
  }

  TMCCountedPtr<IMCUnknown> object;
  TMCCountedPtr<I3DExShader> shader;
  TMCCountedPtr<IExDataExchanger> data;
};

}  // namespace shadertest
