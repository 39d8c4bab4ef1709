/*
 * Turns one material into the text of a MaterialX document that describes it twice, as a
 * standard_surface and as an open_pbr_surface. A Writer translates the input expressions into
 * nodes, arguments before the nodes that read them, and remembers what it has made so both
 * surfaces can connect to the same nodes. The surfaces are written into streams of their own while
 * those nodes pile up in the Writer. Only when all inputs have succeeded are the nodes, surfaces
 * and materials joined, in that order; otherwise the reason is returned and the text is left
 * untouched.
 */
#include "export/MaterialXWriter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/HostJson.h"

namespace host::exporting {

namespace {
using K = Expr::Kind;

// Valid UTF-8 with every character XML allows; the rest are dropped.
std::string xmlEscaped(const std::string& text) {
  const std::string s = validUtf8(text);
  std::string out;
  for (char c : s) {
    // The cast matters: where char is signed, the bytes of non-ASCII letters are negative and
    // would be dropped as control characters. A carriage return is dropped here too.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A plain line break inside an attribute would be read back as a space; the character
      // reference survives.
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

// Infinity and NaN have no form in a MaterialX value and are written as 0.
std::string num(float x) { return formatNumber(static_cast<double>(std::isfinite(x) ? x : 0.0f)); }

// One document being written: its nodes, named n1, n2, ... in order.
class Writer {
 public:
  Writer(ExportImages& images) : fImages(images) {}

  // An input of a node: its value, or a connection to a node made for it.
  // `type` is "float", "color3" or "vector3".
  bool input(std::ostringstream& out, const std::string& name, const std::string& type, const Expr& e) {
    // Making the operand may append nodes to fNodes, which is why `out` has to be a different
    // stream. On failure nothing is written to `out`.
    std::string value, nodeName;
    if (!operand(e, type, value, nodeName)) return false;
    out << "    <input name=\"" << name << "\" type=\"" << type << "\" ";
    // operand() leaves the node name empty for a constant, and that alone decides between a value
    // and a connection.
    if (!nodeName.empty()) out << "nodename=\"" << nodeName << "\" />\n";
    else out << "value=\"" << value << "\" />\n";
    return true;
  }
  // An input connected to a node made elsewhere.
  static void connection(std::ostringstream& out, const std::string& name, const std::string& type,
                         const std::string& node) {
    out << "    <input name=\"" << name << "\" type=\"" << type << "\" nodename=\"" << node << "\" />\n";
  }
  // Writes the name and the value unescaped, so they must be generated names and formatted
  // numbers, not text from the material.
  static void constant(std::ostringstream& out, const std::string& name, const std::string& type,
                       const std::string& value) {
    out << "    <input name=\"" << name << "\" type=\"" << type << "\" value=\"" << value << "\" />\n";
  }

  // The normal map or bump node for the surfaces' normal input, or "".
  bool normalNode(const ExportMaterial& m, std::string& name) {
    // An empty name together with true means the material has neither map nor bump, and the
    // surfaces then get no normal input.
    name.clear();
    if (m.normal.kind == NormalInput::Kind::NormalMap) {
      std::string image;
      // Asking for vector3 keeps the map raw: imageNode decodes sRGB only for color3.
      if (!imageNode(m.normal.map, "vector3", image)) return false;
      // The name is taken after the image's nodes have been made, so numbers rise in the order of
      // the text: a plain map is n1 and its normalmap n2.
      name = next();
      std::ostringstream n;
      n << "  <normalmap name=\"" << name << "\" type=\"vector3\">\n";
      connection(n, "in", "vector3", image);
      constant(n, "scale", "float", num(m.normalStrength));
      n << "  </normalmap>\n";
      fNodes += n.str();
    } else if (m.normal.kind == NormalInput::Kind::Bump) {
      std::string height, heightNode;
      if (!operand(m.normal.height, "float", height, heightNode)) return false;
      name = next();
      std::ostringstream n;
      n << "  <bump name=\"" << name << "\" type=\"vector3\">\n";
      if (heightNode.empty()) constant(n, "height", "float", height);
      else connection(n, "height", "float", heightNode);
      // The node has a single scale, so the host's bump depth and the material's strength are
      // multiplied into it.
      constant(n, "scale", "float", num(kBumpDepth * m.normalStrength));
      n << "  </bump>\n";
      fNodes += n.str();
    }
    return true;
  }

  const std::string& nodes() const { return fNodes; }
  const std::string& problem() const { return fProblem; }

 private:
  std::string next() { return "n" + std::to_string(++fCount); }

  // Writes a constant in the type its reader wants. A float 0.5 read as a colour becomes three
  // times 0.5; a colour read as a float gives its first channel.
  static std::string valueText(const Expr& e, const std::string& type) {
    if (type == "float") return num(e.isColor() ? e.value[0] : e.scalar());
    const float r = e.value[0], g = e.isColor() ? e.value[1] : e.value[0], b = e.isColor() ? e.value[2] : e.value[0];
    return num(r) + ", " + num(g) + ", " + num(b);
  }

  // `e` as an operand of `type`: a value text, or the name of its node.
  bool operand(const Expr& e, const std::string& type, std::string& value, std::string& nodeName) {
    // A constant returns without touching `nodeName`, so callers must pass it in empty; they use
    // that to tell the two results apart.
    if (e.isConstant()) {
      value = valueText(e, type);
      return true;
    }
    std::string own;
    if (!exprNode(e, own)) return false;
    const std::string ownType = e.isColor() ? "color3" : "float";
    if (ownType == type) {
      nodeName = own;
      return true;
    }
    // A float where a colour is read: its grey.
    nodeName = next();
    // The convert node is not remembered in fMade. A second colour reader of the same float shares
    // the float's node but gets its own convert.
    std::ostringstream n;
    n << "  <convert name=\"" << nodeName << "\" type=\"" << type << "\">\n";
    connection(n, "in", ownType, own);
    n << "  </convert>\n";
    fNodes += n.str();
    return true;
  }

  bool imageNode(const Expr& e, const std::string& type, std::string& name) {
    std::string file;
    if (!fImages.reference(e.path, file, fProblem)) return false;
    // An inverted image is read raw, taken from 1, and only then decoded.
    const bool decode = e.asColor && type == "color3";
    // The document's colour space is linear, so a file without this mark is read as stored. On an
    // inverted image the mark would decode before the subtraction, and the result would differ
    // from what the host samples.
    const std::string space = decode && !e.invert ? " colorspace=\"srgb_texture\"" : "";
    std::string image = next();
    std::ostringstream n;
    n << "  <image name=\"" << image << "\" type=\"" << type << "\">\n";
    n << "    <input name=\"file\" type=\"filename\" value=\"" << xmlEscaped(file) << "\"" << space << " />\n";
    n << "  </image>\n";
    name = image;
    // `name` moves along the chain, so readers connect to its last node: for an inverted colour
    // the image is n1, the subtraction n2 and the decoding n3. A stored 0.2 becomes 0.8 and is
    // then decoded.
    if (e.invert) {
      const std::string inverted = next();
      const std::string one = type == "float" ? "1" : "1, 1, 1";
      n << "  <subtract name=\"" << inverted << "\" type=\"" << type << "\">\n";
      constant(n, "in1", type, one);
      connection(n, "in2", type, image);
      n << "  </subtract>\n";
      name = inverted;
      if (decode) {
        const std::string linear = next();
        n << "  <srgb_texture_to_lin_rec709 name=\"" << linear << "\" type=\"color3\">\n";
        connection(n, "in", "color3", inverted);
        n << "  </srgb_texture_to_lin_rec709>\n";
        name = linear;
      }
    }
    fNodes += n.str();
    return true;
  }

  // A node per distinct expression: the two surfaces share what they read.
  bool exprNode(const Expr& e, std::string& name) {
    // Finds an earlier node by the expression's key, so equal expressions share a node even if
    // they are separate objects. A node is remembered only after it was made successfully.
    const std::string key = keyOf(e);
    for (const auto& [known, node] : fMade)
      if (known == key) {
        name = node;
        return true;
      }
    if (!makeNode(e, name)) return false;
    fMade.emplace_back(key, name);
    return true;
  }

  // Spells out the whole tree: kind number, type letter, own data, then the arguments in brackets.
  // The sRGB image a.png times a grey of 0.5 gives "2c(1ca.png|srgb(),0c0.5, 0.5, 0.5(),)". Any
  // new field of Expr that changes the result has to go in here, or different expressions would
  // share a node.
  static std::string keyOf(const Expr& e) {
    std::string k = std::to_string(static_cast<int>(e.kind)) + (e.isColor() ? "c" : "f");
    if (e.kind == K::Constant) k += valueText(e, e.isColor() ? "color3" : "float");
    if (e.kind == K::Image) k += e.path + (e.asColor ? "|srgb" : "|raw") + (e.invert ? "|inv" : "");
    k += "(";
    for (const Expr& a : e.args) k += keyOf(a) + ",";
    return k + ")";
  }

  // Works bottom-up: operand() makes the arguments' nodes, which go into fNodes at once, while
  // this node waits in `n` until the end. A node therefore stands after the ones it reads.
  bool makeNode(const Expr& e, std::string& name) {
    const std::string type = e.isColor() ? "color3" : "float";
    std::ostringstream n;
    switch (e.kind) {
      // operand() writes constants as values before it comes this far, so this case is not met on
      // that path.
      case K::Constant: return false;  // written as a value
      case K::Image: return imageNode(e, "color3", name);
      case K::Multiply:
      case K::Subtract: {
        std::string a, an, b, bn;
        // Both arguments are asked for in the result's type, so a float factor of a colour turns
        // into grey first.
        if (!operand(e.args[0], type, a, an) || !operand(e.args[1], type, b, bn)) return false;
        name = next();
        const char* op = e.kind == K::Multiply ? "multiply" : "subtract";
        n << "  <" << op << " name=\"" << name << "\" type=\"" << type << "\">\n";
        if (an.empty()) constant(n, "in1", type, a); else connection(n, "in1", type, an);
        if (bn.empty()) constant(n, "in2", type, b); else connection(n, "in2", type, bn);
        n << "  </" << op << ">\n";
        break;
      }
      case K::Level: {
        std::string c, cn;
        // Connects to `cn` without testing it. That relies on level() having folded a constant
        // argument; the clamp and the square root below count on their own folding in the same
        // way.
        if (!operand(e.args[0], "color3", c, cn)) return false;
        const std::string vector = next();
        n << "  <convert name=\"" << vector << "\" type=\"vector3\">\n";
        connection(n, "in", "color3", cn);
        n << "  </convert>\n";
        name = next();
        n << "  <dotproduct name=\"" << name << "\" type=\"float\">\n";
        connection(n, "in1", "vector3", vector);
        // The level is a weighted sum, written as a dot product on vectors. The colour (0.5, 1, 0)
        // gives 0.5 x 0.1 + 1 x 0.6 = 0.65.
        constant(n, "in2", "vector3",
                 num(kLevelWeights[0]) + ", " + num(kLevelWeights[1]) + ", " + num(kLevelWeights[2]));
        n << "  </dotproduct>\n";
        break;
      }
      case K::Clamp: {
        std::string a, an;
        if (!operand(e.args[0], type, a, an)) return false;
        name = next();
        n << "  <clamp name=\"" << name << "\" type=\"" << type << "\">\n";
        connection(n, "in", type, an);
        constant(n, "low", type, type == "float" ? "0" : "0, 0, 0");
        constant(n, "high", type, type == "float" ? "1" : "1, 1, 1");
        n << "  </clamp>\n";
        break;
      }
      case K::Mix: {
        std::string a, an, b, bn, t, tn;
        if (!operand(e.args[0], type, a, an) || !operand(e.args[1], type, b, bn) || !operand(e.args[2], "float", t, tn))
          return false;
        name = next();
        n << "  <mix name=\"" << name << "\" type=\"" << type << "\">\n";
        // MaterialX mixes from `bg` to `fg`, so the second argument is the foreground and the
        // first the background. Swapping them would turn the weight round: from 0.8 to 0.4 by 0.25
        // is 0.7, not 0.5. Any of the three may be a constant here, so each is tested.
        if (bn.empty()) constant(n, "fg", type, b); else connection(n, "fg", type, bn);
        if (an.empty()) constant(n, "bg", type, a); else connection(n, "bg", type, an);
        if (tn.empty()) constant(n, "mix", "float", t); else connection(n, "mix", "float", tn);
        n << "  </mix>\n";
        break;
      }
      case K::Sqrt: {
        std::string a, an;
        if (!operand(e.args[0], "float", a, an)) return false;
        name = next();
        n << "  <sqrt name=\"" << name << "\" type=\"float\">\n";
        connection(n, "in", "float", an);
        n << "  </sqrt>\n";
        break;
      }
    }
    fNodes += n.str();
    return true;
  }

  ExportImages& fImages;
  std::vector<std::pair<std::string, std::string>> fMade;  // expression key, node name
  // Finished XML in the order the nodes were made; it is complete only after the last input of
  // both surfaces.
  std::string fNodes;
  std::string fProblem;
  int fCount = 0;
};

// Joins the notes with semicolons, as in "lost: a; b". The result is not escaped; the caller does
// that before using it as an attribute.
std::string docText(const std::vector<std::string>& lost) {
  if (lost.empty()) return "nothing lost";
  std::string text = "lost: ";
  for (size_t i = 0; i < lost.size(); ++i) text += (i ? "; " : "") + lost[i];
  return text;
}
}  // namespace

// Describes what materialXDocument leaves out or approximates, and must change together with it.
// It returns only the writer's own notes; those in m.lost are put in front by the caller.
std::vector<std::string> materialXLosses(const ExportMaterial& m) {
  std::vector<std::string> lost;
  if (m.occlusion) lost.emplace_back("MaterialX: ambient occlusion (the surfaces have no input for it)");
  if (m.metalReflection && !m.metalnessIsZero())
    lost.emplace_back("the metal shader's reflection layer: folded into metalness");
  if (m.hasTwoLobes()) lost.emplace_back("the second specular lobe: one lobe of the lobes' mixed roughness");
  if (m.hasSubsurface()) lost.emplace_back("MaterialX: subsurface: the surfaces' own scattering for the lighting model's blend");
  if (m.hasCoat()) lost.emplace_back("the top coat: a GGX coat for its GTR1 lobe, untinted by the reflectivity");
  if (m.normal.kind == NormalInput::Kind::Bump) lost.emplace_back("MaterialX: the bump's depth, as the bump node scales it");
  // The same test as `emits` in materialXDocument, so the note appears exactly when an emission is
  // written.
  if (!(m.emission.isConstant() && m.emission.value == std::array<float, 3>{0, 0, 0}))
    lost.emplace_back("MaterialX: open_pbr_surface emission in nits: luminance 1 stands for the glow as it is");
  return lost;
}

bool materialXDocument(const ExportMaterial& m, ExportImages& images, std::string& text, std::string& problem) {
  Writer w(images);
  // MaterialX names: letters, digits and "_".
  std::string base = safeStem(m.name.value_or("unnamed"));
  // Two kinds of name are built on this base, SR_ for surfaces and M_ for materials, with
  // "_openpbr" added for the second of each.
  std::replace(base.begin(), base.end(), '-', '_');
  std::vector<std::string> lost = m.lost;
  for (std::string& l : materialXLosses(m)) lost.push_back(std::move(l));

  std::string normal;
  // From here on `ok` carries the first failure along. Each later step is skipped by the &&, so
  // the stored problem stays the one that caused it.
  bool ok = w.normalNode(m, normal);
  const Expr roughness = m.roughness();
  // F0 = 0.2 K. The surfaces' specular colour scales the whole Fresnel
  // curve, so a constant K sets the index that gives its largest channel
  // and tints by K over that channel; a K that varies (and one beside a
  // refraction index, which bends light) tints F0 of the index, up to 1.
  Expr specularTint = clamp01(m.specularF0Tint());
  float index = m.dielectricIndex();
  // For a constant K the index is worked back from F0. With a transmission the index must stay the
  // material's own, and a varying K has no single index; both keep the tint set above.
  if (m.reflectivity.isConstant() && !m.hasTransmission()) {
    const std::array<float, 3> k = asColor(m.reflectivity).value;
    const float largest = std::max({k[0], k[1], k[2]});
    // The upper bound keeps the division below away from zero: at an F0 of 1 the index would be
    // infinite, at 0.98 it is about 198.
    const float f0 = std::clamp(static_cast<float>(kReflectivityToF0) * largest, 0.0f, 0.98f);
    if (largest > 0.0f && f0 > 0.0f) {
      // Inverts F0 = ((n - 1) / (n + 1)) squared. An F0 of 0.04 has the root 0.2 and gives 1.2 /
      // 0.8 = 1.5.
      index = (1.0f + std::sqrt(f0)) / (1.0f - std::sqrt(f0));
      // Dividing by the largest channel leaves only the hue, as the strength is already in the
      // index: K = (0.5, 0.25, 0) gives (1, 0.5, 0). Negative channels are cut to 0.
      specularTint = constantColor(std::max(0.0f, k[0] / largest), std::max(0.0f, k[1] / largest),
                                   std::max(0.0f, k[2] / largest));
    } else {
      // No positive reflectivity: a black tint switches the dielectric reflection off, and the
      // index keeps its earlier value.
      specularTint = constantColor(0, 0, 0);
    }
  }
  const Expr coatRoughness = m.coatRoughness();
  // standard_surface takes opacity as a colour, open_pbr_surface as a float, so the second surface
  // reads m.opacity itself.
  const Expr opacity = asColor(m.opacity);
  const bool emits = !(m.emission.isConstant() && m.emission.value == std::array<float, 3>{0, 0, 0});
  const std::string ior = num(index);

  // One stream per surface, because each input may still add nodes that must come before both
  // surfaces in the document.
  std::ostringstream ss, op;
  ss << "  <standard_surface name=\"SR_" << base << "\" type=\"surfaceshader\">\n";
  Writer::constant(ss, "base", "float", "1");
  ok = ok && w.input(ss, "base_color", "color3", m.color);
  ok = ok && w.input(ss, "metalness", "float", m.metalness);
  Writer::constant(ss, "specular", "float", "1");
  ok = ok && w.input(ss, "specular_color", "color3", specularTint);
  ok = ok && w.input(ss, "specular_roughness", "float", roughness);
  Writer::constant(ss, "specular_IOR", "float", ior);
  if (m.hasCoat()) {
    ok = ok && w.input(ss, "coat", "float", m.coatWeight);
    ok = ok && w.input(ss, "coat_roughness", "float", coatRoughness);
  }
  if (m.hasSubsurface()) {
    ok = ok && w.input(ss, "subsurface", "float", m.subsurfaceAmount);
    ok = ok && w.input(ss, "subsurface_color", "color3", m.subsurfaceColor);
  }
  if (m.hasTransmission()) {
    ok = ok && w.input(ss, "transmission", "float", m.transmission);
    ok = ok && w.input(ss, "transmission_color", "color3", m.transmissionTint);
  }
  if (emits) {
    Writer::constant(ss, "emission", "float", "1");
    ok = ok && w.input(ss, "emission_color", "color3", m.emission);
  }
  // Left out for an opaque material, where the surface's default already fits.
  if (!m.isOpaque()) ok = ok && w.input(ss, "opacity", "color3", opacity);
  if (!normal.empty()) Writer::connection(ss, "normal", "vector3", normal);
  ss << "  </standard_surface>\n";

  op << "  <open_pbr_surface name=\"SR_" << base << "_openpbr\" type=\"surfaceshader\">\n";
  Writer::constant(op, "base_weight", "float", "1");
  // The second surface asks for the same expressions again and mostly gets the nodes made for the
  // first. An input changed in one surface usually needs the same change in the other.
  ok = ok && w.input(op, "base_color", "color3", m.color);
  ok = ok && w.input(op, "base_metalness", "float", m.metalness);
  Writer::constant(op, "specular_weight", "float", "1");
  ok = ok && w.input(op, "specular_color", "color3", specularTint);
  ok = ok && w.input(op, "specular_roughness", "float", roughness);
  Writer::constant(op, "specular_ior", "float", ior);
  if (m.hasCoat()) {
    ok = ok && w.input(op, "coat_weight", "float", m.coatWeight);
    ok = ok && w.input(op, "coat_roughness", "float", coatRoughness);
  }
  if (m.hasSubsurface()) {
    ok = ok && w.input(op, "subsurface_weight", "float", m.subsurfaceAmount);
    ok = ok && w.input(op, "subsurface_color", "color3", m.subsurfaceColor);
  }
  if (m.hasTransmission()) {
    ok = ok && w.input(op, "transmission_weight", "float", m.transmission);
    ok = ok && w.input(op, "transmission_color", "color3", m.transmissionTint);
  }
  if (emits) {
    Writer::constant(op, "emission_luminance", "float", "1");
    ok = ok && w.input(op, "emission_color", "color3", m.emission);
  }
  if (!m.isOpaque()) ok = ok && w.input(op, "geometry_opacity", "float", m.opacity);
  if (!normal.empty()) Writer::connection(op, "geometry_normal", "vector3", normal);
  op << "  </open_pbr_surface>\n";
  // Checked once for all inputs. The half-written streams are simply dropped.
  if (!ok) {
    problem = w.problem();
    return false;
  }

  const std::string doc = xmlEscaped(docText(lost));
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Declares the plain numbers and unmarked files to be linear; sRGB images carry their own mark.
  out << "<materialx version=\"1.39\" colorspace=\"lin_rec709\">\n";
  std::string title = xmlEscaped(m.name.value_or("(unnamed)"));
  // XML does not allow "--" inside a comment. The replacement contains no hyphen, so the loop
  // ends: "a---b" becomes "a__-b".
  for (size_t at; (at = title.find("--")) != std::string::npos;) title.replace(at, 2, "__");
  out << "  <!-- " << title << ", exported by pbr-host -->\n";
  out << w.nodes() << ss.str() << op.str();
  // Both materials carry the same list of losses, so it can be read whichever of the two is used.
  out << "  <surfacematerial name=\"M_" << base << "\" type=\"material\" doc=\"" << doc << "\">\n";
  Writer::connection(out, "surfaceshader", "surfaceshader", "SR_" + base);
  out << "  </surfacematerial>\n";
  out << "  <surfacematerial name=\"M_" << base << "_openpbr\" type=\"material\" doc=\"" << doc << "\">\n";
  Writer::connection(out, "surfaceshader", "surfaceshader", "SR_" + base + "_openpbr");
  out << "  </surfacematerial>\n";
  out << "</materialx>\n";
  text = out.str();
  return true;
}

}  // namespace host::exporting
