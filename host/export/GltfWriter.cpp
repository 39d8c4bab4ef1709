/*
 * Builds one glTF document and one binary buffer from a list of materials. writeGltf walks the
 * materials in order and puts each input to a single Writer, which answers with a factor, a
 * texture of an image file as it stands, or a texture of an image baked from the expression. The
 * Writer lives for the whole export, so materials that read the same file share its texture entry.
 * The meshes share one sphere, made after the loop. The JSON parts are joined at the end, and the
 * buffer is written before the glTF file that names it.
 */
#include "export/GltfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "core/HostJson.h"
#include "export/ExportFolder.h"
#include "files/PathText.h"

namespace host::exporting {

namespace {
using K = Expr::Kind;
using Triple = std::array<float, 3>;
constexpr float kPi = 3.14159265358979f;

// ------------------------------------------------------------ the sphere

struct Sphere {
  // The four vertex attributes one after another, not interleaved, then the 16-bit indices. The
  // offsets below are byte positions in this array and go straight into the buffer views.
  std::vector<uint8> bytes;
  size_t vertices = 0, indices = 0;
  size_t positionOffset = 0, normalOffset = 0, tangentOffset = 0, uvOffset = 0, indexOffset = 0;
};

// Appends the four bytes of `x` as they lie in memory. glTF buffers are little-endian, so this
// holds on a little-endian machine.
void put(std::vector<uint8>& out, float x) {
  uint8 b[4];
  std::memcpy(b, &x, 4);
  out.insert(out.end(), b, b + 4);
}

// Fills the attributes into separate arrays first and then copies them out block by block, because
// each buffer view covers one attribute. With 32 rings and 64 segments there are 33 x 65 = 2145
// vertices and 32 x 64 x 6 = 12288 indices; the normals then start at byte 25740 and the indices
// at byte 102960.
Sphere makeSphere() {
  Sphere s;
  // u runs 0..2 once round (0 at the left silhouette seen from +z, 1 at
  // the right), v 0..1 from the bottom pole up: the material ball's.
  std::vector<float> pos, nor, tan, uv;
  // Both loops run to their limit inclusive. The last segment lies where the first one does but
  // carries u = 2 instead of 0, so the texture does not run backwards across the seam.
  for (int ring = 0; ring <= kSphereRings; ++ring) {
    const float v = static_cast<float>(ring) / kSphereRings;
    const float y = -std::cos(kPi * v), r = std::sin(kPi * v);
    for (int seg = 0; seg <= kSphereSegments; ++seg) {
      const float u = 2.0f * static_cast<float>(seg) / kSphereSegments;
      // At u = 0.5 on the equator this gives x = 0 and z = 1, the point facing a viewer on +z; u =
      // 0 gives x = -1, the left edge.
      const float x = -std::cos(kPi * u) * r, z = std::sin(kPi * u) * r;
      const float l = std::sqrt(x * x + y * y + z * z);
      pos.insert(pos.end(), {x, y, z});
      // The length is 1 up to rounding. The test only guards the division; a zero length would
      // take a straight up or down normal instead.
      if (l > 0) nor.insert(nor.end(), {x / l, y / l, z / l});
      else nor.insert(nor.end(), {0, y < 0 ? -1.0f : 1.0f, 0});
      // Along +u; the bitangent, cross(normal, tangent), runs up (+v).
      tan.insert(tan.end(), {std::sin(kPi * u), 0.0f, std::cos(kPi * u), 1.0f});
      // glTF counts v from the top of the image, so the bottom pole (v = 0) is written as 1.
      uv.insert(uv.end(), {u, 1.0f - v});
    }
  }
  s.vertices = pos.size() / 3;
  s.positionOffset = 0;
  for (float f : pos) put(s.bytes, f);
  // Each offset is taken just before its block is appended, so these lines must keep this order.
  // The float blocks are multiples of 4 bytes long, which keeps every offset aligned as glTF asks.
  s.normalOffset = s.bytes.size();
  for (float f : nor) put(s.bytes, f);
  s.tangentOffset = s.bytes.size();
  for (float f : tan) put(s.bytes, f);
  s.uvOffset = s.bytes.size();
  for (float f : uv) put(s.bytes, f);
  s.indexOffset = s.bytes.size();
  // Vertices per ring, one more than the segments because of the doubled seam. The index sums
  // below depend on it.
  const int row = kSphereSegments + 1;
  for (int ring = 0; ring < kSphereRings; ++ring)
    for (int seg = 0; seg < kSphereSegments; ++seg) {
      // `a` and `b` are neighbours on one ring, `c` and `d` the vertices above them. The first
      // quad is 0, 1, 65, 66. The highest index is 32 x 65 + 64 = 2144; raising the ring or
      // segment count must keep it below 65535, or the 16-bit casts wrap.
      const uint16 a = static_cast<uint16>(ring * row + seg), b = static_cast<uint16>(a + 1),
                   c = static_cast<uint16>(a + row), d = static_cast<uint16>(c + 1);
      // Counter-clockwise seen from outside.
      for (uint16 i : {a, b, d, a, d, c}) {
        // Low byte first, written by hand so that the order does not depend on the machine. At the
        // poles one triangle of each quad has no area, which does no harm.
        s.bytes.push_back(static_cast<uint8>(i & 0xFF));
        s.bytes.push_back(static_cast<uint8>(i >> 8));
        ++s.indices;
      }
    }
  return s;
}

Json numbers(std::initializer_list<double> list) {
  Json a = Json::array();
  for (double d : list) a.push(Json::number(d));
  return a;
}

// ------------------------------------------------------------ materials

bool readableAsIs(const std::string& path) {
  // Core glTF takes only PNG and JPEG images. The test goes by the file name's ending, in any
  // case, and not by the contents: "Wood.PNG" passes, "wood.tga" is baked.
  const std::string lower = lowerAscii(path);
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const size_t n = std::strlen(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// Hands out texture indices and collects the `textures` and `images` lists of the document. The
// input methods return false when ExportImages fails, and problem() then holds the reason; a
// texture index is to be used only after true.
class Writer {
 public:
  Writer(ExportImages& images) : fImages(images) {
    fTextures = Json::array();
    fImageList = Json::array();
  }

  // A texture of the image file at `relative` (once each).
  int textureFor(const std::string& relative) {
    // The position in fUris is the image index and the texture index alike, since the three lists
    // grow together. A second request for a file returns the first index; the second distinct file
    // gets 1.
    for (size_t i = 0; i < fUris.size(); ++i)
      if (fUris[i] == relative) return static_cast<int>(i);
    fUris.push_back(relative);
    Json image = Json::object();
    // Only the JSON carries the percent-encoded form. fUris keeps the plain one, so the search
    // above compares like with like.
    image.set("uri", Json::string(percentEncoded(relative)));
    fImageList.push(std::move(image));
    Json texture = Json::object();
    // All textures name sampler 0, the single one writeGltf adds when anyTexture() is true.
    texture.set("sampler", Json::integer(0));
    texture.set("source", Json::integer(static_cast<long long>(fUris.size() - 1)));
    fTextures.push(std::move(texture));
    return static_cast<int>(fUris.size() - 1);
  }

  // An sRGB colour input: a factor, and a texture or -1. An image read as
  // a colour, alone or times a constant of at most `maxFactor`, is used as
  // it is; anything else is baked (with `alpha` in a fourth channel when
  // given).
  bool color(const Expr& e, const std::string& stem, float maxFactor, const Expr* alpha, Triple& factor,
             int& texture) {
    // Both results are reset first, because the caller passes the same variables for several
    // inputs. A texture of -1 tells it to write none, and a baked image leaves the factor at 1.
    texture = -1;
    factor = {1, 1, 1};
    // A constant needs no image unless a varying alpha must go with it. The factor is returned
    // unclamped: emission may pass 1, and the caller decides what to do with the excess.
    if (e.isConstant() && !alpha) {
      factor = e.isColor() ? e.value : Triple{e.value[0], e.value[0], e.value[0]};
      return true;
    }
    const Expr* image = nullptr;
    Triple scale{1, 1, 1};
    // glTF decodes its colour textures from sRGB by itself, so only a file meant to be read that
    // way can be used directly. Raw or inverted ones must be baked.
    const auto direct = [](const Expr& x) { return x.kind == K::Image && x.asColor && !x.invert && readableAsIs(x.path); };
    if (direct(e)) image = &e;
    else if (e.kind == K::Multiply && direct(e.args[0]) && e.args[1].isConstant()) image = &e.args[0], scale = e.args[1].value;
    else if (e.kind == K::Multiply && direct(e.args[1]) && e.args[0].isConstant()) image = &e.args[1], scale = e.args[0].value;
    // A factor outside 0..`maxFactor` cannot be written, so it is baked into the pixels instead.
    // An image times (0.5, 0.5, 0.5) keeps its file and returns 0.5; times 1.5 under a limit of 1
    // it is baked, each product cut at 1.
    if (image && !alpha && *std::max_element(scale.begin(), scale.end()) <= maxFactor &&
        *std::min_element(scale.begin(), scale.end()) >= 0.0f) {
      std::string relative;
      if (!fImages.reference(image->path, relative, fProblem)) return false;
      factor = scale;
      texture = textureFor(relative);
      return true;
    }
    // The alpha's expression counts for the size as well, since both end up in the same image.
    std::vector<const Expr*> sources{&e};
    if (alpha) sources.push_back(alpha);
    int w = 1, h = 1;
    bakeSize(sources, w, h);
    std::string relative;
    const bool ok = fImages.bake(
        stem, w, h, alpha ? 4 : 3,
        [&](float u, float v) {
          // evaluate() gives linear values, while glTF decodes the colour channels from sRGB, so
          // they are clamped and encoded here. Alpha is read without decoding and is therefore
          // stored as it is.
          const Triple c = evaluate(e, u, v);
          const float a = alpha ? evaluate(*alpha, u, v)[0] : 1.0f;
          return std::array<float, 4>{linearToSrgb(std::clamp(c[0], 0.0f, 1.0f)),
                                      linearToSrgb(std::clamp(c[1], 0.0f, 1.0f)),
                                      linearToSrgb(std::clamp(c[2], 0.0f, 1.0f)), a};
        },
        relative, fProblem);
    if (!ok) return false;
    texture = textureFor(relative);
    noteBaked(stem, e);
    return true;
  }

  // Data channels baked into one image: each channel's expression (a
  // float, or a colour giving that channel), or 1.
  bool data(const std::string& stem, const std::array<const Expr*, 3>& channels, int& texture) {
    // For inputs glTF reads without sRGB decoding, so the values go in unencoded. `texture` is set
    // only on success. Callers give at least one channel.
    std::vector<const Expr*> sources;
    for (const Expr* c : channels)
      if (c) sources.push_back(c);
    int w = 1, h = 1;
    bakeSize(sources, w, h);
    std::string relative;
    const bool ok = fImages.bake(
        stem, w, h, 3,
        [&](float u, float v) {
          std::array<float, 4> p{1, 1, 1, 1};
          // A colour expression yields the component of its own channel, a float yields the same
          // number wherever it stands. Passing one normal map three times thus copies its R, G and
          // B, while passing one float three times gives grey.
          for (size_t i = 0; i < 3; ++i)
            if (channels[i]) p[i] = evaluate(*channels[i], u, v)[channels[i]->isColor() ? i : 0];
          return p;
        },
        relative, fProblem);
    if (!ok) return false;
    texture = textureFor(relative);
    return true;
  }

  // The normal texture: the normal map as it is, or baked (inverted, in a
  // format glTF does not read, or from a bump's height).
  bool normal(const ExportMaterial& m, const std::string& stem, int& texture, float& scale) {
    // The defaults for a material with neither map nor bump: texture stays -1 and the caller
    // writes no normalTexture.
    scale = m.normalStrength;
    texture = -1;
    if (m.normal.kind == NormalInput::Kind::NormalMap) {
      const Expr& map = m.normal.map;
      // Inversion exists only in evaluate(), so an inverted map has to be baked even when its
      // format is readable. In both cases the strength stays in `scale`, because the pixels do not
      // contain it.
      if (!map.invert && readableAsIs(map.path)) {
        std::string relative;
        if (!fImages.reference(map.path, relative, fProblem)) return false;
        texture = textureFor(relative);
        return true;
      }
      return data(stem, {&map, &map, &map}, texture);
    }
    if (m.normal.kind != NormalInput::Kind::Bump) return true;
    // The host's bump: the height's slope along u and v (each running half
    // way round the unit ball, a length of pi) tilts the normal by
    // kBumpDepth x strength x slope.
    const Expr& height = m.normal.height;
    int w = 1, h = 1;
    bakeSize({&height}, w, h);
    // One texel of the baked image in texture coordinates, used as the step between neighbouring
    // height samples.
    const float du = 1.0f / static_cast<float>(w), dv = 1.0f / static_cast<float>(h);
    const float k = kBumpDepth * m.normalStrength;
    std::string relative;
    const bool ok = fImages.bake(
        stem, w, h, 3,
        [&](float u, float v) {
          const float h0 = evaluate(height, u, v)[0];
          // Forward difference divided by the distance on the ball. At a width of 256 a rise of
          // 0.01 per texel gives 0.01 x 256 / pi, a slope of about 0.81.
          const float su = (evaluate(height, u + du, v)[0] - h0) / (du * kPi);
          const float sv = (evaluate(height, u, v + dv)[0] - h0) / (dv * kPi);
          // The normal leans away from the rising side, hence the minus signs. With z fixed at 1
          // the length is at least 1, so the division below cannot fail on a flat height.
          float x = -k * su, y = -k * sv, z = 1.0f;
          const float l = std::sqrt(x * x + y * y + z * z);
          x /= l, y /= l, z /= l;
          // Packs -1..1 into 0..1 as normal textures are stored; a flat height becomes (0.5, 0.5,
          // 1).
          return std::array<float, 4>{0.5f * x + 0.5f, 0.5f * y + 0.5f, 0.5f * z + 0.5f, 1.0f};
        },
        relative, fProblem);
    if (!ok) return false;
    texture = textureFor(relative);
    scale = 1.0f;  // the strength is in the baked slopes
    return true;
  }

  Json textures() const { return fTextures; }
  Json imageList() const { return fImageList; }
  bool anyTexture() const { return !fUris.empty(); }
  const std::string& problem() const { return fProblem; }
  // Moves the notes out and leaves the list empty, so that calling it once per material gives each
  // one its own notes only.
  std::vector<std::string> takeBaked() { return std::move(fBaked); }

 private:
  // Adds one note per high-range image that `e` reads. Images whose pixels could not be decoded
  // are passed over, as there is nothing to ask.
  void noteBaked(const std::string& stem, const Expr& e) {
    std::vector<const Expr*> images;
    imagesOf(e, images);
    for (const Expr* image : images)
      if (image->pixels && image->pixels->highRange())
        fBaked.push_back("glTF: " + stem + ": a high-range image baked into 8 bits");
  }

  // Held by reference: the ExportImages passed in must outlive the Writer.
  ExportImages& fImages;
  Json fTextures, fImageList;
  std::vector<std::string> fUris;
  std::string fProblem;
  std::vector<std::string> fBaked;
};

Json textureInfo(int texture) {
  Json t = Json::object();
  t.set("index", Json::integer(texture));
  return t;
}

// Exact tests on constants only. An image that happens to be all white or all black does not
// count, so its input is still written.
bool isWhite(const Expr& e) { return e.isConstant() && e.value == Triple{1, 1, 1}; }
bool isBlack(const Expr& e) { return e.isConstant() && e.value == Triple{0, 0, 0}; }
// JSON has no notation for infinity or NaN, and std::clamp would let NaN through. Both become 0,
// so an infinite value does not end up as 1.
float clamped(float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; }

// Names what the mapping in writeGltf changes or folds, and must be kept in step with it. The
// notes without the "glTF:" prefix are worded as in the MaterialX writer. High-range images are
// noted separately, while baking.
std::vector<std::string> gltfLosses(const ExportMaterial& m) {
  std::vector<std::string> lost;
  if (m.metalReflection && !m.metalnessIsZero())
    lost.emplace_back("the metal shader's reflection layer: folded into metalness");
  if (m.hasTwoLobes()) lost.emplace_back("the second specular lobe: one lobe of the lobes' mixed roughness");
  if (m.hasSubsurface())
    lost.emplace_back("glTF: subsurface: the base colour mixed towards the subsurface colour by the amount");
  if (m.hasCoat()) lost.emplace_back("the top coat: a GGX coat for its GTR1 lobe, untinted by the reflectivity");
  if (m.hasTransmission())
    lost.emplace_back("glTF: the transmission tint: the base colour mixed towards it by the transmission");
  return lost;
}
}  // namespace

// Material i, mesh i, node i and lost[i] belong together by index. `lost` is cleared first,
// whereas `written` is only appended to. When an input fails, the function returns before writing
// the buffer or the glTF file.
bool writeGltf(const std::string& folder, const std::string& gltfName, const std::vector<ExportMaterial>& materials,
               ExportImages& images, std::vector<std::vector<std::string>>& lost, std::vector<std::string>& written,
               std::string& problem) {
  Writer w(images);
  // A set, so an extension used by several materials is listed once.
  std::set<std::string> used;
  Json materialList = Json::array(), meshes = Json::array(), nodes = Json::array(), sceneNodes = Json::array();
  lost.clear();

  for (size_t i = 0; i < materials.size(); ++i) {
    const ExportMaterial& m = materials[i];
    // The leading index keeps the baked images apart when two materials have the same name or
    // none.
    const std::string stem = std::to_string(i) + "-" + safeStem(m.name.value_or("unnamed"));
    std::vector<std::string> what = m.lost;
    for (std::string& l : gltfLosses(m)) what.push_back(std::move(l));

    Json mat = Json::object();
    mat.set("name", Json::string(m.name.value_or("unnamed")));
    Json pbr = Json::object();
    // Base colour, with the subsurface colour blended in (glTF has no
    // subsurface of its own), towards the transmission tint as far as the
    // surface lets light through (glTF tints what it lets through by the
    // base colour), and the opacity as its alpha.
    Expr base = m.hasSubsurface() ? mix(asColor(m.color), asColor(m.subsurfaceColor), m.subsurfaceAmount) : m.color;
    // Applied after the subsurface blend, so at full transmission the base is the tint alone. Both
    // blends work per channel: 0.8 mixed towards 0.4 by 0.25 gives 0.7. The clamp keeps the weight
    // from overshooting either colour.
    if (m.hasTransmission()) base = mix(asColor(std::move(base)), asColor(m.transmissionTint), clamp01(m.transmission));
    Triple factor;
    int texture = -1;
    // A constant opacity goes into the factor's alpha and leaves the colour free to use its file
    // directly. A varying one is baked into the fourth channel, and the factor's alpha stays 1 so
    // that it is not applied twice.
    const bool opaqueConstant = m.opacity.isConstant();
    if (!w.color(base, stem + "-base", 1.0f, opaqueConstant ? nullptr : &m.opacity, factor, texture)) {
      problem = w.problem();
      return false;
    }
    const float alpha = opaqueConstant ? clamped(m.opacity.scalar()) : 1.0f;
    pbr.set("baseColorFactor", numbers({clamped(factor[0]), clamped(factor[1]), clamped(factor[2]), alpha}));
    if (texture >= 0) pbr.set("baseColorTexture", textureInfo(texture));
    const Expr roughness = m.roughness();
    // glTF keeps both values in one texture, roughness in green and metalness in blue, so if
    // either varies both are baked. A constant metalness of 1 beside a roughness image just fills
    // blue with 1. The factors are then left out, as glTF takes them as 1.
    if (roughness.isConstant() && m.metalness.isConstant()) {
      pbr.set("metallicFactor", Json::number(clamped(m.metalness.scalar())));
      pbr.set("roughnessFactor", Json::number(clamped(roughness.scalar())));
    } else {
      const Expr metal = clamp01(m.metalness);
      if (!w.data(stem + "-metal-rough", {nullptr, &roughness, &metal}, texture)) {
        problem = w.problem();
        return false;
      }
      pbr.set("metallicRoughnessTexture", textureInfo(texture));
    }
    mat.set("pbrMetallicRoughness", std::move(pbr));

    float scale = 1.0f;
    // `texture` may still hold the metal-rough index here; normal() sets it back to -1 before
    // anything else.
    if (!w.normal(m, stem + "-normal", texture, scale)) {
      problem = w.problem();
      return false;
    }
    if (texture >= 0) {
      Json n = textureInfo(texture);
      // 1 is glTF's default and is left out.
      if (scale != 1.0f) n.set("scale", Json::number(scale));
      mat.set("normalTexture", std::move(n));
    }
    if (m.occlusion) {
      // Baked even when constant, since glTF has no plain occlusion value. glTF reads red only;
      // the same value in all three channels makes a grey image.
      const Expr ao = clamp01(*m.occlusion);
      if (!w.data(stem + "-occlusion", {&ao, &ao, &ao}, texture)) {
        problem = w.problem();
        return false;
      }
      mat.set("occlusionTexture", textureInfo(texture));
    }
    Json extensions = Json::object();
    // Black is glTF's default emission, so nothing is written for it.
    if (!isBlack(m.emission)) {
      // The very high limit lets a bright constant stay in the factor instead of being cut at 1 in
      // a baked image; the strength below takes it up.
      if (!w.color(m.emission, stem + "-emission", 1.0e9f, nullptr, factor, texture)) {
        problem = w.problem();
        return false;
      }
      // emissiveFactor may not pass 1, so the excess moves into the strength extension. A factor
      // of (4, 2, 0) becomes a strength of 4 and a factor of (1, 0.5, 0). At 1 or below it is kept
      // as it is and no extension is written.
      const float strongest = std::max({factor[0], factor[1], factor[2]});
      const float strength = strongest > 1.0f ? strongest : 1.0f;
      mat.set("emissiveFactor", numbers({clamped(factor[0] / strength), clamped(factor[1] / strength),
                                         clamped(factor[2] / strength)}));
      if (texture >= 0) mat.set("emissiveTexture", textureInfo(texture));
      if (strength > 1.0f) {
        Json e = Json::object();
        e.set("emissiveStrength", Json::number(strength));
        extensions.set("KHR_materials_emissive_strength", std::move(e));
      }
    }
    // Without this glTF treats the material as opaque and ignores the alpha written above.
    if (!m.isOpaque()) mat.set("alphaMode", Json::string("BLEND"));

    // The reflectivity rule: F0 = 0.45 K, as a tint of the dielectric's F0.
    const Expr tint = m.specularF0Tint();
    // White is the extension's default, so a neutral tint needs no extension.
    if (!isWhite(tint)) {
      // The tint may pass 1 (F0 above the index's): the image holds it as a
      // fraction of its limit, the factor the limit.
      Json s = Json::object();
      if (!w.color(m.specularF0Unit(), stem + "-specular", 1.0f, nullptr, factor, texture)) {
        problem = w.problem();
        return false;
      }
      // The fraction is clamped before the limit is multiplied in, so the written factor may
      // exceed 1: a fraction of 0.5 with a limit of 1.6 gives 0.8, a fraction of 1 gives 1.6.
      const float limit = m.specularF0Limit();
      s.set("specularColorFactor", numbers({clamped(factor[0]) * limit, clamped(factor[1]) * limit,
                                            clamped(factor[2]) * limit}));
      if (texture >= 0) s.set("specularColorTexture", textureInfo(texture));
      extensions.set("KHR_materials_specular", std::move(s));
    }
    // A reader assumes 1.5 when the extension is absent, so any other index has to be written.
    if (m.dielectricIndex() != 1.5f) {
      Json ior = Json::object();
      ior.set("ior", Json::number(m.dielectricIndex()));
      extensions.set("KHR_materials_ior", std::move(ior));
    }
    if (m.hasCoat()) {
      Json c = Json::object();
      const Expr weight = clamp01(m.coatWeight);
      if (weight.isConstant()) {
        c.set("clearcoatFactor", Json::number(weight.scalar()));
      } else {
        if (!w.data(stem + "-coat", {&weight, &weight, &weight}, texture)) {
          problem = w.problem();
          return false;
        }
        // The factor multiplies the texture and defaults to 0, so without this 1 the coat would
        // vanish. The same holds for the coat roughness and the transmission below.
        c.set("clearcoatFactor", Json::number(1));
        c.set("clearcoatTexture", textureInfo(texture));
      }
      const Expr coatRoughness = m.coatRoughness();
      if (coatRoughness.isConstant()) {
        c.set("clearcoatRoughnessFactor", Json::number(clamped(coatRoughness.scalar())));
      } else {
        // glTF takes the coat's weight from red and its roughness from green. Filling all three
        // channels serves both.
        if (!w.data(stem + "-coat-rough", {&coatRoughness, &coatRoughness, &coatRoughness}, texture)) {
          problem = w.problem();
          return false;
        }
        c.set("clearcoatRoughnessFactor", Json::number(1));
        c.set("clearcoatRoughnessTexture", textureInfo(texture));
      }
      extensions.set("KHR_materials_clearcoat", std::move(c));
    }
    if (m.hasTransmission()) {
      Json t = Json::object();
      const Expr weight = clamp01(m.transmission);
      if (weight.isConstant()) {
        t.set("transmissionFactor", Json::number(weight.scalar()));
      } else {
        if (!w.data(stem + "-transmission", {&weight, &weight, &weight}, texture)) {
          problem = w.problem();
          return false;
        }
        t.set("transmissionFactor", Json::number(1));
        t.set("transmissionTexture", textureInfo(texture));
      }
      extensions.set("KHR_materials_transmission", std::move(t));
    }
    // The names must be collected before the next line moves the object away.
    for (const auto& [name, value] : extensions.members()) used.insert(name);
    if (!extensions.members().empty()) mat.set("extensions", std::move(extensions));
    // Taken once all inputs of this material are done and before the list is written out, so the
    // baking notes reach both the file and `lost`.
    for (std::string& b : w.takeBaked()) what.push_back(std::move(b));
    Json extras = Json::object();
    Json lostJson = Json::array();
    for (const std::string& l : what) lostJson.push(Json::string(l));
    extras.set("lost", std::move(lostJson));
    mat.set("extras", std::move(extras));
    materialList.push(std::move(mat));
    lost.push_back(std::move(what));

    // Its sphere.
    Json attributes = Json::object();
    // The numbers are positions in the accessor list built below: 0 to 3 for the attributes, 4 for
    // the indices. They are the same for every mesh, which is how one sphere serves them all.
    attributes.set("POSITION", Json::integer(0));
    attributes.set("NORMAL", Json::integer(1));
    attributes.set("TANGENT", Json::integer(2));
    attributes.set("TEXCOORD_0", Json::integer(3));
    Json primitive = Json::object();
    primitive.set("attributes", std::move(attributes));
    primitive.set("indices", Json::integer(4));
    primitive.set("material", Json::integer(static_cast<long long>(i)));
    Json primitives = Json::array();
    primitives.push(std::move(primitive));
    Json mesh = Json::object();
    mesh.set("name", Json::string(m.name.value_or("unnamed")));
    mesh.set("primitives", std::move(primitives));
    meshes.push(std::move(mesh));
    Json node = Json::object();
    node.set("name", Json::string(m.name.value_or("unnamed")));
    node.set("mesh", Json::integer(static_cast<long long>(i)));
    // The third sphere stands at x = 5. With a radius of 1 the spacing leaves a gap of 0.5 between
    // neighbours.
    if (i > 0) node.set("translation", numbers({kSphereSpacing * static_cast<double>(i), 0, 0}));
    nodes.push(std::move(node));
    sceneNodes.push(Json::integer(static_cast<long long>(i)));
  }

  const Sphere sphere = makeSphere();
  // "scene.gltf" gives "scene.bin". A name without a dot is kept whole, since substr then runs to
  // its end.
  const std::string binName = gltfName.substr(0, gltfName.find_last_of('.')) + ".bin";
  Json doc = Json::object();
  Json asset = Json::object();
  asset.set("version", Json::string("2.0"));
  asset.set("generator", Json::string("pbr-host export"));
  doc.set("asset", std::move(asset));
  if (!used.empty()) {
    Json list = Json::array();
    for (const std::string& name : used) list.push(Json::string(name));
    doc.set("extensionsUsed", std::move(list));
  }
  // glTF forbids empty arrays, so with no materials the document holds only its asset block and no
  // buffer file is written.
  if (!materials.empty()) {
    doc.set("scene", Json::integer(0));
    Json scene = Json::object();
    scene.set("nodes", std::move(sceneNodes));
    Json scenes = Json::array();
    scenes.push(std::move(scene));
    doc.set("scenes", std::move(scenes));
    doc.set("nodes", std::move(nodes));
    doc.set("meshes", std::move(meshes));
    doc.set("materials", std::move(materialList));
    Json buffer = Json::object();
    buffer.set("uri", Json::string(percentEncoded(binName)));
    buffer.set("byteLength", Json::integer(static_cast<long long>(sphere.bytes.size())));
    Json buffers = Json::array();
    buffers.push(std::move(buffer));
    doc.set("buffers", std::move(buffers));
    Json views = Json::array();
    // A stride of 0 means none is written: glTF allows a stride on vertex data but not on indices.
    const auto view = [&](size_t offset, size_t length, int target, int stride) {
      Json v = Json::object();
      v.set("buffer", Json::integer(0));
      v.set("byteOffset", Json::integer(static_cast<long long>(offset)));
      v.set("byteLength", Json::integer(static_cast<long long>(length)));
      if (stride) v.set("byteStride", Json::integer(stride));
      v.set("target", Json::integer(target));
      views.push(std::move(v));
    };
    const size_t n = sphere.vertices;
    // The lengths follow from the layout: three floats take 12 bytes, four take 16, two take 8,
    // and an index takes 2. The order of these calls gives the view numbers used by the accessors.
    view(sphere.positionOffset, n * 12, 34962, 12);
    view(sphere.normalOffset, n * 12, 34962, 12);
    view(sphere.tangentOffset, n * 16, 34962, 16);
    view(sphere.uvOffset, n * 8, 34962, 8);
    view(sphere.indexOffset, sphere.indices * 2, 34963, 0);
    doc.set("bufferViews", std::move(views));
    Json accessors = Json::array();
    // A null `min` or `max` is left out. glTF demands the bounds only for positions, which on a
    // unit sphere are -1 and 1.
    const auto accessor = [&](int viewIndex, int componentType, size_t count, const char* type, Json min, Json max) {
      Json a = Json::object();
      a.set("bufferView", Json::integer(viewIndex));
      a.set("componentType", Json::integer(componentType));
      a.set("count", Json::integer(static_cast<long long>(count)));
      a.set("type", Json::string(type));
      if (min.kind() == Json::Kind::Array) a.set("min", std::move(min));
      if (max.kind() == Json::Kind::Array) a.set("max", std::move(max));
      accessors.push(std::move(a));
    };
    accessor(0, 5126, n, "VEC3", numbers({-1, -1, -1}), numbers({1, 1, 1}));
    accessor(1, 5126, n, "VEC3", Json::null(), Json::null());
    accessor(2, 5126, n, "VEC4", Json::null(), Json::null());
    accessor(3, 5126, n, "VEC2", Json::null(), Json::null());
    accessor(4, 5123, sphere.indices, "SCALAR", Json::null(), Json::null());
    doc.set("accessors", std::move(accessors));
    // Added only when something refers to it, again to avoid empty arrays. The sphere's u runs to
    // 2, so the wrap mode decides what its second half shows.
    if (w.anyTexture()) {
      Json sampler = Json::object();
      sampler.set("magFilter", Json::integer(9729));
      sampler.set("minFilter", Json::integer(9987));
      sampler.set("wrapS", Json::integer(10497));
      sampler.set("wrapT", Json::integer(10497));
      Json samplers = Json::array();
      samplers.push(std::move(sampler));
      doc.set("samplers", std::move(samplers));
      doc.set("textures", w.textures());
      doc.set("images", w.imageList());
    }
  }

  // The buffer goes first, so a failure here leaves no new glTF file that points to a missing
  // buffer. `written` receives a name only after its write has succeeded.
  if (!materials.empty()) {
    const std::string bytes(reinterpret_cast<const char*>(sphere.bytes.data()), sphere.bytes.size());
    if (!writeWholeFile(folder + "/" + binName, bytes)) {
      problem = "cannot write " + binName + " into " + folder;
      return false;
    }
    written.push_back(binName);
  }
  if (!writeWholeFile(folder + "/" + gltfName, doc.pretty() + "\n")) {
    problem = "cannot write " + gltfName + " into " + folder;
    return false;
  }
  written.push_back(gltfName);
  return true;
}

}  // namespace host::exporting
