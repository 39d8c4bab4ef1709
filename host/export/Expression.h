// What one input of a material computes, as the host samples it: a small
// expression of constants, images and the operators the module's trees use
// (products, differences, the colour level of a colour used as a value),
// plus the few the export's own rules add (clamp, mix, square root). Both
// writers turn it into their format: MaterialX with one node per operator,
// glTF with a factor, an image, or an image baked from the whole
// expression.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scene/NodeRecord.h"
#include "scene/TextureImage.h"

namespace host::exporting {

// The weights of the host's colour level (a colour used as a value).
constexpr std::array<float, 3> kLevelWeights{0.1f, 0.6f, 0.3f};

struct Expr {
  enum class Kind {
    Constant,  // value[0] (a float) or value (a colour)
    Image,     // the file at `path`: sRGB-decoded when `asColor`, raw otherwise
    Multiply,  // args[0] x args[1]
    Subtract,  // args[0] - args[1]
    Level,     // a float: the colour level of colour args[0]
    Clamp,     // args[0] clamped to 0..1
    Mix,       // args[0] + (args[1] - args[0]) x args[2] (a float)
    Sqrt,      // the square root of float args[0]
  };
  enum class Type { Float, Color };
  Kind kind = Kind::Constant;
  Type type = Type::Float;
  std::array<float, 3> value{0, 0, 0};
  std::string path;      // Image: lexically normal, "/" separators
  bool asColor = false;  // Image: sampled as a colour (sRGB) or as data
  bool invert = false;   // Image: each stored value taken from its maximum first
  std::shared_ptr<const TextureImage> pixels;  // Image: decoded, when it could be
  std::vector<Expr> args;

  bool isConstant() const { return kind == Kind::Constant; }
  bool isColor() const { return type == Type::Color; }
  float scalar() const { return value[0]; }
};

Expr constantValue(float v);
Expr constantColor(float r, float g, float b);
// The operators, folded when every operand is a constant; a float operand
// of a colour operator stands for the grey of it.
Expr multiply(Expr a, Expr b);
Expr subtract(Expr a, Expr b);
Expr level(Expr color);
Expr clamp01(Expr a);
Expr mix(Expr a, Expr b, Expr t);
Expr squareRoot(Expr a);
// A float as the grey colour of it (a colour stays as it is).
Expr asColor(Expr a);

// The expression's value at texture coordinates (u, v) (v upwards, as the
// host's), sampling its images as the host does; an image without pixels
// reads 0.
std::array<float, 3> evaluate(const Expr& e, float u, float v);
// The images it reads, once each, in the order met.
void imagesOf(const Expr& e, std::vector<const Expr*>& images);

// What reading an input saw that the export cannot carry: nodes of a kind
// the host samples as nothing here, images that cannot be read.
struct ReadNotes {
  std::vector<std::string> lost;
};

// The decoded images of one export, by path (each file decoded once).
class ImageCache {
 public:
  // The pixels of `path`, or null with the reason in `problem`.
  std::shared_ptr<const TextureImage> pixels(const std::string& path, std::string& problem);

 private:
  struct Entry {
    std::string path;
    std::shared_ptr<const TextureImage> image;
    std::string problem;
  };
  std::vector<Entry> fEntries;
};

// An input read as the host samples it: as a value (`valueOf`) or as a
// colour (`colorOf`), with `fallback` where the host would use its default
// (an empty input, a node that yields neither).
Expr valueOf(const NodeRecord& r, float fallback, ImageCache& images, ReadNotes& notes);
Expr colorOf(const NodeRecord& r, const Expr& fallback, ImageCache& images, ReadNotes& notes);

// The path of a texture as the file layer reads it: "\" turned into "/",
// then lexically normal.
std::string texturePath(const std::string& moduleText);

}  // namespace host::exporting
