// The extraction as the import runs it, entry by entry while the file is
// read, against the extraction of the whole kept document: the same list,
// table and verdict wherever the text ends, whatever order and repeats its
// members come in, and however the stream hands the text over.
#include <gtest/gtest.h>

#include <string>

#include <picojson.h>

#include "SceneTestSupport.h"
#include "files/HostMemoryFiles.h"
#include "scenefile/MaterialCatalog.h"
#include "scenefile/SceneDocument.h"

namespace {

// The kind is tested first because picojson's contains and get may be used on objects only. An
// absent member and one that is null both come back as null, so the extraction cannot tell them
// apart here.
picojson::value memberOf(const picojson::value& document, const char* name) {
  return document.is<picojson::object>() && document.contains(name) ? document.get(name) : picojson::value();
}

// What an extraction gave: the parse verdict, whether the document offered
// materials and the extraction held, the list and the table.
std::string outcome(bool parsed, const picojson::value& root, MaterialCatalog& catalog, bool streamed) {
  // The parse verdict leads the text, so comparing two outcomes also compares whether the two
  // parses succeeded. A damaged document still goes through the extraction with whatever was kept
  // of it.
  std::string verdict = parsed ? "parsed " : "damaged ";
  // A root that is no object has no parts to hand on, so neither extraction is run.
  if (!root.is<picojson::object>()) return verdict + "no object";
  try {
    // In the streamed case the catalog has already been given to the parser, and this call only
    // completes the work with the parts left in the root. Otherwise the one call does the whole
    // extraction from the kept document.
    if (streamed) catalog.finishParts(memberOf(root, "scene"), memberOf(root, "material_library"));
    else catalog.extractMaterials(memberOf(root, "scene"), memberOf(root, "material_library"));
  } catch (const std::runtime_error&) {
    // The list and table are left out, so the two ways need to agree that the extraction failed,
    // not on what the catalog held at that moment. Exceptions of other kinds are not caught and
    // fail the test.
    return verdict + "malformed";
  }
  picojson::array list(catalog.materials().begin(), catalog.materials().end());
  return verdict + picojson::value(list).serialize() + catalog.table().serialize();
}

// The reference side: the parser gets no catalog, so the root keeps the parts in full, and the
// extraction starts only once the text has been read.
std::string wholeDocument(const std::string& text) {
  picojson::value root;
  const bool parsed = parseSceneText(text.data(), text.data() + text.size(), root);
  MaterialCatalog catalog;
  catalog.clearMaterials();
  return outcome(parsed, root, catalog, false);
}

std::string entryByEntry(const std::string& text) {
  MaterialCatalog catalog;
  // The clearing has to come before the parse, since the parser is handed the catalog and fills it
  // while reading. In wholeDocument it only has to precede the extraction.
  catalog.clearMaterials();
  picojson::value root;
  const bool parsed = parseSceneText(text.data(), text.data() + text.size(), root, &catalog);
  return outcome(parsed, root, catalog, true);
}

const std::string kAnimation = "name://@selection#materials/";

TEST(StreamedExtraction, EveryPrefixGivesWhatTheWholeDocumentGives) {
  const std::string documents[] = {
      // The usual order, with geometry between the parts.
      R"({"asset_info": {"id": "x"}, "material_library": [{"id": "A", "url": "#A%3A1", "d": {"channel": )"
      R"({"id": "Diffuse", "current_value": [1, 0.5, 2e-1], "image_file": "/runtime/a%20b.png"}}, "extra": [)"
      R"({"type": "studio/material/uber_iray", "channels": [{"channel": {"id": "Normal Map", "current_value": 1,)"
      R"( "image": "n.png"}}, {"x": 1}]}, {"brick_settings": {"BrickSetup": {"value": {"BrickUserName": "H"}}}}]},)"
      R"( 5, {"groups": ["G"], "z": {"channel": {"id": "Top", "current_value": true}}}],)"
      R"( "geometry": [[1.5, -2, 3e3], {"k": "\ud83d\ude00"}], "scene": {"nodes": [{"n": null}], "materials": [)"
      R"({"id": "A-1", "groups": ["A:1"], "d": {"channel": {"id": "diffuse", "current_value": 0.25}}},)"
      R"( {"id": "B", "e": {"channel": {"id": "Emission Color", "current_value": [1, 1, 1]}}}], "animations": [)"
      R"({"url": ")" + kAnimation + R"(A:1:?diffuse/value", "keys": [[0, 7], [1, 8]]}, {"url": ")" + kAnimation +
      R"(B:?extra/studio_material_channels/channels/Bump Strength/value", "keys": [[0, 2]]}]}, "z": 1})",
      // Parts out of order and named twice; a malformed entry in a part that
      // a later member replaces.
      R"({"scene": {"animations": [{"url": ")" + kAnimation + R"(M:?diffuse/value", "keys": [[0, 3]]}], )"
      R"("materials": [{"id": "M", "extra": [5]}], "materials": [{"id": "M", "d": {"channel": {"id": "diffuse",)"
      R"( "current_value": 2}}}]}, "material_library": [{"id": "M", "d": {"channel": {"id": "diffuse",)"
      R"( "current_value": 1, "image": "m.png"}}}], "scene": {"materials": [{"id": "N"}, {"id": "M", "extra": [)"
      R"({"channels": [{"channel": {"id": "Glossy", "current_value": 0.5}}]}]}]}, "material_library": 5})",
      // Entries of every shape the walk steps into, with members it never
      // reads around what it does: "extra" as an object, a channel's fields
      // beside its own, a member named "channel", repeats.
      R"({"scene": {"materials": [{"id": {"k": [1]}, "label": "x\"y", "m": [{"channel": {"id": "q"}}], )"
      R"("extra": {"channel": {"id": "Diffuse", "current_value": 0.5, "min": [0, [1]], "image_file": "e.png"}, )"
      R"("type": "studio/material/uber_iray"}, "channel": {"channel": {"id": "Glossy", "current_value": 2}}}, )"
      R"({"id": "P", "extra": [{"type": "studio/material/uber_iray", "skip": {"a": [1, 2]}, )"
      R"("channels": [{"channel": {"id": "Normal Map", "presentation": {"label": "\u00e9"}, "current_value": 1, )"
      R"("image": "n.png", "image_file": "m.png"}, "other": 3}, {"x": {"channel": 1}}]}]}, )"
      R"({"id": "Q", "extra": [{"brick_settings": {"BrickSetup": {"value": {"BrickUserName": "Hair", "v": 2}, )"
      R"("x": 1}, "y": [2]}, "channels": []}], "extra": [{"type": "t", "brick_settings": {"z": 1}}]}, )"
      R"({"id": "U", "d": {"channel": {"id": "diffuse", "current_value": 1}, "channel": {"id": "bump"}}}]}})",
  };
  for (const std::string& text : documents)
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      const std::string prefix = text.substr(0, cut);
      EXPECT_EQ(entryByEntry(prefix), wholeDocument(prefix)) << prefix;
    }
}

TEST(StreamedExtraction, MembersInAnyOrderAndRepeated) {
  const std::string materials = R"([{"id": "M", "d": {"channel": {"id": "diffuse", "current_value": 1}}}])";
  const std::string bad = R"([{"id": "M", "extra": [5]}])";
  const std::string animations = R"([{"url": ")" + kAnimation + R"(M:?diffuse/value", "keys": [[0, 9]]}])";
  const std::string documents[] = {
      R"({"scene": {"materials": )" + materials + R"(}, "material_library": )" + materials + "}",
      R"({"scene": {"animations": )" + animations + R"(, "materials": )" + materials + "}}",
      R"({"scene": {"materials": )" + bad + R"(}, "scene": {"materials": )" + materials + "}}",
      R"({"scene": {"materials": )" + materials + R"(}, "scene": {"materials": )" + bad + "}}",
      R"({"scene": {"materials": )" + bad + R"(, "materials": []}})",
      R"({"scene": {"materials": )" + materials + R"(}, "scene": null})",
      R"({"scene": {"materials": )" + materials + R"(}, "scene": []})",
      R"({"scene": {"materials": )" + materials + R"(}, "scene": tru})",
      R"({"scene": {"materials": )" + materials + R"(, "materials": {"a": 1}}})",
      R"({"scene": {"materials": )" + materials + R"(, "animations": [5], "animations": )" + animations + "}}",
      R"({"scene": {"animations": [{"url": "u", "keys": 5}]}, "scene": {"animations": []}})",
      R"({"material_library": )" + bad + R"(, "material_library": {"a": [5]}})",
      R"({"material_library": )" + bad + R"(, "material_library": )" + materials + "}",
      R"({"material_library": )" + materials + R"(, "material_library": "x"})",
      R"({"material_library": [1e400]})",
      R"({"scene": {"materials": [{"id": "M", "d": {"channel": {"id": "d", "current_value": 1e400}}}]}})",
      R"({"scene": {"animations": [{"url": "u", "keys": [[0, 1]]}, 1e400]}})",
      R"({"scene": {"materials": )" + std::string(1, '[') + std::string(120, '[') + "]}}",
      // Entries of the wrong shape where the walk steps in, amid members it
      // does not read.
      R"({"scene": {"materials": [{"id": "P", "x": [1], "extra": [[{"type": "x"}]]}]}})",
      R"({"scene": {"materials": [{"id": "P", "extra": [{"y": 2, "channels": {"channel": {"id": "c"}}}]}]}})",
      R"({"scene": {"materials": [{"id": "P", "extra": [{"channels": [{"channel": [1]}]}]}]}})",
      R"({"scene": {"materials": [{"id": "P", "extra": [{"channels": [5]}]}]}})",
      R"({"scene": {"materials": [{"id": "R", "extra": [{"brick_settings": [{"BrickSetup": 1}]}]}]}})",
      R"({"scene": {"materials": [{"id": "T", "extra": [{"brick_settings": {"BrickSetup": {"value": [1]}}}]}]}})",
      R"({"scene": {"materials": [{"id": "S", "d": {"q": [1e400], "channel": {"id": "d"}}}]}})",
      R"({"scene": {"materials": [{"id": "S", "d": {"channel": 5}}]}})",
      R"({"material_library": [{"id": "S", "d": {"channel": {"id": "d", "min": 1e400, "current_value": 1}}}]})",
  };
  for (const std::string& text : documents) EXPECT_EQ(entryByEntry(text), wholeDocument(text)) << text;
}

// The import reading the file in pieces of any size: the same materials,
// the same table and status as in one piece.
class StreamedImport : public scene_test::SceneHostTest {};

TEST_F(StreamedImport, PiecesOfAnySizeGiveTheSameImport) {
  // The text is rich in places where a piece can end badly: a number of twenty digits, an
  // exponent, escaped quotes, a surrogate pair and literals. With pieces of one byte every one of
  // them is split.
  const std::string text = R"({"geometry": [[0.125, -1e-3, 12345678901234567890], "a\"b\\c\u00e9\ud83d\ude00"],)"
                           R"( "material_library": [{"id": "L", "d": {"channel": {"id": "diffuse",)"
                           R"( "current_value": [0.5, 0.25, 1]}}}], "scene": {"nodes": [true, false, null, {}],)"
                           R"( "materials": [{"id": "S", "groups": ["L"], "x": {"channel": {"id": "Glossy Roughness",)"
                           R"( "current_value": 0.75}}}], "animations": [{"url": ")" +
                           kAnimation + R"(L:?diffuse/value", "keys": [[0, [1, 0, 0]]]}]}})";
  host::MemoryFileStore store;
  ASSERT_TRUE(store.addFile("/m/pieces.qmx", text));
  // The session reads from this local store from here on, which is why the last line of the test
  // switches it back to the disk before the store goes away.
  session.files().useStore(store);
  std::string whole;
  // 0 comes first because that run supplies the text the others are compared with.
  for (size_t piece : {0, 1, 2, 3, 5, 7, 64}) {
    store.setReadLimit(piece);
    // The same creator imports the file each time, so equal results also show that nothing is
    // carried over from the run before.
    ASSERT_EQ(creator->importSceneFile(TMCString("/m/pieces.qmx")), mcerr::kNoErr) << piece;
    picojson::array list(creator->materials().begin(), creator->materials().end());
    const std::string imported = picojson::value(list).serialize() + creator->table().serialize();
    if (piece == 0) whole = imported;
    EXPECT_EQ(imported, whole) << piece;
  }
  // Fixing the text rules out that all runs agree on a wrong result. "S" has the single group "L",
  // so both entries are listed as "L" and share one table entry. The animation's first key ends in
  // [1, 0, 0], which replaces the library's [0.5, 0.25, 1], and "Glossy Roughness" is filed in
  // lower case without its space.
  EXPECT_EQ(whole, R"([{"id":"L"},{"id":"L"}]{"L":{"diffuse":{"value":[1,0,0]},"glossyroughness":{"value":0.75}}})");
  session.files().useStore(host::FileStore::disk());
}

// Long meshes, read past a block of text at a time, cut by the pieces
// anywhere: the import is the same as in one piece, and a mesh damaged far
// inside still fails it in every case.
TEST_F(StreamedImport, MeshesCutByThePiecesAnywhere) {
  std::string mesh = "[";
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    mesh += (i ? ",[" : "[") + n + ".125,-" + n + "0.5," + n + "]";
    if (i % 20 == 7) mesh += " ,\n [ " + n + " ,\t" + n + ".5 ]";
  }
  mesh += "]";
  // Kept strings with escapes, read a run of plain bytes at a time.
  const std::string tail = R"(, "material_library": [{"id": "L\u00e9\"q\\/", "d": {"channel": {"id": "diffuse",)"
                           R"( "current_value": [0.5, 0.25, 1], "image_file": "/Runtime/T\u00e9x/a b\ud83d\ude00.png"}}}]})";
  const size_t middle = mesh.size() / 2 + 3;
  const std::string texts[] = {
      R"({"geometry": )" + mesh + tail,
      R"({"geometry": [)" + mesh + ", " + mesh + "]" + tail,
      R"({"geometry": )" + mesh.substr(0, middle) + "1.2.3" + mesh.substr(middle) + tail,
      R"({"geometry": )" + mesh.substr(0, middle) + "[" + mesh.substr(middle) + tail,
      R"({"geometry": )" + mesh + tail.substr(0, 32) + "\x01" + tail.substr(32),
  };
  host::MemoryFileStore store;
  session.files().useStore(store);
  for (size_t t = 0; t < std::size(texts); ++t) {
    ASSERT_TRUE(store.addFile("/m/mesh" + std::to_string(t) + ".qmx", texts[t]));
    const TMCString path(("/m/mesh" + std::to_string(t) + ".qmx").c_str());
    std::string whole;
    for (size_t piece : {0, 1, 13, 63, 64, 65, 100, 127, 128, 129, 500, 1000}) {
      store.setReadLimit(piece);
      const MCErr status = creator->importSceneFile(path);
      picojson::array list(creator->materials().begin(), creator->materials().end());
      const std::string imported =
          std::to_string(status) + picojson::value(list).serialize() + creator->table().serialize();
      if (piece == 0) whole = imported;
      EXPECT_EQ(imported, whole) << t << " " << piece;
    }
    EXPECT_EQ(whole.rfind("0[", 0) == 0, t < 2) << t << " " << whole;
  }
  session.files().useStore(host::FileStore::disk());
}

}  // namespace
