// What the four shaders share, through the interfaces the host uses: the
// structural answers, the parameter block and its references, the node list
// refreshed by dialogDataChanged, flag merging and input sampling.
#include <gtest/gtest.h>

#include "ShaderTestHost.h"
#include "TBasicUnknown.h"
#include "shaders/PBRSquareRoot.h"
#include "shaders/TCorvane.h"
#include "shaders/TInputShader.h"
#include "shaders/TPBRMetal.h"
#include "shaders/TPBRMetalNormal.h"

using namespace shadertest;

namespace {
// One row per shader: the answers and sizes that the parameterised suite below and the factory
// test expect. `inputs` counts the reference slots at the start of the parameter block,
// `blockSize` is the whole block in bytes, and `ownFlags` holds the bits the shader sets whatever
// its inputs report.
struct ShaderKind {
  const char* name;
  MCGUID classId;
  int32 blockSize;
  size_t inputs;
  uint32 outputs;
  uint16 ownFlags;
  bool capabilities;
};

// With eight-byte pointers three of the blocks are exactly their input slots (3 x 8 = 24, 1 x 8 =
// 8), while TCorvane's ten slots take 80 of its 104 bytes. A shader that gains an input needs both
// numbers changed here.
const ShaderKind kShaderKinds[] = {
    {"TCorvane", makeGUID("DC76E368-E213-46E3-9715-04FDE3AACDDE"), 104, 10, 272, 0x00D0, true},
    {"TPBRMetal", makeGUID("1103C3BE-C08A-449B-9D82-4C360350A352"), 24, 3, 64, 0x0010, false},
    {"TPBRMetalNormal", makeGUID("4D8E1B22-F4EE-49DF-A20E-D3FAD30A2CA5"), 24, 3, 8, 0x0010, false},
    {"PBRSquareRoot", makeGUID("6BDE5D07-B85D-43BF-8C8D-E0DE129C4B58"), 8, 1, 2, 0x0010, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShaderKind; without it a failure would print the row as raw bytes.
void PrintTo(const ShaderKind& kind, std::ostream* os) { *os << kind.name; }

class ShaderStructure : public ::testing::TestWithParam<ShaderKind> {};

TEST_P(ShaderStructure, AnswersTheHostsStructuralQueries) {
  const ShaderKind& kind = GetParam();
  // Taken before the shader exists, so the later checks are relative and objects already alive do
  // not matter.
  const int32 liveBefore = mcsdk::liveObjectCount();
  {
    HostedShader s(kind.classId);
    ASSERT_TRUE(s.shader);
    ASSERT_TRUE(s.data);
    EXPECT_EQ(s.data->dialogDataSize(), kind.blockSize);
    EXPECT_EQ(s.shader->getImplementedOutputs(), kind.outputs);
    EXPECT_EQ(s.shader->capabilityQuery1(), kind.capabilities);
    EXPECT_EQ(s.shader->capabilityQuery2(), kind.capabilities);
    // Starts away from 0, so the check below proves that the call wrote the value.
    int32 value = 7;
    EXPECT_EQ(s.shader->fixedValueQuery(value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(s.shader->fixedIndexQuery(), -1);
    // The shaders do not answer their own class ID.
    TMCCountedPtr<IMCUnknown> self;
    EXPECT_EQ(s.object->QueryInterface(kind.classId, self.putVoid()), mcerr::kNoInterface);
    // A new block holds no inputs.
    auto* const* slots = static_cast<IMCUnknown* const*>(s.data->dialogDataAddress());
    // Stops at the input count because the block can run on past its slots, as TCorvane's does.
    for (size_t k = 0; k < kind.inputs; ++k) EXPECT_EQ(slots[k], nullptr) << k;
    // The shader counts as one live object although it is held through object, shader and data at
    // once.
    EXPECT_EQ(mcsdk::liveObjectCount(), liveBefore + 1);
  }
  EXPECT_EQ(mcsdk::liveObjectCount(), liveBefore);
}

// The first flag word is merged by OR and the second by AND. Without inputs the first word gains
// just the shader's own bits (0x0002 becomes 0x00D2 for TCorvane) and the second stays as the
// caller passed it.
TEST_P(ShaderStructure, MergesInputFlagsAndAddsItsOwn) {
  const ShaderKind& kind = GetParam();
  HostedShader s(kind.classId);
  ShadingFlags none{0x0002, 0xFFF0};
  s.shader->getShadingFlags(none);
  EXPECT_EQ(none.first, 0x0002 | kind.ownFlags);
  EXPECT_EQ(none.second, 0xFFF0);

  FakeShaderNode a = FakeShaderNode::value(0.5f);
  a.flagsOut = {0x0001, 0xFF0F};
  FakeShaderNode b = FakeShaderNode::value(0.5f);
  b.flagsOut = {0x0100, 0x0FFF};
  s.setInput(0, &a);
  // With a single input this index is 0 again, so b takes a's slot and the expectations below need
  // two branches.
  s.setInput(kind.inputs - 1, &b);
  s.changed();
  ShadingFlags flags{0x0002, 0xFFFF};
  s.shader->getShadingFlags(flags);
  if (kind.inputs > 1) {
    // 0x0002 | 0x0001 | 0x0100 = 0x0103, and 0xFFFF & 0xFF0F & 0x0FFF = 0x0F0F.
    EXPECT_EQ(flags.first, 0x0103 | kind.ownFlags);
    EXPECT_EQ(flags.second, 0x0F0F);
  } else {  // b replaced a
    EXPECT_EQ(flags.first, 0x0102 | kind.ownFlags);
    EXPECT_EQ(flags.second, 0x0FFF);
  }
  // The nodes were declared after the shader and are destroyed before it, so the slots must be
  // emptied while the nodes still exist.
  s.connect(0, nullptr);
  s.connect(kind.inputs - 1, nullptr);
}

TEST_P(ShaderStructure, HoldsOneReferencePerInputAndReleasesLastFirst) {
  const ShaderKind& kind = GetParam();
  // The nodes and the log stand outside the inner block because the shader's destructor still
  // releases into them.
  std::vector<FakeShaderNode> nodes(kind.inputs, FakeShaderNode::value(0.5f));
  std::vector<int> releases;
  {
    HostedShader s(kind.classId);
    for (size_t k = 0; k < kind.inputs; ++k) {
      nodes[k].id = static_cast<int>(k);
      s.setInput(k, &nodes[k]);
    }
    s.changed();
    s.changed();  // refreshing again takes no reference of its own
    for (const FakeShaderNode& n : nodes) EXPECT_EQ(n.heldReferences(), 1);
    // The log is attached only now, so it records nothing but the releases made by destroying the
    // shader.
    for (FakeShaderNode& n : nodes) n.releaseLog = &releases;
  }
  for (const FakeShaderNode& n : nodes) EXPECT_EQ(n.heldReferences(), 0);
  // Three inputs, for example, give 2, 1, 0.
  std::vector<int> lastFirst;
  for (size_t k = kind.inputs; k > 0; --k) lastFirst.push_back(static_cast<int>(k - 1));
  EXPECT_EQ(releases, lastFirst);
}

INSTANTIATE_TEST_SUITE_P(AllShaders, ShaderStructure, ::testing::ValuesIn(kShaderKinds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ShaderFactory, CreatesEachShaderThroughTheModuleFactory) {
  testAllocator();
  for (const ShaderKind& kind : kShaderKinds) {
    // Uses createComponent directly instead of HostedShader, so a class ID the factory does not
    // know is reported under the shader's name.
    TMCCountedPtr<IMCUnknown> object = TMCCountedPtr<IMCUnknown>::adopt(createComponent(kind.classId));
    ASSERT_TRUE(object) << kind.name;
    EXPECT_TRUE(object.query<I3DExShader>()) << kind.name;
    EXPECT_TRUE(object.query<IExDataExchanger>()) << kind.name;
  }
}

// An input that is no shader node, or a node replaced or removed, is seen
// by the next sample only after dialogDataChanged.
TEST(ShaderInputs, NodeListFollowsTheBlockAfterDialogDataChanged) {
  HostedShader s(PBRSquareRoot::kClassID);
  FakeShaderNode quarter = FakeShaderNode::value(0.25f);
  FakeShaderNode nine = FakeShaderNode::value(9.0f);
  PlainComponent plain;
  // The value starts at -1, which no expectation uses, so a sample that wrote nothing would be
  // noticed.
  auto sample = [&] {
    real32 v = -1.0f;
    bool aux = false;
    s.shader->sampleValue(v, aux, nullptr);
    return v;
  };
  s.setInput(0, &quarter);
  EXPECT_EQ(sample(), 1.0f);  // not yet refreshed
  s.changed();
  EXPECT_EQ(sample(), 0.5f);
  // Unlike setInput, connect also refreshes the node list, so the next sample already gives the
  // root of 9.
  s.connect(0, &nine);
  EXPECT_EQ(sample(), 3.0f);
  EXPECT_EQ(quarter.heldReferences(), 0);
  s.connect(0, &plain);
  // The plain component is not used as a node, so the result is that of an empty input, yet the
  // block still holds its reference.
  EXPECT_EQ(sample(), 1.0f);
  EXPECT_EQ(plain.heldReferences(), 1);
  s.connect(0, nullptr);
  EXPECT_EQ(sample(), 1.0f);
  EXPECT_EQ(plain.heldReferences(), 0);
}

struct SamplingCase {
  const char* name;
  uint32 kinds;
  bool writesValue;
  float expectedValue;
  TColorRGBA expectedColor;
  // Cleared for the row that concerns only the value; the test then skips both the colour and the
  // context checks.
  bool checkColor = true;
};

// Node: value 0.7, colour (0.5, 0.2, 0.9, 0.4). Defaults: value 0.25,
// colour (0.1, 0.2, 0.3, 0.4).
const SamplingCase kSamplingCases[] = {
    {"value", outputkind::kValue, true, 0.7f, {0.7f, 0.7f, 0.7f, 1.0f}},
    // Level 0.1 r + 0.6 g + 0.3 b; the weights swapped would give 0.36.
    {"colourOnly", outputkind::kColor, true, 0.44f, {0.5f, 0.2f, 0.9f, 0.4f}},
    {"both", outputkind::kValue | outputkind::kColor, true, 0.7f, {0.5f, 0.2f, 0.9f, 0.4f}},
    {"vectorOnly", outputkind::kVector, true, 0.25f, {0.1f, 0.2f, 0.3f, 0.4f}},
    // The default is put in the value before the node is asked.
    {"valueLeftAlone", outputkind::kValue, false, 0.25f, {}, false},
};

TEST(ShaderInputs, SamplesAsValueAndAsColour) {
  for (const SamplingCase& c : kSamplingCases) {
    SCOPED_TRACE(c.name);
    FakeShaderNode node;
    node.kinds = c.kinds;
    node.valueOut = 0.7f;
    node.colorOut = {0.5f, 0.2f, 0.9f, 0.4f};
    node.writesValue = c.writesValue;
    int context = 0;
    void* seen = nullptr;
    node.onSample = [&](void* ctx) { seen = ctx; };
    // A tolerance is needed because the colour-only level is a rounded sum: 0.05 + 0.12 + 0.27 =
    // 0.44.
    EXPECT_NEAR(pbr::sampleInputValue(&node, 0.25f, &context), c.expectedValue, 1e-6f);
    const TColorRGBA color = pbr::sampleInputColor(&node, {0.1f, 0.2f, 0.3f, 0.4f}, &context);
    if (!c.checkColor) continue;
    EXPECT_FLOAT_EQ(color.r, c.expectedColor.r);
    EXPECT_FLOAT_EQ(color.g, c.expectedColor.g);
    EXPECT_FLOAT_EQ(color.b, c.expectedColor.b);
    EXPECT_FLOAT_EQ(color.a, c.expectedColor.a);
    // A vector-only node gives the defaults, so it is not required to have been sampled and may
    // have seen no context.
    if (c.kinds != outputkind::kVector) {
      EXPECT_EQ(seen, &context);
    }
  }
  EXPECT_EQ(pbr::sampleInputValue(nullptr, 0.25f, nullptr), 0.25f);
  EXPECT_EQ(pbr::sampleInputColor(nullptr, {0.1f, 0.2f, 0.3f, 0.4f}, nullptr).b, 0.3f);
}
}  // namespace
