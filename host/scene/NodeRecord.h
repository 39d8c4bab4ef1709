// What a recorded node tree says, typed: the one reader of the tree the
// module asked the host for. A node says what it was made from (its
// record(); recordNode in HostNode.h reads a live tree), readPrintedNode
// reads the printed form back, and nodeJson prints a record as the import
// output shows it.
// Whoever walks a tree (the readable tree, the page, the texture decoder,
// the preview's search for the lighting model) walks a NodeRecord and switches on its form, so a new form of node is
// taught here and the compiler points at every walk that misses it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MCCore.h"
#include "RenderRecords.h"
#include "core/HostJson.h"

class IHostShaderNode;
class I3DExShader;

namespace host {

class HostTexture;

struct NodeRecord {
  enum class Form {
    Empty,      // an empty reference (and a texture map node without a texture)
    Constant,   // what it was given: a value, a colour, a vector (the probe: any of them)
    Texture,    // a texture, or a texture map node on one
    Operator,   // `code` ("smul", "smin") of its two operands
    Duplicate,  // what `duplicate` returned, of its one child
    Surface,    // the surface shader: its inputs by name, then "normalStrength"
    Component,  // a component of class `code`: its parameters by key, in the order first set
    Number,     // a number where a node may stand (a parameter, the normal strength)
    Foreign,    // a node the host did not make
    Unknown,    // read back from a printed form that is none of the above (`printed`)
  };
  Form form = Form::Empty;
  // Under its parent: the surface input's name or the parameter's key; empty
  // for an operand, the original of a duplicate and a root.
  std::string key;

  std::optional<real32> value;      // Constant
  std::optional<TColor3> color;     // Constant
  std::optional<TVector3> vector;   // Constant
  std::string path;                 // Texture: the text set on its file object
  bool invert = false;              // Texture
  HostTexture* texture = nullptr;   // Texture, read from a live tree (null when read back)
  // Read from a live tree (null when read back): the node recorded, and for
  // a Component that is one of the module's shaders, that shader.
  IHostShaderNode* node = nullptr;
  I3DExShader* shader = nullptr;
  std::string code;                 // Operator, Component: the four characters
  double number = 0;                // Number
  std::vector<NodeRecord> children; // Operator, Duplicate, Surface, Component
  Json printed;                     // Unknown
};

// A number where a node may stand.
NodeRecord numberRecord(double number, std::string key = {});
// The printed form of a record: the NODE forms of the import output.
Json nodeJson(const NodeRecord& record);
// The same appended to `out` as nodeJson(record).pretty(indent, depth)
// prints it, without the tree of Json values.
void writeNodeJson(std::string& out, const NodeRecord& record, int indent, int depth);
// A printed node read back: readPrintedNode(nodeJson(r)) prints as r does.
NodeRecord readPrintedNode(const Json& printed);

}  // namespace host
