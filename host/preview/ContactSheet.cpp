/*
 * Builds the contact sheet, an HTML page of cards with an image, a name, missing textures and a
 * foldable node tree. ContactSheetWriter appends to one output string: the constructor writes the
 * header, beginGroup and endGroup bracket the sections, add writes a card, and finish closes the
 * page with the script. A card's markup goes out at once, while its tree gathers as JSON in fTrees
 * until flushTrees writes it as a data block. The card's id ties the two together, as the page's
 * script looks the tree up by it. The contactSheetPage functions drive the writer for callers that
 * hold all their entries.
 */
#include "preview/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "preview/ToneMap.h"
#include "scene/TextureImage.h"
#include "scene/NodeNames.h"
#include "scene/NodeRecord.h"

namespace host::preview {

// Walks the text by UTF-8 sequences, not bytes, so that multi-byte characters are copied whole.
// The result fits element text and quoted attribute values, as both kinds of quote are replaced
// too.
std::string escapeHtml(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(s, i);
    // A length of 0 marks a byte that starts no usable sequence. One replacement character stands
    // for that byte alone and the walk resumes at the next, so the loop always moves on and the
    // text after a bad byte survives.
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    if (n == 1) {
      const char c = s[i];
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          // Control characters other than newline and tab, carriage return among them, become
          // U+FFFD as well.
          if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') out += "\xEF\xBF\xBD";
          else out += c;
      }
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  return out;
}

namespace {

// A file name as a relative URL.
std::string urlOf(const std::string& fileName) {
  // Works byte by byte, so a space becomes %20 and a two-byte UTF-8 character becomes two escapes.
  // A slash is escaped too (%2F), so the argument must be a bare file name without folders. What
  // comes out holds no character special to HTML, which is why callers put it into attributes
  // without escapeHtml.
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : fileName) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      // The high and low half of the byte pick the two digits. This relies on the unsigned copy: a
      // plain char may be negative from 0x80 up and would index before the table.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Only an absent name gets the placeholder; an empty name stays empty. The text is not escaped
// yet, which is left to the caller.
std::string displayName(const std::optional<std::string>& name) { return name ? *name : "(unnamed)"; }

// A path that may break after each of its separators.
std::string pathHtml(const std::string& path) {
  std::string out;
  // Escaping comes first, since the break marks added here are markup and must not be escaped
  // themselves. The entities escapeHtml writes contain neither separator, so no mark can land
  // inside one.
  for (const char c : escapeHtml(path)) {
    out += c;
    if (c == '/' || c == '\\') out += "<wbr>";
  }
  return out;
}

// "CODE (words)" as the readable tree prints it, or the code alone.
std::string withWords(const std::string& code, const std::string& words) {
  return words.empty() ? escapeHtml(code) : escapeHtml(code) + " <span class=words>(" + escapeHtml(words) + ")</span>";
}

// ------------------------------------------------------------ node tree

// A card's tree is not in the page's markup: it is data, unfolded into the
// card when the card's tree is first opened. Each node is
// [label, head] or [label, head, [child, ...]], label and head being
// indices into a table of markup snippets shared by a block of cards (a
// head may also be a list of them, shown one after the other).
// The snippets use unquoted attribute values so that they need no escaping
// as JSON text.
class TreeData {
 public:
  // Gives the index of a snippet, adding it on first sight: the same markup asked for twice yields
  // the same index and is stored once. Indices count from 0 in order of arrival and hold only
  // within this object.
  size_t text(const std::string& html) {
    const auto found = fIndex.find(html);
    if (found != fIndex.end()) return found->second;
    fIndex.emplace(html, fTexts.size());
    fTexts.push_back(html);
    return fTexts.size() - 1;
  }
  std::vector<std::string> fTexts;
  // Finds a snippet's place in fTexts. The two grow together, and an entry must never be removed
  // or reordered, since indices already written into the tree data would then point elsewhere.
  std::map<std::string, size_t> fIndex;
};

// An empty label gives an empty snippet rather than none, because each node's array must have a
// label index in first place.
std::string labelHtml(const std::string& label) {
  return label.empty() ? std::string() : "<span class=key>" + escapeHtml(label) + "</span> ";
}

// Declared ahead because branchData and treeData call each other, once per level of the tree.
void treeData(const NodeRecord& node, const std::string& label, const SheetEntry& entry, TreeData& data,
              std::string& out);

// A node with its children below it; `labelled`: each child under its key
// (with the words for a component's parameter).
void branchData(const std::string& label, const std::string& head, const NodeRecord& node, bool labelled,
                const SheetEntry& entry, TreeData& data, std::string& out) {
  // The label is entered in a statement of its own, before the head. With both calls in one
  // expression their order would be up to the compiler, and so would the numbering of the
  // snippets.
  const size_t labelText = data.text(labelHtml(label));
  // The list of children is opened even when there are none, giving for example [3,4,[]]. The
  // script tells a leaf by its array having fewer than three items, so a childless operator still
  // shows as a foldable node.
  out += "[" + std::to_string(labelText) + "," + std::to_string(data.text(head)) + ",[";
  bool first = true;
  for (const NodeRecord& child : node.children) {
    std::string key = labelled ? child.key : std::string();
    if (labelled && node.form == NodeRecord::Form::Component) {
      const std::string words = wordsForParameter(node.code, child.key);
      // The label becomes the key, a space and the words. Other labelled forms, such as a surface,
      // keep the bare key.
      if (!words.empty()) key += " " + words;
    }
    if (!first) out += ",";
    first = false;
    treeData(child, key, entry, data, out);
  }
  out += "]]";
}

// Channels are clamped to 0..1 before the sRGB conversion, so a channel of 2.5 draws like one of
// 1. The numbers printed beside the swatch come from the unclamped colour.
std::string swatchHtml(const TColor3& color) {
  const float rgb[3] = {color.r, color.g, color.b};
  int channel[3] = {0, 0, 0};
  for (size_t k = 0; k < 3; ++k)
    channel[k] = static_cast<int>(std::lround(std::clamp(linearToSrgb(std::clamp(rgb[k], 0.0f, 1.0f)), 0.0f, 1.0f) * 255));
  char style[64];
  // No spaces may appear in this text: it goes into an unquoted attribute value, which ends at the
  // first one. The longest result, with three channels of 255, is 27 characters and fits the
  // buffer.
  std::snprintf(style, sizeof style, "background:rgb(%d,%d,%d)", channel[0], channel[1], channel[2]);
  return std::string("<span class=swatch style=") + style + "></span>";
}

// "a, b, c" as the output prints the numbers.
std::string tripleText(real32 a, real32 b, real32 c) {
  return Json::number(a).compact() + ", " + Json::number(b).compact() + ", " + Json::number(c).compact();
}

// What a constant yields: its value, its colour (with a swatch), its vector.
std::string constantHtml(const NodeRecord& node) {
  std::string html;
  // Puts a semicolon between parts but not before the first, so value and vector without a colour
  // read "value 1; vector 0, 0, 1". A constant with none of the three gives an empty text.
  const auto part = [&](const std::string& text) { html += (html.empty() ? "" : "; ") + text; };
  if (node.value) part("value " + escapeHtml(Json::number(*node.value).compact()));
  if (node.color)
    part(swatchHtml(*node.color) + "colour " + escapeHtml(tripleText(node.color->r, node.color->g, node.color->b)));
  if (node.vector) part("vector " + escapeHtml(tripleText(node.vector->x, node.vector->y, node.vector->z)));
  return html;
}

// A texture in two parts, its folder (which many share) and the rest.
std::vector<std::string> textureHtml(const NodeRecord& node, const SheetEntry& entry) {
  const size_t slash = node.path.find_last_of("/\\");
  // The cut falls just after the last separator of either kind: "maps/wood/oak.png" splits into
  // "maps/wood/" and "oak.png". Without a separator the folder is empty and the whole path is the
  // second part.
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
  std::string html = escapeHtml(node.path.substr(cut)) + "</span>";
  if (node.invert) html += " <span class=note>inverted</span>";
  if (std::find(entry.undecodable.begin(), entry.undecodable.end(), node.path) != entry.undecodable.end())
    html += " <span class=bad>cannot be decoded</span>";
  // The path span opened in this first part is closed in the second, so the two only make sense
  // joined in this order. Splitting them lets textures of one folder share the first snippet.
  return {"texture <span class=path>" + escapeHtml(node.path.substr(0, cut)), html};
}

void treeData(const NodeRecord& node, const std::string& label, const SheetEntry& entry, TreeData& data,
              std::string& out) {
  using F = NodeRecord::Form;
  // Writes a leaf whose head is a list of snippets, for example [0,[5,6]]; the script joins them
  // without anything between.
  const auto leafParts = [&](const std::vector<std::string>& parts) {
    out += "[" + std::to_string(data.text(labelHtml(label))) + ",[";
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? "," : "") + std::to_string(data.text(parts[k]));
    out += "]]";
  };
  const auto leaf = [&](const std::string& html) {
    const size_t labelText = data.text(labelHtml(label));
    out += "[" + std::to_string(labelText) + "," + std::to_string(data.text(html)) + "]";
  };
  // Each case writes exactly one array. branchData has already put the comma before a child, so a
  // form that wrote nothing would leave a gap there and make the whole block unreadable as JSON.
  switch (node.form) {
    case F::Empty: return leaf("<span class=none>none</span>");
    case F::Number: return leaf(escapeHtml(formatNumber(node.number)));
    case F::Foreign: return leaf("foreign node");
    case F::Unknown:
      // A printed string is shown as its plain text, without the quotes that its JSON form would
      // add.
      return leaf(escapeHtml(node.printed.kind() == Json::Kind::String ? node.printed.text() : node.printed.compact()));
    case F::Constant: return leaf(constantHtml(node));
    case F::Texture: return leafParts(textureHtml(node, entry));
    case F::Operator:
      return branchData(label, "op " + withWords(node.code, wordsForOperator(node.code)), node, false, entry, data, out);
    case F::Duplicate: return branchData(label, "duplicate", node, false, entry, data, out);
    case F::Surface: return branchData(label, "surface", node, true, entry, data, out);
    case F::Component:
      return branchData(label, "component " + withWords(node.code, wordsForComponent(node.code)), node, true, entry,
                        data, out);
  }
}

// `text` as a JSON string; markup in it cannot end the script block that
// holds it.
std::string jsonText(const std::string& text) {
  std::string out = Json::string(text).compact();
  // Turns each slash that follows a less-than sign into backslash and slash, which JSON reads back
  // as a plain slash. The search goes on 3 characters further, past the replacement just written.
  for (size_t at = out.find("</"); at != std::string::npos; at = out.find("</", at + 3)) out.replace(at, 2, "<\\/");
  return out;
}

// What a search finds a card by beside its name: the file names of its
// textures and the kinds of its nodes ("texture", "smul", "Crvl" and the
// words for them), once each.
void searchWords(const NodeRecord& node, std::vector<std::string>& words) {
  using F = NodeRecord::Form;
  // Drops empty words, which stand for codes without a description, and those already listed. The
  // words keep the order in which the tree is walked, a node before its children.
  const auto add = [&](const std::string& word) {
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  };
  switch (node.form) {
    case F::Texture: {
      add("texture");
      const size_t slash = node.path.find_last_of("/\\");
      add(slash == std::string::npos ? node.path : node.path.substr(slash + 1));
      break;
    }
    case F::Constant: add("constant"); break;
    case F::Operator:
      add(node.code);
      add(wordsForOperator(node.code));
      break;
    case F::Duplicate: add("duplicate"); break;
    case F::Surface: add("surface"); break;
    case F::Component:
      add(node.code);
      add(wordsForComponent(node.code));
      break;
    default: break;
  }
  for (const NodeRecord& child : node.children) searchWords(child, words);
}

// The card width and height variables used here are set on each sheet by beginGroup. The scroll
// margin keeps a card reached by its link clear of the sticky tool bar, and the last rule lets the
// hidden attribute win over display values set by other rules.
const char* kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:24px;background:#1e1f22;color:#ddd}"
    "h1{font-size:20px;font-weight:600;margin:0 0 4px}h2{font-size:16px;font-weight:600;margin:24px 0 8px}"
    "p.sub{margin:0 0 12px;color:#999}"
    ".tools{display:flex;flex-wrap:wrap;gap:16px;align-items:center;margin:0 0 20px;position:sticky;top:0;"
    "background:#1e1f22;padding:8px 0;z-index:1}"
    ".tools input[type=search]{font:inherit;padding:4px 8px;width:260px;background:#2a2b2f;color:#ddd;"
    "border:1px solid #555;border-radius:4px}"
    ".tools select{font:inherit;background:#2a2b2f;color:#ddd;border:1px solid #555;border-radius:4px}"
    "#count{color:#999}"
    ".sheet{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-start}"
    ".card{background:#2a2b2f;border-radius:6px;padding:12px;box-sizing:border-box;width:var(--card);max-width:100%;"
    "content-visibility:auto;contain-intrinsic-size:auto var(--card) auto var(--cardHeight);scroll-margin-top:64px}"
    ".card.missing{box-shadow:inset 0 0 0 2px #f0f}"
    ".card:target{outline:2px solid #8ab;outline-offset:2px}"
    ".card img{display:block;max-width:100%;height:auto;border-radius:4px}"
    ".name{font-weight:600;margin:8px 0 2px;overflow-wrap:anywhere}"
    ".index{color:#888;font-weight:400;text-decoration:none}"
    ".flag{color:#f0f;font-weight:600}"
    ".missing ul{color:#f0a060;margin:4px 0;padding-left:18px;overflow-wrap:anywhere}"
    "details{margin-top:4px}summary{cursor:pointer;color:#aac}"
    "ul.tree,ul.tree ul{list-style:none;padding-left:14px;margin:2px 0}"
    "ul.tree{font:12px/1.5 ui-monospace,monospace;padding-left:0;overflow-wrap:anywhere}"
    ".key{color:#9ab}.words{color:#889}.none{color:#777}.note{color:#cc9}.bad{color:#f0a060}"
    ".path{overflow-wrap:anywhere}"
    ".swatch{display:inline-block;width:10px;height:10px;border:1px solid #888;margin-right:4px;"
    "vertical-align:-1px}"
    "[hidden]{display:none!important}";

// Filters the cards as the search box, the check box and the choice of
// group say, and counts those shown. A card's node tree is unfolded from
// the page's tree data when it is first opened.
const char* kScript =
    "(function(){"
    "var q=document.getElementById('q'),only=document.getElementById('only'),"
    "group=document.getElementById('group'),count=document.getElementById('count');"
    "var cards=document.getElementsByClassName('card'),names=null;"
    "var sections=Array.prototype.slice.call(document.querySelectorAll('section.group'));"
    "function apply(){"
    "var t=q.value.trim().toLowerCase(),m=only.checked,g=group?group.value:'',shown=0;"
    "if(t&&!names){names=[];for(var i=0;i<cards.length;i++){var c=cards[i];"
    "names.push((c.querySelector('.name').textContent+' '+c.getAttribute('data-search')).toLowerCase());}}"
    "for(var i=0;i<cards.length;i++){var c=cards[i];"
    "var keep=(!t||names[i].indexOf(t)>=0)&&(!m||c.classList.contains('missing'))&&"
    "(!g||c.getAttribute('data-group')===g);"
    "if(c.hidden===keep)c.hidden=!keep;if(keep)shown++;}"
    "sections.forEach(function(s){s.hidden=!s.querySelector('.card:not([hidden])');});"
    "count.textContent=shown+' of '+cards.length+' shown';}"
    "var data=null;"
    "function text(x,s){return typeof x==='number'?s[x]:x.map(function(i){return s[i];}).join('');}"
    "function tree(n,s){var h=s[n[0]]+text(n[1],s);if(n.length<3)return '<li>'+h+'</li>';"
    "var o='<li><details open><summary>'+h+'</summary><ul>';"
    "for(var i=0;i<n[2].length;i++)o+=tree(n[2][i],s);return o+'</ul></details></li>';}"
    "function unfold(d){var card=d.closest('.card');if(!card||d.getAttribute('data-tree')!=='')return;"
    "if(!data){data={};var b=document.querySelectorAll('script.trees');"
    "for(var i=0;i<b.length;i++){var j=JSON.parse(b[i].textContent);"
    "for(var k in j.c)data[k]=[j.c[k],j.s];}}"
    "var e=data[card.id];d.setAttribute('data-tree','1');"
    "if(e)d.querySelector('ul.tree').innerHTML=tree(e[0],e[1]);}"
    "document.addEventListener('toggle',function(ev){var d=ev.target;"
    "if(d.open&&d.hasAttribute('data-tree'))unfold(d);},true);"
    "q.addEventListener('input',apply);only.addEventListener('change',apply);"
    "if(group)group.addEventListener('change',apply);apply();"
    // An image is asked for when its card comes near the view: thousands
    // of images in the markup, even lazy ones, slow the page's load.
    "function show(c){var i=c.querySelector('img[data-src]');if(i){i.src=i.getAttribute('data-src');i.removeAttribute('data-src');}}"
    "if('IntersectionObserver' in window){var io=new IntersectionObserver(function(es){es.forEach(function(e){"
    "if(e.isIntersecting){show(e.target);io.unobserve(e.target);}});},{rootMargin:'800px'});"
    "for(var i=0;i<cards.length;i++)io.observe(cards[i]);}"
    "else for(var i=0;i<cards.length;i++)show(cards[i]);"
    "})();";

std::string cardId(const SheetEntry& e, size_t group, bool grouped) {
  // Gives "m7" on a page without groups and "g2-m7" in the third of several, so equal indices in
  // different groups do not clash. The id serves as link target and as key of the card's tree, so
  // cardHtml and add must pass the same arguments.
  return (grouped ? "g" + std::to_string(group) + "-" : std::string()) + "m" + std::to_string(e.index);
}

void cardHtml(const SheetEntry& e, const NodeRecord& tree, int size, size_t group, bool grouped, std::string& out) {
  const std::string id = cardId(e, group, grouped);
  const std::string name = escapeHtml(displayName(e.name));
  // What the search finds the card by beside the name (its words are
  // added to these when a search first needs them).
  std::string search;
  for (const std::string& word : cardSearchWords(tree)) search += (search.empty() ? "" : " ") + word;
  out += "<div class=\"card" + std::string(e.missing.empty() ? "" : " missing") + "\" id=\"" + id + "\"" +
         (grouped ? " data-group=\"" + std::to_string(group) + "\"" : std::string()) + " data-search=\"" +
         escapeHtml(search) + "\">";
  // The address waits in data-src until the script moves it to src. Width and height are stated so
  // that the card keeps its shape before the image arrives.
  out += "<a href=\"" + urlOf(e.image) + "\"><img data-src=\"" + urlOf(e.image) +
         "\" width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) +
         "\" decoding=\"async\" alt=\"" + name + "\"></a>";
  out += "<div class=\"name\"><a class=\"index\" href=\"#" + id + "\">" + std::to_string(e.index) + "</a> " + name +
         "</div>";
  if (!e.missing.empty()) {
    out += "<div class=\"flag\">Missing textures</div><ul>";
    for (const std::string& path : e.missing) {
      // A path listed as undecodable gets a remark, which tells it from the other missing ones.
      const bool found = std::find(e.undecodable.begin(), e.undecodable.end(), path) != e.undecodable.end();
      out += "<li class=\"path\">" + pathHtml(path) + (found ? " (cannot be decoded)" : "") + "</li>";
    }
    out += "</ul>";
  }
  // The empty data-tree attribute means not yet unfolded. The script sets it to 1 when it fills
  // the empty list on first opening, so the tree is built once.
  out += "<details data-tree=\"\"><summary>Node tree</summary><ul class=\"tree\"></ul></details></div>\n";
}

}  // namespace

std::vector<std::string> cardSearchWords(const NodeRecord& tree) {
  std::vector<std::string> words;
  searchWords(tree, words);
  return words;
}

// 256 KiB, measured on the gathered card trees alone; the snippet table is not counted.
constexpr size_t kTreeBlockBytes = size_t{256} << 10;

// The block being gathered: the node arrays in cards refer by index to the snippets in data, so
// both are written and replaced together.
struct ContactSheetWriter::Trees {
  TreeData data;
  std::string cards;  // "ID":NODE,...
};

// Writes everything above the first section. The total is printed here before any card exists, so
// it must be known beforehand and match the number of cards added. A single group title, or none,
// leaves the page ungrouped.
ContactSheetWriter::ContactSheetWriter(const std::string& title, int size, size_t total,
                                       const std::vector<std::string>& groupTitles)
    : fSize(size), fTotal(total), fGrouped(groupTitles.size() > 1), fTrees(std::make_unique<Trees>()) {
  fOut += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  fOut += "<meta name=\"viewport\" content=\"width=device-width\">\n";
  fOut += "<title>" + escapeHtml(title) + "</title>\n";
  fOut += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  fOut += "<h1>" + escapeHtml(title) + "</h1>\n";
  fOut += "<p class=\"sub\">" + std::to_string(total) + (total == 1 ? " master shader" : " master shaders") +
          ", lit by the module's lighting model</p>\n";
  fOut += "<div class=\"tools\"><input type=\"search\" id=\"q\" placeholder=\"Search names, textures, nodes\" "
          "aria-label=\"Search by name, texture file or node kind\">"
          "<label><input type=\"checkbox\" id=\"only\"> Missing textures only</label>";
  if (fGrouped) {
    fOut += "<select id=\"group\" aria-label=\"Group\"><option value=\"\">Every group</option>";
    // Option values are positions in groupTitles, compared by the script with a card's data-group.
    // Groups must therefore be begun in the order of these titles.
    for (size_t g = 0; g < groupTitles.size(); ++g)
      fOut += "<option value=\"" + std::to_string(g) + "\">" + escapeHtml(groupTitles[g]) + "</option>";
    fOut += "</select>";
  }
  fOut += "<span id=\"count\">" + std::to_string(total) + " of " + std::to_string(total) + " shown</span></div>\n";
  // Remembers where the header ends, so that setPages can still put its links there after cards
  // have been added.
  fHeaderEnd = fOut.size();
}

// Page numbers count from 0 here but from 1 in the name: 0 gives index.html, 1 gives index-2.html.
std::string contactSheetPageName(size_t page) {
  return page == 0 ? "index.html" : "index-" + std::to_string(page + 1) + ".html";
}

// Inserts the links between pages behind the header; a sheet of one page gets none. firstCard
// counts from 1: with 501 and 500 cards on the page the text says 501 to 1000. Call it before
// take, which hands out the header that fHeaderEnd points into.
void ContactSheetWriter::setPages(size_t page, size_t pages, size_t firstCard, size_t allCards) {
  if (pages < 2 || fHeaderEnd > fOut.size()) return;
  std::string nav = "<p class=\"sub\">Master shaders " + std::to_string(firstCard) + " to " +
                    std::to_string(firstCard + fTotal - 1) + " of " + std::to_string(allCards) +
                    "; the search and the check box keep to this page. Pages:";
  for (size_t p = 0; p < pages; ++p)
    nav += p == page ? " <b>" + std::to_string(p + 1) + "</b>"
                     : " <a href=\"" + urlOf(contactSheetPageName(p)) + "\">" + std::to_string(p + 1) + "</a>";
  nav += "</p>\n";
  fOut.insert(fHeaderEnd, nav);
  fHeaderEnd += nav.size();
}

// Defaulted here, where Trees is a complete type, as the unique_ptr needs in order to delete it.
ContactSheetWriter::~ContactSheetWriter() = default;

void ContactSheetWriter::beginGroup(const std::string& title) {
  if (fInGroup) endGroup();
  // The number rises from the second group on, so the first is 0 like the first option of the
  // group choice.
  if (fStarted) ++fGroup;
  fStarted = true;
  fInGroup = true;
  // Cards out of view are laid out only when they come into it, at about
  // this size meanwhile.
  const std::string card = std::to_string(std::max(fSize, 180) + 24) + "px;--cardHeight:" +
                           std::to_string(fSize + 90) + "px";
  fOut += "<section class=\"group\">";
  if (!title.empty()) fOut += "<h2>" + escapeHtml(title) + "</h2>";
  // The card text completes the first variable and adds the second: at fSize 256 it gives a width
  // of 280px, the image plus 12 of padding on each side, and a height of 346px. Images under 180
  // still get cards 204px wide, which leaves room for the text.
  fOut += "<div class=\"sheet\" style=\"--card:" + card + "\">\n";
}

void ContactSheetWriter::endGroup() {
  // Makes a repeated call harmless; finish relies on this when the caller has already closed the
  // last group.
  if (!fInGroup) return;
  fOut += "</div></section>\n";
  fInGroup = false;
}

void ContactSheetWriter::add(const SheetEntry& entry) {
  // A card added outside a group opens one without a heading, which also takes the next group
  // number.
  if (!fInGroup) beginGroup(std::string());
  // Read once and used twice, for the search words in the card's markup and for its tree data.
  const NodeRecord tree = readPrintedNode(entry.tree);
  cardHtml(entry, tree, fSize, fGroup, fGrouped, fOut);
  std::string node;
  treeData(tree, "", entry, fTrees->data, node);
  // The entry gets the form "m7":[...], with a comma before all but the first of the block. It
  // stays in memory until flushTrees is called, as add does not write it out.
  fTrees->cards += (fTrees->cards.empty() ? "" : ",") + jsonText(cardId(entry, fGroup, fGrouped)) + ":" + node;
}

void ContactSheetWriter::flushTrees(bool always) {
  // Blocks of some size, so that the snippets they share are written once
  // for many cards.
  if (fTrees->cards.empty() || (!always && fTrees->cards.size() < kTreeBlockBytes)) return;
  // Inside the sheet is fine: a script block takes no place in its layout.
  fOut += "<script type=\"application/json\" class=\"trees\">{\"s\":[";
  // Snippets go out in table order, since the node arrays name them by position.
  for (size_t k = 0; k < fTrees->data.fTexts.size(); ++k) fOut += (k ? "," : "") + jsonText(fTrees->data.fTexts[k]);
  fOut += "],\"c\":{" + fTrees->cards + "}}</script>\n";
  // Starts an empty table, so indices begin at 0 again. The script keeps each tree with its own
  // block's snippets, which lets blocks reuse the same numbers.
  fTrees = std::make_unique<Trees>();
}

std::string ContactSheetWriter::take() {
  std::string out;
  // The swap leaves fOut empty, so successive calls return consecutive pieces that make up the
  // page when joined in order.
  out.swap(fOut);
  return out;
}

std::string ContactSheetWriter::finish() {
  endGroup();
  // Writes what remains however small, or the last cards would open to empty trees.
  flushTrees(true);
  if (fTotal == 0) fOut += "<p>The import made no master shader.</p>\n";
  // The script comes after the cards because it runs at once, counting them and watching them for
  // their images.
  fOut += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return take();
}

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries) {
  // One untitled group means no heading, no group choice and ids without a group prefix.
  return contactSheetPage(title, size, std::vector<SheetGroup>{{std::string(), entries}});
}

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetGroup>& groups) {
  // Totals and titles are collected first because the constructor already prints them.
  size_t total = 0;
  std::vector<std::string> titles;
  for (const SheetGroup& g : groups) {
    total += g.entries.size();
    titles.push_back(g.title);
  }
  ContactSheetWriter writer(title, size, total, titles);
  std::string out;
  for (const SheetGroup& g : groups) {
    // Groups without entries are begun as well, which keeps the numbers in step with the titles;
    // the script hides sections that show no card.
    writer.beginGroup(g.title);
    for (const SheetEntry& e : g.entries) writer.add(e);
    writer.endGroup();
  }
  out += writer.finish();
  return out;
}

}  // namespace host::preview
