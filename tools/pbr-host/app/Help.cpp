/*
 * Builds the text that --help prints, for one command or for the whole program. helpText picks the
 * parts for a command and joins them with blank lines; checkText and outputText complete two of
 * the parts with tables taken from the report and scene code. The joined text then passes through
 * fitted, which wraps lines wider than 80 columns and finds the column to continue in from the
 * blanks within a line. The layout of the literals is therefore input to the wrapping as well as
 * something to read.
 */
#include "app/Help.h"

#include <sstream>
#include <string>
#include <vector>

#include "report/CheckReport.h"
#include "scene/NodeNames.h"

namespace pbrhost {

namespace {

// Broken into lines by hand, as the other texts are. Each line carries its own line break, because
// adjacent literals are joined with nothing between them.
const char* kIntroduction =
    "pbr-host is a headless stand-in for the host application of the pbrmat module. It\n"
    "loads the module through its six exported entry points, runs one of the module's\n"
    "commands the way the host does, answers its dialogs from the command line, prints\n"
    "what the module built, and checks at the end that every host object was released\n"
    "exactly as often as it was referenced.\n";

// Printed in the full help alone, since these options stand before the command. The two or more
// blanks between an option and its words are needed: textColumn recognises the column by them.
const char* kCommon =
    "  --module PATH   the module to load; default: pbrmat.so (pbrmat.dll on Windows)\n"
    "                  next to pbr-host\n"
    "  --help          this text; after a command, that command's part of it\n"
    "  --version       the version of pbr-host and the path of the module it loads\n"
    "  An option's value follows it as the next argument, or after \"=\" (--content=DIR).\n"
    "  Options before the command are these; the others follow the command.\n"
    "\n"
    "Testing options, before the command:\n"
    "  --fail-call N[+][:KIND]\n"
    "                  the Nth fallible host call the module makes fails, as when the\n"
    "                  host runs out of memory; with \"+\", that call and every later one;\n"
    "                  with KIND, only calls of that kind are counted: alloc, file,\n"
    "                  directory, dialog, component, node, master, scene, domain, ui,\n"
    "                  drag. pbr-host says on stderr which call was refused.\n"
    "  --count-calls   prints \"pbr-host: N fallible host calls\" as the last line on\n"
    "                  stderr (of KIND only, when --fail-call names one)\n";

// The synopsis at the top is a separate literal from the one in usageText, so a new option has to
// be entered in both. The options described have to match what parseOptions of import-scene
// accepts.
const char* kImportScene =
    "import-scene FILE [--content DIR]... [--domains NAME[,NAME...]] [--json]\n"
    "             [--preview DIR [--size PX]]\n"
    "  Imports the materials of the scene file FILE (.qmx) with the module's scene-file\n"
    "  import command: one master shader per material, named after the material's id\n"
    "  followed by \" PBR\". A file that holds no material the import reads imports\n"
    "  nothing and succeeds; stderr says so. The file's format, as the module reads it:\n"
    "  docs/scene-files.md.\n"
    "  --content DIR   a content library against which the file's image references\n"
    "                  (\"/Runtime/...\") are resolved: the folder that holds Runtime/,\n"
    "                  or Runtime/ itself. Repeat it for several libraries; they are\n"
    "                  searched in order. Images found nowhere are listed under\n"
    "                  \"missing textures\" and keep their path from the file.\n"
    "  --domains A,B   instead of the command, drops FILE on the module's data\n"
    "                  component attached to an object with the shading domains A, B,\n"
    "                  ... (IDs 1, 2, ... in that order). \"domains\" then gives, for\n"
    "                  each domain, the index in \"masterShaders\" of the master shader\n"
    "                  put on it: the one made from the material whose id is the\n"
    "                  domain's name (letter case counts), or null. The status is 0.\n"
    "  --json          one JSON document on stdout instead of the readable tree\n"
    "  --preview DIR   also renders each master shader (see Previews below)\n";

// Shares the preview, output and exit code parts with import-scene; what is written here concerns
// the folder import alone.
const char* kImportFolder =
    "import-folder DIR [--set ROLE=NAME]... [--roughness] [--json]\n"
    "              [--preview DIR [--size PX]]\n"
    "  Imports the texture set in the folder DIR with the module's folder import\n"
    "  command. Its dialog offers the folder's images (\"files\") and preselects one for\n"
    "  each role by its file name (a keyword at its end, else the words of the name);\n"
    "  pbr-host confirms the dialog (\"dialog\") and the module builds one master\n"
    "  shader named after the folder. The output ends with each role's file and why\n"
    "  (\"preselection\") and every image left unused and why (\"unused\").\n"
    "  --set ROLE=NAME  chooses NAME, a file name offered in \"files\" or \"<None>\", for\n"
    "                   ROLE before confirming, as a user would. ROLE is one of:\n"
    "                     albedo        base colour                   (pop-up \"Albe\")\n"
    "                     gloss         glossiness, or roughness      (pop-up \"Glos\")\n"
    "                     normal        normal map                    (pop-up \"Norm\")\n"
    "                     metal         metalness                     (pop-up \"Meta\")\n"
    "                     occlusion     ambient occlusion             (pop-up \"Ambi\")\n"
    "                     displacement  kept in the dialog, not built (pop-up \"Disp\")\n"
    "  --roughness      ticks \"IsRo\": the gloss image is read as roughness, that is\n"
    "                   inverted. The dialog ticks it itself when it preselected a\n"
    "                   roughness image because the folder has no glossiness image.\n"
    "  --json           one JSON document on stdout instead of the readable tree\n"
    "  --preview DIR    also renders the master shader (see Previews below)\n";

// One text for both import commands, with the export options at its end. The pixel limits are
// typed out here, while parseSize takes them from kMinPreviewSize and kMaxPreviewSize: a change to
// those constants does not reach this text by itself.
const char* kPreview =
    "Previews (--preview DIR [--size PX] [--environment FILE] [--exposure EV] [--samples N]\n"
    "          [--reference])\n"
    "  After the import, each master shader is rendered onto a material ball, lit by\n"
    "  the module's own lighting model in a studio (a soft key, a weaker fill and a rim\n"
    "  strip under a neutral dome), over a checkered backdrop that shows what is\n"
    "  transparent. Into DIR (made when missing) go NNN-NAME.png per master shader (NNN\n"
    "  its index in \"masterShaders\"), PX pixels square (16 to 4096, default 256),\n"
    "  contact-sheet.png with the first 64 of them (contact-sheet-2.png and so on with\n"
    "  the rest), index.html, a page to open in a browser straight from disk: each\n"
    "  image with its name, its missing textures and its node tree, a search box and a\n"
    "  filter; and preview-manifest.txt, the files this preview wrote: a later preview\n"
    "  into DIR removes those and nothing else. DIR is one run's at a time (a second\n"
    "  run is refused, naming the first); a DIR holding files no preview wrote, or\n"
    "  lying in the texture set imported, is refused. A master shader with a missing\n"
    "  texture is marked in magenta on its image and on the page. \"preview\" gives the\n"
    "  page and the images; an image that exists but cannot be decoded joins\n"
    "  \"missingTextures\".\n"
    "  --environment FILE  light with a latitude-longitude light probe instead of the\n"
    "                   studio: .hdr, or an 8-bit .png or .jpg taken as sRGB\n"
    "  --exposure EV    scales the light by 2 to the power EV (default 0)\n"
    "  --samples N      samples per pixel, 1 to 64 (default 4; 64 rays judge how\n"
    "                   much of a pixel on the ball's outline the ball covers)\n"
    "  --reference      the same preview by brute force: every texel of the probe a\n"
    "                   light in each of 16 samples a pixel, nothing drawn by\n"
    "                   importance (--samples is not used); slow by design, to judge\n"
    "                   the preview against\n"
    "  --max-memory MB  what the preview may hold (default: a quarter of the machine's\n"
    "                   memory): the balls are rendered in batches of at most half of\n"
    "                   it (and 256 MB), and a texture that would take more than a\n"
    "                   quarter of it (and 256 MB) decoded is not decoded, and is\n"
    "                   listed as one that cannot be\n"
    "  A DIR that cannot be written, or a light probe that cannot be read, is a usage\n"
    "  error, before anything is imported. Files that cannot be written after the\n"
    "  import are exit code 5.\n"
    "\n"
    "Export (--export DIR [--export-format mtlx|gltf|both] [--export-images copy|link])\n"
    "  After the import, each master shader is written into DIR as a MaterialX 1.39\n"
    "  document NNN-NAME.mtlx (a standard_surface and an open_pbr_surface material), and\n"
    "  all of them into one glTF 2.0 file, materials.gltf with materials.bin, each on a\n"
    "  sphere of its own in a row; docs/export.md gives the mapping. \"export\" gives the\n"
    "  files and, per master shader that lost something on the way, what; stderr has\n"
    "  one line for each of them. A DIR that holds files no export wrote is a usage\n"
    "  error; an earlier export's files (export-manifest.txt) are replaced.\n"
    "  --export-format F  mtlx, gltf or both (default both)\n"
    "  --export-images M  copy (default): images copied into DIR/textures/; link:\n"
    "                   referenced where they are, by paths relative to DIR\n";

// Has to end with the sentence about messages, because checkText puts the table of message codes
// straight behind it. An option added after that sentence would separate the table from its
// introduction.
const char* kCheck =
    "check PATH... [--content DIR]... [--jobs N] [--timeout S] [--shard K/N]\n"
    "      [--fail-on error|warning] [--json] [--preview DIR [--size PX]]\n"
    "check --merge REPORT... [--fail-on error|warning] [--json]\n"
    "  Imports every scene file under the PATHs (a file, or a folder searched recursively\n"
    "  for \".qmx\" files, in byte order of their paths; a folder reached again through a\n"
    "  link is searched once), each as import-scene FILE [--content DIR]... does, each in\n"
    "  a worker process of its own, and prints one report: per file its outcome, status,\n"
    "  reason, master shaders, missing textures, messages, time and peak memory; then\n"
    "  the totals, the files that failed and the distinct missing textures. A file that\n"
    "  crashes or hangs its worker is reported as such; the run goes on.\n"
    "  --jobs N        worker processes at a time; default: one per core the process\n"
    "                  may use (its affinity)\n"
    "  --timeout S     seconds a file may take before its worker is stopped (default 60)\n"
    "  --max-memory MB memory a worker may hold before it is stopped and its file\n"
    "                  reported (MEMORY_LIMIT; default: a quarter of the machine's\n"
    "                  memory); with --preview, the preview's bound too\n"
    "  --shard K/N     only the files whose index in the sorted list is K modulo N\n"
    "                  (0 <= K < N): one part of the library per machine\n"
    "  --fail-on SEV   exit 1 when a file has a message of severity SEV: error (the\n"
    "                  default) or warning (errors fail it too)\n"
    "  --json          the report as one JSON document\n"
    "  --preview DIR   renders every file's master shaders below DIR/files/ and writes\n"
    "                  DIR/index.html, one page for the library; --size,\n"
    "                  --environment, --exposure, --samples and --reference as for\n"
    "                  import-scene\n"
    "  --export DIR    writes every file's export below DIR/files/ (--export-format and\n"
    "                  --export-images as for import-scene)\n"
    "  --merge         joins the JSON reports of the shards of one library into the\n"
    "                  report a single run gives\n"
    "  On a terminal a progress line on stderr. Ctrl-C stops the workers and prints the\n"
    "  report of the files done (exit 130).\n"
    "  Messages: each has a code, a severity, the material concerned and the line and\n"
    "  column where the host can tell:\n";

// Kept apart from kExitCodes because the same numbers mean other things here: 1 stands for a
// message of the chosen severity or a folder that could not be searched, not for a command's
// failure status. The help of check shows this list alone; the full help shows both.
const char* kCheckExitCodes =
    "Exit codes of check\n"
    "  0  no file has a message of the --fail-on severity\n"
    "  1  a file has one, or a folder under the PATHs could not be searched\n"
    "  2  bad usage, no scene file under the PATHs, or a REPORT that cannot be merged\n"
    "  4  the module could not be loaded (said once, before any file; no report)\n"
    "  130  interrupted (Ctrl-C); the report holds the files done\n";

// Covers the case format as well as the command, since shade has no further part of its own:
// helpText adds just the general exit codes.
const char* kShade =
    "shade [FILE | -]\n"
    "  Evaluates the module's shaders on given inputs, without a scene. FILE, or stdin\n"
    "  with \"-\" or no argument, holds one case object or an array of them; the output is\n"
    "  one result object, or an array of results in the same order. A case names its\n"
    "  \"shader\" (\"Crvl\" lighting model, \"PBRm\" metal reflection, \"PBRn\" metal normal,\n"
    "  \"sqrt\" square root) and its \"inputs\" by index (\"0\" to \"9\"), each with any of\n"
    "  {\"value\": X, \"color\": [R, G, B], \"vector\": [X, Y, Z]}. For \"Crvl\" it may give\n"
    "  \"surface\", \"ambient\", \"ray\", \"lights\", \"requestFlags\", \"useAltLight\" and\n"
    "  \"lightFlags\"; for \"PBRn\" the number of \"draws\". A case may carry a \"name\".\n"
    "  Each result starts with \"case\", the index of its case, and the case's \"name\";\n"
    "  then, by shader:\n"
    "    Crvl  {\"ambient\", \"diffuse\", \"specular\", \"lightRatio\", \"glow\", \"lightFlags\"};\n"
    "          every colour starts at [-1, -1, -1], so -1 shows a colour the shader\n"
    "          left untouched\n"
    "    PBRm  {\"reflectionColor\", \"reflectionMode\", \"reflectionLevel\", \"reflectionBlur\"}\n"
    "    PBRn  {\"vectors\": one [X, Y, Z] per draw}\n"
    "    sqrt  {\"value\"}\n"
    "  Numbers are the shortest decimals that read back as the same 32-bit float; a\n"
    "  result that is not a number (the square root of a negative value, say) is the\n"
    "  string \"nan\", and infinities are \"inf\" and \"-inf\". Every case is checked\n"
    "  before any shader is made; an invalid one is a usage error. Example:\n"
    "  examples/shade/cases.json.\n";

// First half of the output description. It stops at the "op CODE" entry so that outputText can
// list the operators directly below it; another node kind belongs before that entry or in
// kOutputTail.
const char* kOutputHead =
    "Output of import-scene and import-folder\n"
    "  The readable tree prints each master shader, numbered by its index in\n"
    "  \"masterShaders\" ([0] NAME), the textures not found while it was built (the\n"
    "  scene's number or colour stands in for each), then its nodes, one a line, the\n"
    "  words for each code beside it; then \"missing textures\" and the status. With\n"
    "  --json one document holds the same: \"status\", \"masterShaders\" (each with its\n"
    "  \"name\", \"root\" node and \"missingTextures\"), \"domains\" (--domains), \"files\",\n"
    "  \"dialog\", \"preselection\" and \"unused\" (import-folder), and\n"
    "  \"missingTextures\": every image the module looked for and did not find. Numbers\n"
    "  are the shortest decimals that read back as the same 32-bit float; \"nan\",\n"
    "  \"inf\" and \"-inf\" are strings.\n"
    "  Nodes:\n"
    "    null                         no node: the input is empty\n"
    "    {\"value\": X}                 a value node\n"
    "    {\"color\": [R, G, B]}         a colour node\n"
    "    {\"texture\": PATH, \"invert\": B}\n"
    "                                 an image loaded from PATH; B: read inverted\n"
    "    op CODE                      an operator node on the two nodes below it:\n";

// Second half, printed after the operators. Its last entry introduces the component list that
// outputText adds, so that entry has to stay last.
const char* kOutputTail =
    "    duplicate (one node below)   a copy of the node below\n"
    "    surface                      the host's multi-channel surface shader, with its\n"
    "                                 inputs color, reflectivity, glossiness, normal,\n"
    "                                 reflection, refraction, refractionIndex, emission,\n"
    "                                 opacity and the number normalStrength\n"
    "    component CODE               a shader component, with the parameters the module\n"
    "                                 set on it:\n";

// Goes with the two import commands and shade. In the full help it comes just before the list for
// check, and the headings tell the two apart.
const char* kExitCodes =
    "Exit codes\n"
    "  0  the command succeeded (status 0)\n"
    "  1  the command answered a failure status; the output is still printed and the\n"
    "     reason is on stderr\n"
    "  2  bad usage (a content library that is not a folder among it), or shade input\n"
    "     that is not valid: one line on stderr saying what is wrong, then where to\n"
    "     find help\n"
    "  3  at teardown a host object was still referenced or was released once too often,\n"
    "     or the module still reported live objects (a report on stderr)\n"
    "  4  the module could not be loaded, or its MCDllInit failed\n"
    "  5  the import succeeded but its preview or export could not be written; the\n"
    "     output is still printed and the reason is on stderr\n";

// Takes the codes from check::messageCodes(), so a code added there appears in the help without an
// edit here.
std::string checkText() {
  std::ostringstream out;
  out << kCheck;
  // Pads the name to 21 characters: MEMORY_LIMIT has 12 and gets 9 blanks. A name must not be
  // longer than 21, because the difference is unsigned and would wrap to a huge count. The blanks
  // after the severity even out "error" and "warning" at 9 characters, so the meanings line up at
  // column 34, counted from 0.
  for (const check::MessageCode& code : check::messageCodes())
    out << "    " << code.name << std::string(21 - std::string(code.name).size(), ' ')
        << check::severityName(code.severity) << (code.severity == check::Severity::Error ? "    " : "  ")
        << code.meaning << "\n";
  return out.str();
}

// Puts the operator table between the two halves and the component table at the end. Both tables
// come from the node names of the scene code, so a new code there needs no change here.
std::string outputText() {
  std::ostringstream out;
  out << kOutputHead;
  for (const host::CodeWords& op : host::operatorWords())
    out << "                                   " << op.code << "  " << op.words << "\n";
  out << kOutputTail;
  // Each component is followed by its own parameters, indented further than the component's line
  // so that the two levels can be told apart. A component without parameters is a single line.
  for (const host::ComponentWords& c : host::componentWords()) {
    out << "      " << c.code << "  " << c.words << "\n";
    for (const host::CodeWords& p : c.parameters) out << "            " << p.code << "  " << p.words << "\n";
  }
  return out.str();
}

}  // namespace

// The short summary, one synopsis per command, which helpText also places in the full help. It
// returns a string literal, so the pointer stays valid for the whole run and the caller frees
// nothing.
const char* usageText() {
  return "usage:\n"
         "  pbr-host [--module PATH] import-scene FILE [--content DIR]...\n"
         "           [--domains NAME[,NAME...]] [--json] [--preview DIR [--size PX]]\n"
         "  pbr-host [--module PATH] import-folder DIR [--set ROLE=NAME]... [--roughness]\n"
         "           [--json] [--preview DIR [--size PX]]\n"
         "  pbr-host [--module PATH] shade [FILE | -]\n"
         "  pbr-host [--module PATH] check PATH... [--content DIR]... [--jobs N]\n"
         "           [--timeout S] [--shard K/N] [--fail-on error|warning] [--json]\n"
         "           [--preview DIR [--size PX]]\n"
         "  pbr-host check --merge REPORT... [--fail-on error|warning] [--json]\n"
         "  pbr-host --help | --version\n"
         "  pbr-host COMMAND --help\n";
}

namespace {

// A line of nothing but blanks has no first character to find, and the search answers npos; the
// minimum turns that into the line's length. An empty line gives 0 and three blanks give 3, so the
// result can be used as a position.
size_t indentOf(const std::string& line) { return std::min(line.find_first_not_of(' '), line.size()); }

// Where the words of a line go on when it is wrapped: behind the last gap
// of two spaces or more that sets off a column ("  --jobs N     the number
// of ..."), or at the line's own indent.
size_t textColumn(const std::string& line) {
  const size_t indent = indentOf(line);
  // Without a gap the answer is the indent, and a wrapped line of plain prose continues under its
  // own start.
  size_t column = indent;
  // The search begins behind the indent, so leading blanks do not count as a gap. Of several gaps,
  // the last that starts before position 50 wins; double blanks further right are taken as part of
  // the words. In a row such as "    MEMORY_LIMIT         error    ..." the gap at 16 leads to
  // column 25, then the gap at 30 to column 34, where the meaning starts.
  for (size_t gap = line.find("  ", indent); gap != std::string::npos && gap < 50; gap = line.find("  ", gap)) {
    const size_t next = line.find_first_not_of(' ', gap);
    // Blanks that run to the end of the line set off no words, so the column found before them
    // stands.
    if (next == std::string::npos) break;
    column = next;
    // Continues behind the gap just used; the next search would otherwise find the same blanks
    // again.
    gap = next;
  }
  return column;
}

// `text` with every line wider than 80 columns wrapped, and the lines of
// its paragraph that follow it in the same column filled behind it.
std::string fitted(const std::string& text) {
  // Measured in bytes, which equals columns as long as the text is ASCII.
  constexpr size_t kWidth = 80;
  std::vector<std::string> lines;
  std::istringstream in(text);
  // All lines are read first, because wrapping one line may look ahead and take in those after it.
  // getline drops the line breaks and each line written gets one back, so the result ends with a
  // line break even if the text did not.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line of exactly 80 passes untouched, with its spacing kept; 81 is the first width that is
    // wrapped. Tables and synopses that fit therefore keep the layout they were given.
    if (lines[i].size() <= kWidth) {
      out += lines[i] + "\n";
      continue;
    }
    const size_t column = textColumn(lines[i]);
    // What stands before the column, an option name and its gap for instance, is kept as it is.
    // Splitting it into words would shrink the gap to one blank and lose the alignment.
    std::string current = lines[i].substr(0, column);
    // Grows by each following line that starts at this column and has no column of its own; taking
    // a line advances the outer index, so it is not printed again. The next option or table row
    // starts further left and ends the paragraph. A blank line has to end it too: in prose at
    // column 0 its indent also matches, and only the test that it is longer than the column stops
    // it.
    std::string words = lines[i].substr(column);
    // The paragraph goes on in lines of prose at the same column.
    while (i + 1 < lines.size() && indentOf(lines[i + 1]) == column && lines[i + 1].size() > column &&
           textColumn(lines[i + 1]) == column)
      words += " " + lines[++i].substr(column);
    // The first word joins the kept prefix without an added blank, since the prefix already ends
    // at the column. It is also exempt from the width test; an overlong first word would otherwise
    // leave the prefix alone on a line.
    bool first = true;
    std::istringstream split(words);
    for (std::string word; split >> word;) {
      // The 1 is the blank before the word. With 74 characters on the line, a word of 5 makes
      // exactly 80 and stays; a word of 6 would make 81 and opens the next line.
      if (!first && current.size() + 1 + word.size() > kWidth) {
        out += current + "\n";
        // The new line is filled with blanks up to the column, then takes the word whatever its
        // length: a word too wide for the line is not broken.
        current = std::string(column, ' ') + word;
      } else {
        current += (first ? "" : " ") + word;
      }
      first = false;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // pending here.
    out += current + "\n";
  }
  return out;
}

}  // namespace

// A name that matches no branch, the empty one included, gets the full help, so a new command
// needs a branch here to have a page of its own. "check-worker" shares the page of "check".
std::string helpText(const std::string& command) {
  std::ostringstream out;
  if (command == "import-scene" || command == "import-folder") {
    // Each part ends with its own line break, so the one added here makes a single blank line
    // between parts. That blank line also keeps fitted from running one part's paragraph into the
    // next.
    out << (command == "import-scene" ? kImportScene : kImportFolder) << "\n"
        << kPreview << "\n"
        << outputText() << "\n"
        << kExitCodes;
  } else if (command == "shade") {
    out << kShade << "\n" << kExitCodes;
  } else if (command == "check" || command == "check-worker") {
    out << checkText() << "\n" << kCheckExitCodes;
  } else {
    // The order is the reading order: what the program is, the summary, the common options, then
    // the commands. The preview part follows both import commands because it serves both, and
    // appears once.
    out << kIntroduction << "\n"
        << usageText() << "\n"
        << kCommon << "\n"
        << kImportScene << "\n"
        << kImportFolder << "\n"
        << kPreview << "\n"
        << kShade << "\n"
        << checkText() << "\n"
        << outputText() << "\n"
        << kExitCodes << "\n"
        << kCheckExitCodes;
  }
  // Wrapping comes last, on the joined text, so that rows built from the tables are fitted as
  // well; their words come from elsewhere and may be of any length.
  return fitted(out.str());
}

}  // namespace pbrhost
