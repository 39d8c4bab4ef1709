#include "scene/HostNode.h"

#include <cstddef>
#include <typeinfo>
#include <vector>

#include "core/FaultPlan.h"

namespace host {

real32 hostColorLevel(const TColorRGBA& c) { return 0.1f * c.r + 0.6f * c.g + 0.3f * c.b; }

real32 sampleNodeValue(IHostShaderNode* node, real32 fallback, void* context) {
  const OwnCalls own;
  if (!node) return fallback;
  const uint32 kinds = node->getOutputKinds();
  bool aux = false;
  // A value is preferred to a colour. If its sample fails, the fallback is used and the colour is
  // not tried.
  if (kinds & outputkind::kValue) {
    real32 v = fallback;
    return node->sampleValue(v, aux, context) == mcerr::kNoErr ? v : fallback;
  }
  if (kinds & outputkind::kColor) {
    TColorRGBA c{};
    return node->sampleColor(c, aux, context) == mcerr::kNoErr ? hostColorLevel(c) : fallback;
  }
  return fallback;
}

TColorRGBA sampleNodeColor(IHostShaderNode* node, const TColorRGBA& fallback, void* context) {
  const OwnCalls own;
  if (!node) return fallback;
  const uint32 kinds = node->getOutputKinds();
  bool aux = false;
  if (kinds & outputkind::kColor) {
    TColorRGBA c = fallback;
    return node->sampleColor(c, aux, context) == mcerr::kNoErr ? c : fallback;
  }
  if (kinds & outputkind::kValue) {
    real32 v = 0.0f;
    if (node->sampleValue(v, aux, context) == mcerr::kNoErr) return {v, v, v, 1.0f};
  }
  return fallback;
}

bool sampleNodeVector(IHostShaderNode* node, TVector3& vector, void* context) {
  const OwnCalls own;
  if (!node || !(node->getOutputKinds() & outputkind::kVector)) return false;
  // Sampled into a copy, so a failing node leaves the caller's vector as it was.
  TVector3 v = vector;
  if (node->sampleVector(v, context) != mcerr::kNoErr) return false;
  vector = v;
  return true;
}

std::string codeText(uint32 code) {
  std::string s(4, ' ');
  // Highest byte first: 0x6E6D6170 gives "nmap".
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

namespace {

// The host's part of a node (null for a node the host did not make). A
// tree of thousands of nodes is made of a dozen kinds, and the way from a
// node of one kind to its host part is always the same: found once per
// kind (and place of the node in the object) by dynamic_cast, remembered by
// the kind's type_info, which is cheap to ask for.
const DescribedNode* describedPart(IHostShaderNode* node) {
  struct Way {
    const std::type_info* type;
    std::ptrdiff_t nodeAt;       // the node in the whole object
    std::ptrdiff_t describedAt;  // the host part in it, or -1: none
  };
  thread_local std::vector<Way> ways;
  const std::type_info* type = &typeid(*node);
  const char* whole = static_cast<const char*>(dynamic_cast<const void*>(node));
  const std::ptrdiff_t nodeAt = reinterpret_cast<const char*>(node) - whole;
  for (const Way& way : ways)
    if (way.type == type && way.nodeAt == nodeAt)
      return way.describedAt < 0 ? nullptr : reinterpret_cast<const DescribedNode*>(whole + way.describedAt);
  const auto* described = dynamic_cast<const DescribedNode*>(node);
  ways.push_back({type, nodeAt, described ? reinterpret_cast<const char*>(described) - whole : -1});
  return described;
}

}  // namespace

NodeRecord recordNode(IHostShaderNode* node) {
  if (!node) return {};
  NodeRecord r;
  if (const DescribedNode* described = describedPart(node)) r = described->record();
  else r.form = NodeRecord::Form::Foreign;
  r.node = node;
  return r;
}

Json describeNode(IHostShaderNode* node) { return nodeJson(recordNode(node)); }

template <class... Extra>
MCErr TNode<Extra...>::duplicate(IHostShaderNode** out, int32) {
  if (refused(CallKind::Node, "duplicate")) return mcerr::kOutOfMemory;
  handOut(out, makeHostObject<DuplicateNode>(this));
  return mcerr::kNoErr;
}
// The template's body is in this source file, so an argument list used elsewhere needs its
// instantiation here.
template class TNode<>;
template class TNode<IHostParameterSet>;

NodeRecord DuplicateNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Duplicate;
  r.children.push_back(recordNode(original.get()));
  return r;
}

}  // namespace host
