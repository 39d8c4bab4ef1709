/*
 * Builds, evaluates and reads small expression trees whose leaves are constants and images. The
 * builders fold constants and drop neutral operands as they go, so a tree that stays a node
 * usually depends on an image; evaluate() computes a tree at one texture coordinate with the same
 * arithmetic. On the reading side, valueOf() and colorOf() share one recursive reader that turns
 * node records into such trees, fetches pixels through ImageCache, and falls back to a given
 * default, noting what it could not express.
 */
#include "export/Expression.h"

#include <algorithm>
#include <cmath>

#include "files/PathText.h"
#include "scene/ImageFiles.h"

namespace host::exporting {

namespace {
using K = Expr::Kind;
using T = Expr::Type;
using Triple = std::array<float, 3>;

// evaluate() indexes `args` without checking, so the count must fit the kind: two for Multiply and
// Subtract, three for Mix, one for Level, Clamp and Sqrt.
Expr node(K kind, T type, std::vector<Expr> args) {
  Expr e;
  e.kind = kind;
  e.type = type;
  e.args = std::move(args);
  return e;
}

Expr constantOf(T type, const Triple& v) {
  Expr e;
  e.type = type;
  // A float fills all three components, so the arithmetic below can treat floats and colours alike
  // and a float constant widens to its grey unchanged.
  e.value = type == T::Float ? Triple{v[0], v[0], v[0]} : v;
  return e;
}

T widest(const Expr& a, const Expr& b) { return a.isColor() || b.isColor() ? T::Color : T::Float; }

float levelOf(const Triple& c) { return kLevelWeights[0] * c[0] + kLevelWeights[1] * c[1] + kLevelWeights[2] * c[2]; }
}  // namespace

Expr constantValue(float v) { return constantOf(T::Float, {v, v, v}); }
Expr constantColor(float r, float g, float b) { return constantOf(T::Color, {r, g, b}); }

// The result may still have the type Float when it is not constant, so callers cannot take
// isColor() for granted afterwards.
Expr asColor(Expr a) {
  if (a.isColor()) return a;
  if (a.isConstant()) return constantOf(T::Color, a.value);
  // A float stands for its grey wherever a colour is asked for: the
  // writers convert it there.
  Expr grey = std::move(a);
  return grey;
}

Expr multiply(Expr a, Expr b) {
  const T type = widest(a, b);
  if (a.isConstant() && b.isConstant())
    return constantOf(type, {a.value[0] * b.value[0], a.value[1] * b.value[1], a.value[2] * b.value[2]});
  // One is the unit: the other alone (its type widened by the writers).
  const auto unit = [](const Expr& e) { return e.isConstant() && e.value == Triple{1, 1, 1}; };
  // The type test keeps the result as wide as promised: white times a float image stays a Multiply
  // node of type Color, as returning the image alone would make it a float.
  if (unit(a) && b.type == type) return b;
  if (unit(b) && a.type == type) return a;
  return node(K::Multiply, type, {std::move(a), std::move(b)});
}

Expr subtract(Expr a, Expr b) {
  const T type = widest(a, b);
  if (a.isConstant() && b.isConstant())
    return constantOf(type, {a.value[0] - b.value[0], a.value[1] - b.value[1], a.value[2] - b.value[2]});
  // Only a zero on the right drops out, since 0 - b is not b. Results are not clamped: 0.2 - 0.5
  // stays -0.3 until clamp01() is applied.
  if (b.isConstant() && b.value == Triple{0, 0, 0} && a.type == type) return a;
  return node(K::Subtract, type, {std::move(a), std::move(b)});
}

// A float is its own level and passes through; a colour becomes the weighted sum of its channels.
Expr level(Expr color) {
  if (!color.isColor()) return color;
  if (color.isConstant()) return constantValue(levelOf(color.value));
  return node(K::Level, T::Float, {std::move(color)});
}

Expr clamp01(Expr a) {
  if (a.isConstant()) {
    for (float& c : a.value) c = std::clamp(c, 0.0f, 1.0f);
    return a;
  }
  const T type = a.type;
  return node(K::Clamp, type, {std::move(a)});
}

// t = 0 gives `a` and t = 1 gives `b`. Those two shortcuts apply even when the other side is an
// image, but only if the type remains the wider one. `t` is used as it is, without clamping.
Expr mix(Expr a, Expr b, Expr t) {
  const T type = widest(a, b);
  if (t.isConstant() && t.scalar() == 0.0f && a.type == type) return a;
  if (t.isConstant() && t.scalar() == 1.0f && b.type == type) return b;
  if (a.isConstant() && b.isConstant() && t.isConstant()) {
    const float s = t.scalar();
    return constantOf(type, {a.value[0] + (b.value[0] - a.value[0]) * s, a.value[1] + (b.value[1] - a.value[1]) * s,
                             a.value[2] + (b.value[2] - a.value[2]) * s});
  }
  return node(K::Mix, type, {std::move(a), std::move(b), std::move(t)});
}

// The result is a float taken from the first component, with negative input counted as 0 so that
// no NaN arises.
Expr squareRoot(Expr a) {
  if (a.isConstant()) {
    const float s = std::sqrt(std::max(0.0f, a.scalar()));
    return constantValue(s);
  }
  return node(K::Sqrt, T::Float, {std::move(a)});
}

// The arithmetic has to agree with the folding in the builders above; otherwise a constant input
// and an image of that same constant would come out differently.
Triple evaluate(const Expr& e, float u, float v) {
  switch (e.kind) {
    case K::Constant: return e.value;
    case K::Image: {
      // An image without pixels evaluates to black instead of failing.
      if (!e.pixels) return {0, 0, 0};
      const TColorRGBA c = sampleTexture(*e.pixels, u, v, e.asColor, e.invert);
      return {c.r, c.g, c.b};
    }
    case K::Multiply: {
      const Triple a = evaluate(e.args[0], u, v), b = evaluate(e.args[1], u, v);
      return {a[0] * b[0], a[1] * b[1], a[2] * b[2]};
    }
    case K::Subtract: {
      const Triple a = evaluate(e.args[0], u, v), b = evaluate(e.args[1], u, v);
      return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    }
    case K::Level: {
      const float l = levelOf(evaluate(e.args[0], u, v));
      return {l, l, l};
    }
    case K::Clamp: {
      Triple a = evaluate(e.args[0], u, v);
      for (float& c : a) c = std::clamp(c, 0.0f, 1.0f);
      return a;
    }
    case K::Mix: {
      const Triple a = evaluate(e.args[0], u, v), b = evaluate(e.args[1], u, v);
      // The weight is a float, so its first component stands for all three channels.
      const float t = evaluate(e.args[2], u, v)[0];
      return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    }
    case K::Sqrt: {
      const float s = std::sqrt(std::max(0.0f, evaluate(e.args[0], u, v)[0]));
      return {s, s, s};
    }
  }
  return {0, 0, 0};
}

void imagesOf(const Expr& e, std::vector<const Expr*>& images) {
  if (e.kind == K::Image) {
    // The same file read as a colour and as a value, or inverted and not, counts as separate
    // images because the samples differ. The stored pointers lead into the expression's own tree,
    // which must outlive the list.
    for (const Expr* known : images)
      if (known->path == e.path && known->asColor == e.asColor && known->invert == e.invert) return;
    images.push_back(&e);
    return;
  }
  for (const Expr& a : e.args) imagesOf(a, images);
}

std::shared_ptr<const TextureImage> ImageCache::pixels(const std::string& path, std::string& problem) {
  // Failures are kept as well, so an unreadable file is decoded once and later calls repeat its
  // problem text. The match is on the exact path text, which is why callers pass it through
  // texturePath() first.
  for (const Entry& e : fEntries)
    if (e.path == path) {
      problem = e.problem;
      return e.image;
    }
  DecodedImage decoded = decodeImageFile(path);
  fEntries.push_back(Entry{path, decoded.image, decoded.problem});
  problem = decoded.problem;
  return decoded.image;
}

std::string texturePath(const std::string& moduleText) {
  std::string text = moduleText;
  // Backslashes go first, so that normalPath() sees one kind of separator.
  std::replace(text.begin(), text.end(), '\\', '/');
  return normalPath(text);
}

// ------------------------------------------------------------ reading a tree

namespace {
using F = NodeRecord::Form;

const NodeRecord* child(const NodeRecord& r, const std::string& key) {
  for (const NodeRecord& c : r.children)
    if (c.key == key) return &c;
  return nullptr;
}

std::string describe(const NodeRecord& r) {
  switch (r.form) {
    case F::Component: return "a component \"" + r.code + "\"";
    case F::Foreign: return "a node the host did not make";
    case F::Unknown: return "a node of an unknown form";
    default: return "a node";
  }
}

// The image of a texture record, or null (with a note) when it cannot be read.
std::optional<Expr> imageOf(const NodeRecord& r, bool color, ImageCache& images, ReadNotes& notes) {
  Expr e;
  e.kind = K::Image;
  // Typed as a colour even for a value read, so that level() has channels to weigh.
  e.type = T::Color;
  e.path = texturePath(r.path);
  e.asColor = color;
  e.invert = r.invert;
  std::string problem;
  e.pixels = images.pixels(e.path, problem);
  if (!e.pixels) {
    notes.lost.push_back("image " + e.path + " cannot be read (" + problem + "): the input's default is exported");
    return std::nullopt;
  }
  return e;
}

// Both readers: `color` chooses how the host samples the node.
Expr read(const NodeRecord& r, bool color, const Expr& fallback, ImageCache& images, ReadNotes& notes) {
  switch (r.form) {
    case F::Empty:
    // An empty input, or a bare number where a node is expected, takes the fallback without a
    // note.
    case F::Number: return fallback;
    case F::Constant:
      // The member matching the request is preferred and the other converted: a value of 0.3 read
      // as a colour is the grey (0.3, 0.3, 0.3), and a colour read as a value is its level.
      if (color) {
        if (r.color) return constantColor(r.color->r, r.color->g, r.color->b);
        if (r.value) return constantColor(*r.value, *r.value, *r.value);
      } else {
        if (r.value) return constantValue(*r.value);
        if (r.color) return level(constantColor(r.color->r, r.color->g, r.color->b));
      }
      return fallback;
    case F::Texture: {
      std::optional<Expr> image = imageOf(r, color, images, notes);
      if (!image) return fallback;
      return color ? *image : level(std::move(*image));
    }
    case F::Operator: {
      // "smin" subtracts; any other operator code multiplies.
      const bool difference = r.code == "smin";
      // An absent operand takes the neutral element, not the caller's fallback: x - 0 and x * 1
      // both leave x.
      const float unit = difference ? 0.0f : 1.0f;
      const Expr unitExpr = color ? constantColor(unit, unit, unit) : constantValue(unit);
      const NodeRecord empty;
      Expr a = read(r.children.size() > 0 ? r.children[0] : empty, color, unitExpr, images, notes);
      Expr b = read(r.children.size() > 1 ? r.children[1] : empty, color, unitExpr, images, notes);
      if (color) {
        a = asColor(std::move(a));
        b = asColor(std::move(b));
      }
      return difference ? subtract(std::move(a), std::move(b)) : multiply(std::move(a), std::move(b));
    }
    // Stands for its first child, with the caller's fallback passed on.
    case F::Duplicate: return r.children.empty() ? fallback : read(r.children.front(), color, fallback, images, notes);
    case F::Component: {
      if (r.code == "stuv") {
        const NodeRecord* inner = child(r, "shch");
        return inner ? read(*inner, color, fallback, images, notes) : fallback;
      }
      if (r.code == "tran") {
        // The node answers by what is asked: its weight from "Sh00" as a value, its tint from
        // "Sh01" as a colour. Its own defaults, 0 and white, replace the caller's fallback.
        if (!color) {
          const NodeRecord* weight = child(r, "Sh00");
          return weight ? read(*weight, false, constantValue(0), images, notes) : constantValue(0);
        }
        const NodeRecord* all = child(r, "useA");
        // A nonzero "useA" makes the tint white, whatever "Sh01" holds.
        if (all && all->form == F::Number && all->number != 0) return constantColor(1, 1, 1);
        const NodeRecord* tint = child(r, "Sh01");
        return tint ? read(*tint, true, constantColor(1, 1, 1), images, notes) : constantColor(1, 1, 1);
      }
      if (r.code == "IORS") {
        const NodeRecord* index = child(r, "IORV");
        // A missing index, or one that is not a plain number, reads as 1.
        const float n = index && index->form == F::Number ? static_cast<float>(index->number) : 1.0f;
        return color ? constantColor(n, n, n) : constantValue(n);
      }
      break;
    }
    default: break;
  }
  // Reached by forms without a case above and by components with other codes; the cases that
  // return have made their own note where one is due.
  notes.lost.push_back(describe(r) + " where a " + std::string(color ? "colour" : "value") +
                       " is read: its default is exported");
  return fallback;
}
}  // namespace

Expr valueOf(const NodeRecord& r, float fallback, ImageCache& images, ReadNotes& notes) {
  return read(r, false, constantValue(fallback), images, notes);
}

Expr colorOf(const NodeRecord& r, const Expr& fallback, ImageCache& images, ReadNotes& notes) {
  // asColor() turns a constant float fallback into a grey, so a default may be given in either
  // type.
  return asColor(read(r, true, fallback, images, notes));
}

}  // namespace host::exporting
