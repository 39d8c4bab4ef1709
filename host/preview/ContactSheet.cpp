#include "preview/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "preview/ToneMap.h"
#include "scene/TextureImage.h"
#include "scene/NodeNames.h"
#include "scene/NodeRecord.h"

namespace host::preview {

std::string escapeHtml(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(s, i);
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
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : fileName) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string displayName(const std::optional<std::string>& name) { return name ? *name : "(unnamed)"; }

// A path that may break after each of its separators.
std::string pathHtml(const std::string& path) {
  std::string out;
  for (const char c : escapeHtml(path)) {
    out += c;
    if (c == '/' || c == '\\') out += "<wbr>";
  }
  return out;
}

// "CODE (words)" as the readable tree prints it, or the code alone.
std::string withWords(const std::string& code, const std::string& words) {
  return words.empty() ? escapeHtml(code) : escapeHtml(code) + " <span class=\"words\">(" + escapeHtml(words) + ")</span>";
}

// ------------------------------------------------------------ node tree

std::string labelHtml(const std::string& label) {
  return label.empty() ? std::string() : "<span class=\"key\">" + escapeHtml(label) + "</span> ";
}

void treeHtml(const NodeRecord& node, const std::string& label, const SheetEntry& entry, std::string& out);

// A node with its children below it; `labelled`: each child under its key
// (with the words for a component's parameter).
void branchHtml(const std::string& label, const std::string& head, const NodeRecord& node, bool labelled,
                const SheetEntry& entry, std::string& out) {
  out += "<li><details open><summary>" + labelHtml(label) + head + "</summary><ul>";
  for (const NodeRecord& child : node.children) {
    std::string key = labelled ? child.key : std::string();
    if (labelled && node.form == NodeRecord::Form::Component) {
      const std::string words = wordsForParameter(node.code, child.key);
      if (!words.empty()) key += " " + words;
    }
    treeHtml(child, key, entry, out);
  }
  out += "</ul></details></li>";
}

std::string swatchHtml(const TColor3& color) {
  const float rgb[3] = {color.r, color.g, color.b};
  int channel[3] = {0, 0, 0};
  for (size_t k = 0; k < 3; ++k)
    channel[k] = static_cast<int>(std::lround(std::clamp(linearToSrgb(std::clamp(rgb[k], 0.0f, 1.0f)), 0.0f, 1.0f) * 255));
  char style[64];
  std::snprintf(style, sizeof style, "background:rgb(%d,%d,%d)", channel[0], channel[1], channel[2]);
  return std::string("<span class=\"swatch\" style=\"") + style + "\"></span>";
}

// "a, b, c" as the output prints the numbers.
std::string tripleText(real32 a, real32 b, real32 c) {
  return Json::number(a).compact() + ", " + Json::number(b).compact() + ", " + Json::number(c).compact();
}

// What a constant yields: its value, its colour (with a swatch), its vector.
std::string constantHtml(const NodeRecord& node) {
  std::string html;
  const auto part = [&](const std::string& text) { html += (html.empty() ? "" : "; ") + text; };
  if (node.value) part("value " + escapeHtml(Json::number(*node.value).compact()));
  if (node.color)
    part(swatchHtml(*node.color) + "colour " + escapeHtml(tripleText(node.color->r, node.color->g, node.color->b)));
  if (node.vector) part("vector " + escapeHtml(tripleText(node.vector->x, node.vector->y, node.vector->z)));
  return html;
}

std::string textureHtml(const NodeRecord& node, const SheetEntry& entry) {
  std::string html = "texture <span class=\"path\">" + pathHtml(node.path) + "</span>";
  if (node.invert) html += " <span class=\"note\">inverted</span>";
  if (std::find(entry.undecodable.begin(), entry.undecodable.end(), node.path) != entry.undecodable.end())
    html += " <span class=\"bad\">cannot be decoded</span>";
  return html;
}

void treeHtml(const NodeRecord& node, const std::string& label, const SheetEntry& entry, std::string& out) {
  using F = NodeRecord::Form;
  const auto leaf = [&](const std::string& html) { out += "<li>" + labelHtml(label) + html + "</li>"; };
  switch (node.form) {
    case F::Empty: return leaf("<span class=\"none\">none</span>");
    case F::Number: return leaf(escapeHtml(formatNumber(node.number)));
    case F::Foreign: return leaf("foreign node");
    case F::Unknown:
      return leaf(escapeHtml(node.printed.kind() == Json::Kind::String ? node.printed.text() : node.printed.compact()));
    case F::Constant: return leaf(constantHtml(node));
    case F::Texture: return leaf(textureHtml(node, entry));
    case F::Operator: return branchHtml(label, "op " + withWords(node.code, wordsForOperator(node.code)), node, false, entry, out);
    case F::Duplicate: return branchHtml(label, "duplicate", node, false, entry, out);
    case F::Surface: return branchHtml(label, "surface", node, true, entry, out);
    case F::Component:
      return branchHtml(label, "component " + withWords(node.code, wordsForComponent(node.code)), node, true, entry, out);
  }
}

// What a search finds a card by beside its name: the file names of its
// textures and the kinds of its nodes ("texture", "smul", "Crvl" and the
// words for them), once each.
void searchWords(const NodeRecord& node, std::vector<std::string>& words) {
  using F = NodeRecord::Form;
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
// group say, and counts those shown.
const char* kScript =
    "(function(){"
    "var q=document.getElementById('q'),only=document.getElementById('only'),"
    "group=document.getElementById('group'),count=document.getElementById('count');"
    "var cards=Array.prototype.slice.call(document.querySelectorAll('.card'));"
    "var names=cards.map(function(c){return c.getAttribute('data-search').toLowerCase();});"
    "var sections=Array.prototype.slice.call(document.querySelectorAll('section.group'));"
    "function apply(){"
    "var t=q.value.trim().toLowerCase(),m=only.checked,g=group?group.value:'',shown=0;"
    "for(var i=0;i<cards.length;i++){var c=cards[i];"
    "var keep=(!t||names[i].indexOf(t)>=0)&&(!m||c.classList.contains('missing'))&&"
    "(!g||c.getAttribute('data-group')===g);"
    "if(c.hidden===keep)c.hidden=!keep;if(keep)shown++;}"
    "sections.forEach(function(s){s.hidden=!s.querySelector('.card:not([hidden])');});"
    "count.textContent=shown+' of '+cards.length+' shown';}"
    "q.addEventListener('input',apply);only.addEventListener('change',apply);"
    "if(group)group.addEventListener('change',apply);apply();})();";

void cardHtml(const SheetEntry& e, int size, size_t group, bool grouped, std::string& out) {
  const std::string id = (grouped ? "g" + std::to_string(group) + "-" : std::string()) + "m" + std::to_string(e.index);
  const std::string name = escapeHtml(displayName(e.name));
  const NodeRecord tree = readPrintedNode(e.tree);
  std::vector<std::string> words;
  searchWords(tree, words);
  std::string search = displayName(e.name);
  for (const std::string& word : words) search += " " + word;
  out += "<div class=\"card" + std::string(e.missing.empty() ? "" : " missing") + "\" id=\"" + id +
         "\" data-group=\"" + std::to_string(group) + "\" data-name=\"" + name + "\" data-search=\"" +
         escapeHtml(search) + "\">";
  out += "<a href=\"" + urlOf(e.image) + "\" title=\"Open at full size\"><img src=\"" + urlOf(e.image) +
         "\" width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) +
         "\" loading=\"lazy\" decoding=\"async\" alt=\"" + name + "\"></a>";
  out += "<div class=\"name\"><a class=\"index\" href=\"#" + id + "\">" + std::to_string(e.index) + "</a> " + name +
         "</div>";
  if (!e.missing.empty()) {
    out += "<div class=\"flag\">Missing textures</div><ul>";
    for (const std::string& path : e.missing) {
      const bool found = std::find(e.undecodable.begin(), e.undecodable.end(), path) != e.undecodable.end();
      out += "<li class=\"path\">" + pathHtml(path) + (found ? " (cannot be decoded)" : "") + "</li>";
    }
    out += "</ul>";
  }
  out += "<details><summary>Node tree</summary><ul class=\"tree\">";
  treeHtml(tree, "", e, out);
  out += "</ul></details></div>\n";
}

}  // namespace

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries) {
  return contactSheetPage(title, size, std::vector<SheetGroup>{{std::string(), entries}});
}

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetGroup>& groups) {
  size_t total = 0;
  for (const SheetGroup& g : groups) total += g.entries.size();
  const bool grouped = groups.size() > 1;
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width\">\n";
  out += "<title>" + escapeHtml(title) + "</title>\n";
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  out += "<h1>" + escapeHtml(title) + "</h1>\n";
  out += "<p class=\"sub\">" + std::to_string(total) + (total == 1 ? " master shader" : " master shaders") +
         ", lit by the module's lighting model</p>\n";
  out += "<div class=\"tools\"><input type=\"search\" id=\"q\" placeholder=\"Search names, textures, nodes\" "
         "aria-label=\"Search by name, texture file or node kind\">"
         "<label><input type=\"checkbox\" id=\"only\"> Missing textures only</label>";
  if (grouped) {
    out += "<select id=\"group\" aria-label=\"Group\"><option value=\"\">Every group</option>";
    for (size_t g = 0; g < groups.size(); ++g)
      out += "<option value=\"" + std::to_string(g) + "\">" + escapeHtml(groups[g].title) + "</option>";
    out += "</select>";
  }
  out += "<span id=\"count\">" + std::to_string(total) + " of " + std::to_string(total) + " shown</span></div>\n";
  // Cards out of view are laid out only when they come into it, at about
  // this size meanwhile.
  const std::string card = std::to_string(std::max(size, 180) + 24) + "px;--cardHeight:" +
                           std::to_string(size + 90) + "px";
  for (size_t g = 0; g < groups.size(); ++g) {
    out += "<section class=\"group\">";
    if (!groups[g].title.empty()) out += "<h2>" + escapeHtml(groups[g].title) + "</h2>";
    out += "<div class=\"sheet\" style=\"--card:" + card + "\">\n";
    for (const SheetEntry& e : groups[g].entries) cardHtml(e, size, g, grouped, out);
    out += "</div></section>\n";
  }
  if (total == 0) out += "<p>The import made no master shader.</p>\n";
  out += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace host::preview
