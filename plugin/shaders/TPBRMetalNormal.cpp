#include "shaders/TPBRMetalNormal.h"

#include "shaders/ModuleRandom.h"

namespace {
// A jitter of up to half of `amount` either way.
float jitter(float amount) {
  return (0.5f - static_cast<float>(pbr::nextRandom()) / static_cast<float>(pbr::kRandomMax)) * amount;
}
}  // namespace

// When an input node throws: the default normal, and the answer 0.
real32 TPBRMetalNormal::sampleVector(TVector3& vector, ShadingInput input) noexcept {
  using namespace pbrmetalnormal;
  real32 answer = 1.0f;
  mcsdk::guardedVoid(
      [&] {
        void* const nodeContext = &input;
        const float glossiness = inputValue(kGlossiness, kDefaultGlossiness, nodeContext);
        const float metalness = inputValue(kMetalness, kDefaultMetalness, nodeContext);

        TVector3 normal = kDefaultNormal;
        IHostShaderNode* node = subShaderNode(kNormal);
        if (node && (node->getOutputKinds() & outputkind::kVector)) node->sampleVector(normal, nodeContext);

        const float amount = (1.0f - glossiness) * kJitterScale * metalness;
        const float dx = jitter(amount);
        const float dy = jitter(amount);
        const float dz = jitter(amount);
        vector = {normal.x + dx, normal.y + dy, normal.z + dz};  // not renormalised
      },
      [&] {
        vector = kDefaultNormal;
        answer = 0.0f;
      });
  return answer;
}
