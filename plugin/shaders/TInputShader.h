// What the module's shaders share: inputs kept as component references in the
// parameter block, the parallel list of their shader-node interfaces, the
// value and colour sampling of an input, and the merging of input flags.
#pragma once

#include <cstddef>

#include "TBasicUnknown.h"
#include "common/ColorLevel.h"

namespace pbr {

// Colour to value: its level, 0.1 red + 0.6 green + 0.3 blue.
constexpr float colorLevel(const TColorRGBA& c) { return colorLevel(c.r, c.g, c.b); }

// An input as a value: the node's value when it yields one, the level of its
// colour when it yields only a colour, else `fallback` (also for no node).
float sampleInputValue(IHostShaderNode* node, float fallback, void* nodeContext);

// An input as a colour: the node's colour when it yields one, (v, v, v, 1)
// when it yields only a value v, else `fallback` (also for no node).
TColorRGBA sampleInputColor(IHostShaderNode* node, const TColorRGBA& fallback, void* nodeContext);

// ORs the first words and ANDs the second words of each node's flags (each
// starting from 0x0000, 0xFFFF) into `flags`; null nodes are skipped.
void mergeInputFlags(ShadingFlags& flags, IHostShaderNode* const* nodes, size_t count);

}  // namespace pbr

// The parameter block of a shader with `N` inputs starts with N component
// references, each holding one reference of its own; `Block::kInputCount`
// gives N. `kOwnFlags` is OR-ed into the first word of the merged flags.
template <class Block, uint16 kOwnFlags>
class TInputShader : public TBasicShader {
 public:
  using Base = TBasicShader;
  static constexpr size_t kInputCount = Block::kInputCount;

  TInputShader() = default;
  ~TInputShader() override {
    for (IHostShaderNode*& node : fSubShaderNodes) node = nullptr;
    for (size_t k = kInputCount; k > 0; --k) fBlock.inputs[k - 1].reset();
  }

  // I3DExShader
  MCErr getShadingFlags(ShadingFlags& flags) noexcept override {
    return mcsdk::guarded([&] {
      pbr::mergeInputFlags(flags, fSubShaderNodes, kInputCount);
      flags.first = static_cast<uint16>(flags.first | kOwnFlags);
      return mcerr::kNoErr;
    });
  }

  // IExDataExchanger
  void* dialogDataAddress() noexcept override { return &fBlock; }
  int32 dialogDataSize() noexcept override { return static_cast<int32>(sizeof(Block)); }
  MCErr dialogDataChanged(int32, void*) noexcept override {
    return mcsdk::guarded([&] {
      for (size_t k = 0; k < kInputCount; ++k) {
        const TMCCountedPtr<IHostShaderNode> node = fBlock.inputs[k].template query<IHostShaderNode>();
        IHostShaderNode* raw = node.get();
        setSubShaderNode(static_cast<int32>(k), &raw);
      }
      return mcerr::kNoErr;
    });
  }

  // Stores the node interface of input `index`, without a reference of its
  // own (the parameter block holds the component).
  virtual void setSubShaderNode(int32 index, IHostShaderNode** node) {
    if (index < 0 || static_cast<size_t>(index) >= kInputCount || !node) return;
    if (fSubShaderNodes[index] != *node) fSubShaderNodes[index] = *node;
  }

  const Block& parameters() const { return fBlock; }
  IHostShaderNode* subShaderNode(size_t k) const { return fSubShaderNodes[k]; }

 protected:
  float inputValue(size_t k, float fallback, void* nodeContext) const {
    return pbr::sampleInputValue(fSubShaderNodes[k], fallback, nodeContext);
  }
  TColorRGBA inputColor(size_t k, const TColorRGBA& fallback, void* nodeContext) const {
    return pbr::sampleInputColor(fSubShaderNodes[k], fallback, nodeContext);
  }

  Block fBlock;

 private:
  IHostShaderNode* fSubShaderNodes[kInputCount] = {};
};

// The parameter block of the shaders whose block holds nothing but inputs.
template <size_t N>
struct InputBlock {
  static constexpr size_t kInputCount = N;
  TMCCountedPtr<IMCUnknown> inputs[N];
};
