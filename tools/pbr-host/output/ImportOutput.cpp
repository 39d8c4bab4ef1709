/*
 * Writes the result of an import to stdout, as JSON or as readable lines, and derives the exit
 * code. The JSON form is streamed one master shader at a time through a large buffer, while the
 * readable form builds the whole document first and then walks its members. Both list the same
 * members in the same order: status, master shaders, the command's own members, missing textures,
 * preview and export. A member added to one path has to be added to the other as well.
 */
#include "output/ImportOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "cli/ExitCodes.h"
#include "diagnosis/Diagnostics.h"
#include "output/FolderPreselection.h"
#include "scene/NodeNames.h"
#include "scene/NodeRecord.h"

namespace pbrhost {

// --json takes no value, so `value` is ignored for it. Other names go on to the preview options,
// whose answer is returned.
bool takeOutputOption(const std::string& name, const std::string& value, OutputOptions& options) {
  if (name == "--json") {
    options.json = true;
    return true;
  }
  return takePreviewOption(name, value, options);
}

namespace {

// "CODE (words)", or the code alone when it has no words.
std::string withWords(const std::string& code, const std::string& words) {
  return words.empty() ? code : code + " (" + words + ")";
}

// One line per node, children indented below their parent; a parameter's
// label is its key and the words for it in its component. A leaf is printed
// as its JSON.
void printTree(std::ostream& out, const host::NodeRecord& node, const std::string& label, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const std::string prefix = indent + (label.empty() ? "" : label + ": ");
  using F = host::NodeRecord::Form;
  // Forms with children print a heading line, recurse one level deeper and return; the leaf forms
  // break out to the single print after the switch. Without a default, a compiler can point out a
  // form that is not handled.
  switch (node.form) {
    case F::Surface:
      out << prefix << "surface\n";
      for (const host::NodeRecord& input : node.children) printTree(out, input, input.key, depth + 1);
      return;
    case F::Component:
      out << prefix << "component " << withWords(node.code, host::wordsForComponent(node.code)) << "\n";
      for (const host::NodeRecord& param : node.children) {
        // The words for a key depend on the component it stands in, so they are looked up with the
        // parent's code, not the child's.
        const std::string words = host::wordsForParameter(node.code, param.key);
        printTree(out, param, words.empty() ? param.key : param.key + " " + words, depth + 1);
      }
      return;
    case F::Operator:
      out << prefix << "op " << withWords(node.code, host::wordsForOperator(node.code)) << "\n";
      for (const host::NodeRecord& arg : node.children) printTree(out, arg, "", depth + 1);
      return;
    case F::Duplicate:
      out << prefix << "duplicate\n";
      for (const host::NodeRecord& original : node.children) printTree(out, original, "", depth + 1);
      return;
    case F::Empty:
    case F::Constant:
    case F::Texture:
    case F::Number:
    case F::Foreign:
    case F::Unknown: break;
  }
  out << prefix << host::nodeJson(node).compact() << "\n";
}

// A missing key reads as JSON null, which callers tell apart by its kind. The result refers into
// `object` or to the static null, so `object` must outlive it.
const host::Json& member(const host::Json& object, const std::string& key) {
  static const host::Json none = host::Json::null();
  for (const auto& [k, value] : object.members())
    if (k == key) return value;
  return none;
}

// A master shader's name as it reads, or in JSON quotes when it would not
// read as one line (empty, or holding control characters).
std::string displayName(const host::Json& name) {
  // No name at all and an empty name stay distinct: the first prints (unnamed), the second a pair
  // of quotes.
  if (name.kind() == host::Json::Kind::Null) return "(unnamed)";
  const std::string& text = name.text();
  const bool plain =
      !text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return plain ? text : name.compact();
}

void printReadable(const host::Json& document) {
  std::ostringstream out;
  // Held back while the members are walked, because the status is printed as the last line
  // wherever it stands in the document.
  std::string status;
  // import-folder's roles and unused images end the output.
  host::Json preselection = host::Json::array();
  host::Json unused = host::Json::array();
  for (const auto& [key, value] : document.members()) {
    if (key == "status") {
      status = value.text();
    } else if (key == "preselection") {
      preselection = value;
    } else if (key == "unused") {
      unused = value;
    } else if (key == "masterShaders") {
      size_t index = 0;
      for (const host::Json& master : value.elements()) {
        out << "[" << index++ << "] " << displayName(member(master, "name")) << "\n";
        const host::Json& missing = member(master, "missingTextures");
        // The kind is tested first because a master shader without this member yields null, not an
        // empty array.
        if (missing.kind() == host::Json::Kind::Array && !missing.elements().empty()) {
          out << "  not found, so the scene's number or colour stands in for them:\n";
          for (const host::Json& path : missing.elements()) out << "    " << path.text() << "\n";
        }
        // The tree is rebuilt from the document's JSON, so this output can show only what the
        // printed node form keeps.
        printTree(out, host::readPrintedNode(member(master, "root")), "", 1);
      }
    } else if (key == "missingTextures") {
      if (value.elements().empty()) {
        out << "missing textures: none\n";
      } else {
        out << "missing textures (" << value.elements().size() << "):\n";
        for (const host::Json& path : value.elements()) out << "  " << path.text() << "\n";
      }
    } else {
      // Members without a layout of their own, such as the preview, the export and the command's
      // extras, go out as one line of JSON.
      out << key << ": " << value.compact() << "\n";
    }
  }
  printPreselection(out, preselection, unused);
  out << "status " << status << "\n";
  // The text is checked as a whole, so no multi-byte character is split between two checks.
  std::cout << host::validUtf8(out.str());
}

// The document of importDocument and withPreview, as it is made.
void writeJsonTo(std::ostream& stream, MCErr status, host::Session& session, const host::Json& extra,
                 const PreviewResult& preview);

// Gathers what is written and hands it on a megabyte at a time, so that a
// large document reaches its file in few writes. The buffer is static: a
// block that large taken from the heap after an import has freed its many
// small ones makes the allocator sort all of them first.
class LargeWrites final : public std::streambuf {
 public:
  explicit LargeWrites(std::ostream& out) : fOut(out) {}
  LargeWrites(const LargeWrites&) = delete;
  LargeWrites& operator=(const LargeWrites&) = delete;
  // Hands on what is left when an exception ends the writing early; after a normal end the buffer
  // is already empty.
  ~LargeWrites() override { handOn(); }
  void handOn() {
    if (fUsed == 0) return;
    fOut.write(sBuffer, static_cast<std::streamsize>(fUsed));
    fUsed = 0;
  }

 protected:
  // No put area is ever set, so single characters arrive here one by one. An end-of-file argument
  // stores nothing and still reports success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (fUsed == kSize) handOn();
    sBuffer[fUsed++] = traits_type::to_char_type(c);
    return c;
  }
  // Fills the buffer to the brim before handing it on: with 10 bytes free and 25 given, 10 are
  // copied, the full buffer goes out and 15 start the next one. It answers `n` even if the target
  // stream failed, so a failure shows only in that stream's state.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    size_t left = static_cast<size_t>(n);
    while (left > 0) {
      if (fUsed == kSize) handOn();
      const size_t part = std::min(left, kSize - fUsed);
      std::memcpy(sBuffer + fUsed, s, part);
      fUsed += part;
      s += part;
      left -= part;
    }
    return n;
  }
  // Passes the bytes to the target stream but does not flush that stream.
  int sync() override {
    handOn();
    return 0;
  }

 private:
  static constexpr size_t kSize = size_t{1} << 20;
  // Shared by all objects of the class while each keeps its own fill count, so only one may be in
  // use at a time.
  static char sBuffer[kSize];
  std::ostream& fOut;
  size_t fUsed = 0;
};
char LargeWrites::sBuffer[LargeWrites::kSize];

// The document of importDocument and withPreview, written to stdout as it
// is made: one master shader's tree at a time, in large writes.
void writeJson(MCErr status, host::Session& session, const host::Json& extra, const PreviewResult& preview) {
  LargeWrites large(std::cout);
  std::ostream stream(&large);
  writeJsonTo(stream, status, session, extra, preview);
  // Needed before the flush: the destructor runs only when the function returns, so bytes it
  // handed on would miss this flush.
  large.handOn();
  std::cout.flush();
}

void writeJsonTo(std::ostream& stream, MCErr status, host::Session& session, const host::Json& extra,
                 const PreviewResult& preview) {
  host::PrettyObjectWriter out(stream);
  out.member("status", host::Json::string(statusText(status)));
  out.beginArray("masterShaders");
  std::string text;
  for (size_t i = 0; i < session.masterShaderCount(); ++i) {
    // Clearing the string lets its memory serve again for the next tree, and only one tree's text
    // is held at a time.
    text.clear();
    session.writeMasterShaderJson(text, i, 2, 2);
    out.elementText(text);
  }
  out.endArray();
  for (const auto& [key, value] : extra.members()) out.member(key, value);
  out.member("missingTextures", session.files().missingTextures->json());
  if (preview.preview) out.member("preview", *preview.preview);
  if (preview.exported) out.member("export", *preview.exported);
  out.end();
  stream << "\n";
}

}  // namespace

// Holds all the trees in memory at once, unlike writeJsonTo, whose member order it has to match.
host::Json importDocument(MCErr status, host::Session& session, const host::Json& extra) {
  host::Json document = host::Json::object();
  document.set("status", host::Json::string(statusText(status)));
  document.set("masterShaders", session.masterShadersJson());
  for (const auto& [key, value] : extra.members()) document.set(key, value);
  document.set("missingTextures", session.files().missingTextures->json());
  return document;
}

// A part that was not made is left out of the document, not written as null.
host::Json withPreview(host::Json document, const PreviewResult& preview) {
  if (preview.preview) document.set("preview", *preview.preview);
  if (preview.exported) document.set("export", *preview.exported);
  return document;
}

int finishImport(MCErr status, host::Session& session, const host::Json& extra, const PreviewResult& preview,
                 const OutputOptions& options, const std::string& subject, const std::string& missingHint) {
  if (options.json)
    writeJson(status, session, extra, preview);
  else
    printReadable(withPreview(importDocument(status, session, extra), preview));
  const size_t listed = session.files().missingTextures->paths().size();
  // Undecodable textures are listed too but are not counted as not found: 5 listed with 2
  // undecodable gives 3. The comparison keeps the unsigned subtraction from wrapping when the
  // second count is the larger.
  const size_t missing = listed > preview.undecodable ? listed - preview.undecodable : 0;
  if (missing != 0)
    warn(subject + ": " + std::to_string(missing) + (missing == 1 ? " texture file was" : " texture files were") +
         " not found (listed under " + (options.json ? "\"missingTextures\"" : "\"missing textures\"") + ")" +
         (missingHint.empty() ? "" : "; " + missingHint));
  // Only the import's status decides the code here; missing textures give a warning but leave it
  // at kOk.
  return status == mcerr::kNoErr ? kOk : kFailureStatus;
}

}  // namespace pbrhost
