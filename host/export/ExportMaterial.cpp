/*
 * Turns a shader's node tree into an ExportMaterial and derives physically based inputs from it.
 * readMaterial() finds the lighting model, takes the surface shader beneath it, and reads their
 * inputs through valueOf() and colorOf(), with a default for inputs that are absent; readNormal()
 * sorts the normal input into a normal map, a bump height or nothing. The order of reads matters,
 * as some inputs depend on others read before them. What cannot be carried over is gathered as
 * text in `lost`. The member functions then compute roughness, specular and coat expressions on
 * demand from the stored inputs.
 */
#include "export/ExportMaterial.h"

#include <algorithm>
#include <cmath>

namespace host::exporting {

namespace {
using F = NodeRecord::Form;

const NodeRecord* child(const NodeRecord& r, const std::string& key) {
  for (const NodeRecord& c : r.children)
    if (c.key == key) return &c;
  return nullptr;
}

// The shared empty record lets callers chain lookups without null tests. It is static because the
// returned reference must outlive the call.
const NodeRecord& childOrEmpty(const NodeRecord& r, const std::string& key) {
  static const NodeRecord empty;
  const NodeRecord* c = child(r, key);
  return c ? *c : empty;
}

// The lighting model under "stuv" wrappers, or null.
const NodeRecord* lightingModel(const NodeRecord& root) {
  const NodeRecord* r = &root;
  // Looks at no more than 16 nodes, so a longer chain of wrappers counts as having no lighting
  // model.
  for (int depth = 0; r && depth < 16; ++depth) {
    if (r->form != F::Component) return nullptr;
    if (r->code == "Crvl") return r;
    if (r->code != "stuv") return nullptr;
    r = child(*r, "shch");
  }
  return nullptr;
}

// Reflectance at normal incidence against air: an index of 1.5 gives (0.5 / 2.5)^2 = 0.04.
double f0OfIndex(double n) {
  const double r = (n - 1.0) / (n + 1.0);
  return r * r;
}

// Leaves m.normal as it was when nothing bends the normal. The metalness must already be in `m`,
// because the "PBRn" case asks for it.
void readNormal(const NodeRecord& r, ExportMaterial& m, ImageCache& images, ReadNotes& notes) {
  switch (r.form) {
    case F::Empty: return;
    case F::Component:
      if (r.code == "nmap") {
        const NodeRecord* map = child(r, "TMap");
        if (!map || map->form != F::Texture) return;  // yields the unbent normal
        Expr image;
        image.kind = Expr::Kind::Image;
        image.type = Expr::Type::Color;
        image.path = texturePath(map->path);
        image.invert = map->invert;
        std::string problem;
        image.pixels = images.pixels(image.path, problem);
        if (!image.pixels) {
          notes.lost.push_back("normal map " + image.path + " cannot be read (" + problem + "): no normal map is exported");
          return;
        }
        m.normal.kind = NormalInput::Kind::NormalMap;
        m.normal.map = std::move(image);
        return;
      }
      if (r.code == "PBRn") {
        // The metal normal: its normal, without the jitter it adds.
        const NodeRecord& inner = childOrEmpty(r, "Sh00");
        // The jitter is a loss only where there may be metal; a metalness read from an image
        // counts as such, whatever its pixels hold.
        if (!m.metalnessIsZero()) m.lost.push_back("the metal normal's random jitter (rough metal scatter)");
        if (inner.form == F::Empty) return;
        // The metal normal asks its input for a vector only: a height under
        // it bends nothing, in the host as in the export.
        if (inner.form == F::Component && inner.code == "nmap") return readNormal(inner, m, images, notes);
        return;
      }
      if (r.code == "stuv") return readNormal(childOrEmpty(r, "shch"), m, images, notes);
      break;
    default: break;
  }
  // A node that yields a value or a colour is a bump height.
  Expr height = valueOf(r, 0.0f, images, notes);
  // An unreadable height image ends here too: it falls back to the constant 0, with its note
  // already made.
  if (height.isConstant()) return;  // a flat height bends nothing
  m.normal.kind = NormalInput::Kind::Bump;
  m.normal.height = std::move(height);
}
}  // namespace

bool ExportMaterial::metalnessIsZero() const { return metalness.isConstant() && metalness.scalar() == 0.0f; }

// With one lobe this is 1 - g. With g = 0.7, a second glossiness of 0.2 and q = 0.75, the
// roughnesses 0.3 and 0.8 mix to 0.8 + (0.3 - 0.8) x 0.75 = 0.425.
Expr ExportMaterial::roughness() const {
  Expr r1 = subtract(constantValue(1), glossiness);
  if (!hasTwoLobes()) return clamp01(std::move(r1));
  Expr r2 = subtract(constantValue(1), *lobe2Glossiness);
  // The first lobe weighs q, the second 1 - q.
  return clamp01(mix(std::move(r2), std::move(r1), *lobeRatio));
}

// A refraction index counts only when it is constant, above 1 and used by a surface that
// transmits. The result is therefore above 1, which keeps the division in specularF0Limit() away
// from zero.
float ExportMaterial::dielectricIndex() const {
  if (refractionIndex.isConstant() && refractionIndex.scalar() > 1.0f && hasTransmission())
    return refractionIndex.scalar();
  return 1.5f;
}

// At the index 1.5 this is 1 / 0.04 = 25.
float ExportMaterial::specularF0Limit() const { return static_cast<float>(1.0 / f0OfIndex(dielectricIndex())); }

Expr ExportMaterial::specularF0Unit() const {
  // F0 = 0.2 K, at most 1: the tint 0.2 K / F0(index) over its limit.
  return clamp01(multiply(asColor(reflectivity), constantValue(static_cast<float>(kReflectivityToF0))));
}

// K = 0.2 at the index 1.5 gives 0.04 x 25 = 1, an untinted dielectric; K = 1 gives 0.2 x 25 = 5,
// so a tint may exceed 1.
Expr ExportMaterial::specularF0Tint() const { return multiply(specularF0Unit(), constantValue(specularF0Limit())); }

Expr ExportMaterial::coatRoughness() const {
  // GTR1's alpha a = 0.1 - 0.099 cg, taken as a GGX alpha (roughness
  // squared).
  Expr alpha = subtract(constantValue(0.1f), multiply(constantValue(0.099f), coatGlossiness));
  // A coat glossiness of 1 gives alpha 0.001 and roughness about 0.032; a glossiness of 0 gives
  // 0.1 and about 0.316.
  return squareRoot(clamp01(std::move(alpha)));
}

ExportMaterial readMaterial(const NodeRecord& root, const std::optional<std::string>& name,
                            const std::vector<std::string>& missing, ImageCache& images) {
  ExportMaterial m;
  m.name = name;
  ReadNotes notes;
  const NodeRecord* lighting = lightingModel(root);
  static const NodeRecord empty;
  // Without a lighting model the root itself is tried as the surface, and the model's inputs are
  // read from an empty record, which yields their defaults.
  const NodeRecord& surface = lighting ? childOrEmpty(*lighting, "Sh00") : root;
  const NodeRecord& model = lighting ? *lighting : empty;
  if (!lighting) m.lost.push_back("the tree has no lighting model at its root: the host's default lighting is assumed");
  if (surface.form != F::Surface && surface.form != F::Empty)
    notes.lost.push_back("the lighting model's surface is not the host's surface shader: its defaults are exported");
  const NodeRecord& s = surface.form == F::Surface ? surface : empty;

  m.color = colorOf(childOrEmpty(s, "color"), constantColor(0.5f, 0.5f, 0.5f), images, notes);
  m.opacity = valueOf(childOrEmpty(s, "opacity"), 1.0f, images, notes);
  m.reflectivity = colorOf(childOrEmpty(s, "reflectivity"), constantColor(0, 0, 0), images, notes);
  m.glossiness = valueOf(childOrEmpty(s, "glossiness"), 0.0f, images, notes);
  m.emission = colorOf(childOrEmpty(s, "emission"), constantColor(0, 0, 0), images, notes);
  if (const NodeRecord* strength = child(s, "normalStrength"); strength && strength->form == F::Number)
    m.normalStrength = static_cast<float>(strength->number);

  // Read before the normal, since readNormal() calls metalnessIsZero().
  m.metalness = valueOf(childOrEmpty(model, "Sh01"), 0.0f, images, notes);
  readNormal(childOrEmpty(s, "normal"), m, images, notes);
  if (const NodeRecord& ao = childOrEmpty(model, "Sh02"); ao.form != F::Empty) {
    Expr occlusion = valueOf(ao, 1.0f, images, notes);
    // A constant of 1 or more darkens nothing, so the occlusion stays unset.
    if (!(occlusion.isConstant() && occlusion.scalar() >= 1.0f)) m.occlusion = std::move(occlusion);
  }
  if (child(model, "Sh03") && childOrEmpty(model, "Sh03").form != F::Empty)
    m.lost.push_back("anisotropy (no format here carries the lighting model's own)");
  m.coatWeight = valueOf(childOrEmpty(model, "Sh04"), 0.0f, images, notes);
  m.coatGlossiness = valueOf(childOrEmpty(model, "Sh05"), 0.5f, images, notes);
  m.subsurfaceAmount = valueOf(childOrEmpty(model, "Sh06"), 0.0f, images, notes);
  // The surface colour is the fallback here, so m.color has to be read first.
  m.subsurfaceColor = colorOf(childOrEmpty(model, "Sh07"), m.color, images, notes);
  if (childOrEmpty(model, "Sh08").form != F::Empty && childOrEmpty(model, "Sh09").form != F::Empty) {
    // -1 marks the second lobe as off. A constant at or below it in either input drops both, so
    // hasTwoLobes() never sees half a pair.
    Expr g2 = valueOf(childOrEmpty(model, "Sh08"), -1.0f, images, notes);
    Expr q = valueOf(childOrEmpty(model, "Sh09"), -1.0f, images, notes);
    const bool off = (g2.isConstant() && g2.scalar() <= -1.0f) || (q.isConstant() && q.scalar() <= -1.0f);
    if (!off) {
      m.lobe2Glossiness = std::move(g2);
      m.lobeRatio = std::move(q);
    }
  }

  // The host's layers: the metal's reflection, what the surface lets through.
  if (const NodeRecord& reflection = childOrEmpty(s, "reflection"); reflection.form != F::Empty) {
    if (reflection.form == F::Component && reflection.code == "PBRm")
      m.metalReflection = true;
    else
      m.lost.push_back("the surface's reflection input (a mirror layer the host adds): not exported");
  }
  const NodeRecord& refraction = childOrEmpty(s, "refraction");
  // The one refraction node is read twice, as a value for the weight and as a colour for the tint;
  // a "tran" node answers the two from different children.
  m.transmission = valueOf(refraction, 0.0f, images, notes);
  m.transmissionTint = refraction.form == F::Empty ? constantColor(1, 1, 1)
                                                   : colorOf(refraction, constantColor(1, 1, 1), images, notes);
  m.refractionIndex = valueOf(childOrEmpty(s, "refractionIndex"), 1.0f, images, notes);
  if (!m.refractionIndex.isConstant()) {
    m.lost.push_back("a refraction index that varies over the surface: 1.5 is exported");
    m.refractionIndex = constantValue(1.5f);
  }

  for (const std::string& path : missing)
    m.lost.push_back("image " + texturePath(path) + " is missing: the module's fallback is exported in its place");
  // The readers' notes go last, after the losses recorded directly above.
  for (std::string& note : notes.lost) m.lost.push_back(std::move(note));
  // Once each, in the order met.
  std::vector<std::string> once;
  // Reading one node for two inputs can note the same loss twice. The search runs over `once`,
  // since texts already taken from m.lost have been moved out.
  for (std::string& text : m.lost)
    if (std::find(once.begin(), once.end(), text) == once.end()) once.push_back(std::move(text));
  m.lost = std::move(once);
  return m;
}

}  // namespace host::exporting
