// Reading a scene file ("qmx", JSON text) through the host's file service.
#pragma once

#include <string>

#include <picojson.h>

#include "BoundedJson.h"
#include "MCCore.h"
#include "TMCString.h"

// Bytes asked of the stream per read.
constexpr size_t kSceneChunkSize = 1048576;
// Arrays and objects nested deeper than this are a syntax error.
constexpr size_t kSceneNestingLimit = boundedjson::kNestingLimit;

struct SceneDocument {
  // The parsed text as far as the import reads it; after a syntax error,
  // the part built before it.
  picojson::value root;
  // The text had a syntax error, nested too deeply, or held a number
  // outside the range of a double.
  bool damaged = false;
};

// Parses [first, last) into `out`; false on a syntax error, `out` then
// holding the document built up to the error. Never throws on bad input.
// The whole text is read and checked, but only what the import reads is
// kept: of a top-level object its "scene" and "material_library", and of
// an object "scene" its "materials" and "animations"; a top-level or
// "scene" array is kept empty.
bool parseSceneText(const char* first, const char* last, picojson::value& out);

// Reads the file in chunks and parses the text up to its first NUL byte,
// as parseSceneText does, one chunk at a time.
// kNotCarriedOut when the host cannot open the file or refuses a read
// (nothing of it is kept then).
MCErr loadSceneDocument(const TMCString& path, SceneDocument& document);
