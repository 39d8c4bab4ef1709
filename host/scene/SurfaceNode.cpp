#include "scene/SurfaceNode.h"

#include <algorithm>
#include <cmath>

#include "core/FaultPlan.h"

namespace host {

namespace {
constexpr real32 kDefaultGrey = 0.5f;
// A bump height of 1 stands this far above the surface (on the material
// ball, a twenty-fifth of its radius).
constexpr real32 kBumpDepth = 0.04f;
// The finite-difference step of a bump, in texture coordinates, when the
// shaded sample has no extent.
constexpr real32 kBumpStep = 1.0f / 1024.0f;

// How far the lengths of an 8-bit normal map's own normals differ by
// rounding: a shortfall within it is no spread of normals.
constexpr real32 kNormalPrecision = 0.006f;

// A sample's extent across fewer of a normal map's pixels than this: the map
// is magnified under it, and read once over the whole extent.
constexpr real32 kMagnifiedTexels = 1.0f;

// The glossiness of a lobe widened by a spread of normals of `variance` (the
// mean squared angle, radians): the squared width of the lobe (alpha, the
// square of the roughness) grows by it.
real32 widenedGlossiness(real32 glossiness, real32 variance) {
  if (!(variance > 0.0f) || !std::isfinite(glossiness)) return glossiness;
  const real32 roughness = std::clamp(1.0f - glossiness, 0.0f, 1.0f);
  const real32 alpha = roughness * roughness;
  const real32 widened = std::min(1.0f, std::sqrt(std::sqrt(alpha * alpha + variance)));
  return widened > roughness ? 1.0f - widened : glossiness;
}

// Zero, overflowing and NaN lengths fail the test and give `otherwise`, which is returned as it is
// and so should already have unit length.
TVector3 unitOr(const TVector3& v, const TVector3& otherwise) {
  const real32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0f && std::isfinite(l) ? TVector3{v.x / l, v.y / l, v.z / l} : otherwise;
}
TVector3 crossOf(const TVector3& a, const TVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}  // namespace

// The braces zero whatever is not set below, such as the glow. A normal without a usable length
// becomes +Z.
SurfaceSample defaultSurface(const TVector3& normal) {
  SurfaceSample s{};
  s.color = {kDefaultGrey, kDefaultGrey, kDefaultGrey, 1.0f};
  s.specularColor = {0, 0, 0};
  s.glossiness = 0.0f;
  s.ambientFactor = 1.0f;
  s.diffuseFactor = 1.0f;
  s.normal = unitOr(normal, {0, 0, 1});
  return s;
}

ShadingResult defaultShading(const TVector3& normal) {
  ShadingResult r{};
  r.surface = defaultSurface(normal);
  r.reflection = ReflectionSample{};
  r.transmissionColor = {1, 1, 1};
  r.transmission = 0.0f;
  r.refractionIndex = 1.0f;
  return r;
}

// The cast goes across to an unrelated interface and gives null for an empty input or a node
// without it. The cached pointer owns nothing: it lives as long as the reflection input, so that
// input must be changed through here or the pointer goes stale.
void SurfaceNode::connect(IHostShaderNode* const (&nodes)[9]) {
  for (size_t i = 0; i < 9; ++i) inputs[i] = TMCCountedPtr<IHostShaderNode>(nodes[i]);
  fReflectionSource = dynamic_cast<ReflectionSource*>(inputs[kReflection].get());
}

MCErr SurfaceNode::doShade(ShadingResult& result, ShadingInput& input, void*) {
  if (refused(CallKind::Node, "doShade")) return mcerr::kOutOfMemory;
  // What the surface asks of its inputs is the host's own.
  const OwnCalls own;
  void* const context = &input;
  SurfaceSample& s = result.surface;
  s = defaultSurface(input.normal);

  const TColorRGBA color = sampleNodeColor(inputs[kColorInput].get(), s.color, context);
  s.color = {color.r, color.g, color.b, sampleNodeValue(inputs[kOpacity].get(), 1.0f, context)};
  const TColorRGBA specular =
      sampleNodeColor(inputs[kReflectivity].get(), {s.specularColor.r, s.specularColor.g, s.specularColor.b, 1.0f}, context);
  s.specularColor = {specular.r, specular.g, specular.b};
  s.glossiness = sampleNodeValue(inputs[kGlossiness].get(), s.glossiness, context);
  const TColorRGBA glow = sampleNodeColor(inputs[kEmission].get(), {0, 0, 0, 1}, context);
  s.glow = {glow.r, glow.g, glow.b};

  // Normal: a tangent-space normal, or the slope of a bump's height, on the
  // point's frame.
  IHostShaderNode* const normalInput = inputs[kNormal].get();
  const auto* frame = static_cast<const SurfaceFrame*>(input.hostData);
  const TVector3 n = s.normal;
  TVector3 tangent{}, bitangent{};
  if (frame) {
    tangent = frame->tangent;
    bitangent = frame->bitangent;
  } else {
    const TVector3 axis = std::fabs(n.x) < 0.999f ? TVector3{1, 0, 0} : TVector3{0, 1, 0};
    tangent = unitOr(crossOf(axis, n), {1, 0, 0});
    bitangent = crossOf(n, tangent);
  }
  // A normal map: its normal at the two by two quarters of the sample's
  // extent, each turned onto the frame and made unit. Their mean is the
  // normal, and how far it falls short of unit (with what the texture's
  // levels averaged away within each quarter) widens the lobe, so that a
  // map finer than the sample shows as a rougher surface, not as glints.
  const auto bend = [&](const TVector3& m) {
    const real32 sx = m.x * normalStrength, sy = m.y * normalStrength;
    return TVector3{tangent.x * sx + bitangent.x * sy + n.x * m.z, tangent.y * sx + bitangent.y * sy + n.y * m.z,
                    tangent.z * sx + bitangent.z * sy + n.z * m.z};
  };
  bool mapped = false;
  const bool extended = frame && (frame->footprintU > 0.0f || frame->footprintV > 0.0f);
  if (extended && normalInput && (normalInput->getOutputKinds() & outputkind::kVector)) {
    SurfaceFrame quarter = *frame;
    ShadingInput at = input;
    at.hostData = &quarter;
    // First the normal over the whole extent, as any texture is read. When
    // no texture was read (a constant, a jitter) or the map is magnified
    // under the sample, its quarters would all read about this normal: it
    // stands alone, with no spread.
    quarter.texelsRead = -1.0f;
    TVector3 whole{0, 0, 1};
    const bool readWhole = sampleNodeVector(normalInput, whole, &at);
    if (readWhole && quarter.texelsRead < kMagnifiedTexels) {
      mapped = true;
      s.normal = unitOr(bend(whole), n);
    } else if (readWhole) {
      // The length of the map's own normal at the middle (its nearest pixel):
      // what the averaged ones fall short of.
      quarter.footprintU = quarter.footprintV = 0.0f;
      quarter.filter = SurfaceFrame::Filter::Nearest;
      TVector3 atPoint{0, 0, 1};
      sampleNodeVector(normalInput, atPoint, &at);
      const real32 ownLength = std::sqrt(atPoint.x * atPoint.x + atPoint.y * atPoint.y + atPoint.z * atPoint.z);
      const real32 unit = ownLength > 0.0f && std::isfinite(ownLength) ? ownLength : 1.0f;
      quarter.footprintU = 0.5f * frame->footprintU;
      quarter.footprintV = 0.5f * frame->footprintV;
      quarter.filter = frame->filter;
      TVector3 sum{0, 0, 0};
      real32 shortfall = 0.0f;
      int read = 0;
      for (int k = 0; k < 4; ++k) {
        at.u = input.u + ((k & 1) ? 0.25f : -0.25f) * frame->footprintU;
        at.v = input.v + ((k & 2) ? 0.25f : -0.25f) * frame->footprintV;
        TVector3 m{0, 0, 1};
        if (!sampleNodeVector(normalInput, m, &at)) continue;
        ++read;
        const real32 l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        if (std::isfinite(l)) shortfall += std::max(0.0f, 1.0f - l / unit - kNormalPrecision);
        const TVector3 b = unitOr(bend(m), n);
        sum = {sum.x + b.x, sum.y + b.y, sum.z + b.z};
      }
      if (read > 0) {
        mapped = true;
        s.normal = unitOr(sum, n);
        const real32 share = 1.0f / static_cast<real32>(read);
        const real32 mean = std::min(1.0f, share * std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z));
        s.glossiness = widenedGlossiness(s.glossiness, 2.0f * (1.0f - mean) + 2.0f * shortfall * share);
      }
    }
  } else if (TVector3 t{0, 0, 1}; sampleNodeVector(normalInput, t, context)) {
    mapped = true;
    s.normal = unitOr(bend(t), n);
  }
  if (!mapped && normalInput && (normalInput->getOutputKinds() & (outputkind::kValue | outputkind::kColor))) {
    // A bump: the height's slope along u and v by central differences over
    // the sample's extent, tilting the normal against it. The height is read
    // by the smooth filter, so that its slope, and the normal, run on
    // without a step from one pixel of a magnified texture to the next.
    const real32 du = frame && frame->footprintU > 0.0f ? frame->footprintU : kBumpStep;
    const real32 dv = frame && frame->footprintV > 0.0f ? frame->footprintV : kBumpStep;
    const real32 lengthU = frame && frame->lengthOfU > 0.0f ? frame->lengthOfU : 1.0f;
    const real32 lengthV = frame && frame->lengthOfV > 0.0f ? frame->lengthOfV : 1.0f;
    SurfaceFrame smooth = frame ? *frame : SurfaceFrame{tangent, bitangent};
    smooth.filter = SurfaceFrame::Filter::Smooth;
    ShadingInput at = input;
    at.hostData = &smooth;
    const auto heightAt = [&](real32 offsetU, real32 offsetV) {
      at.u = input.u + offsetU;
      at.v = input.v + offsetV;
      return sampleNodeValue(normalInput, 0.0f, &at);
    };
    const real32 slopeU = (heightAt(0.5f * du, 0.0f) - heightAt(-0.5f * du, 0.0f)) / (du * lengthU);
    const real32 slopeV = (heightAt(0.0f, 0.5f * dv) - heightAt(0.0f, -0.5f * dv)) / (dv * lengthV);
    const real32 ku = kBumpDepth * normalStrength * slopeU, kv = kBumpDepth * normalStrength * slopeV;
    const TVector3 bent{n.x - tangent.x * ku - bitangent.x * kv, n.y - tangent.y * ku - bitangent.y * kv,
                        n.z - tangent.z * ku - bitangent.z * kv};
    if (std::isfinite(ku) && std::isfinite(kv)) s.normal = unitOr(bent, n);
  }

  // The host's layers: reflection and what is seen through the surface.
  result.reflection = ReflectionSample{};
  if (IHostShaderNode* reflection = inputs[kReflection].get()) {
    if (fReflectionSource) {
      if (!fReflectionSource->sampleReflection(result.reflection, input)) result.reflection = ReflectionSample{};
    } else if (reflection->getOutputKinds() & (outputkind::kColor | outputkind::kValue)) {
      const TColorRGBA c = sampleNodeColor(reflection, {0, 0, 0, 1}, context);
      result.reflection.reflectionColor = {c.r, c.g, c.b};
      result.reflection.reflectionLevel = 1.0f;
    }
  }
  result.transmission = sampleNodeValue(inputs[kRefraction].get(), 0.0f, context);
  result.transmissionColor = {1, 1, 1};
  if (IHostShaderNode* refraction = inputs[kRefraction].get(); refraction && (refraction->getOutputKinds() & outputkind::kColor)) {
    bool aux = false;
    TColorRGBA c{1, 1, 1, 1};
    if (refraction->sampleColor(c, aux, context) == mcerr::kNoErr) result.transmissionColor = {c.r, c.g, c.b};
  }
  result.refractionIndex = sampleNodeValue(inputs[kRefractionIndex].get(), 1.0f, context);
  return mcerr::kNoErr;
}

NodeRecord SurfaceNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Surface;
  r.children.reserve(10);
  for (size_t i = 0; i < 9; ++i) {
    r.children.push_back(recordNode(inputs[i].get()));
    r.children.back().key = kInputNames[i];
  }
  r.children.push_back(numberRecord(normalStrength, "normalStrength"));
  return r;
}

}  // namespace host
