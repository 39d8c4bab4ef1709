#include "preview/ContactSheet.h"

#include <algorithm>
#include <cstdio>

#include "preview/ToneMap.h"

namespace host::preview {

namespace {

// Length of the valid UTF-8 sequence at s[i] (0 when there is none).
size_t utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned int min = 0;
  unsigned int code = 0;
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, code = c & 0x1Fu;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, code = c & 0x0Fu;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, code = c & 0x07u;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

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

// ------------------------------------------------------------ node tree

const Json* member(const Json& object, const char* key) {
  for (const auto& [k, v] : object.members())
    if (k == key) return &v;
  return nullptr;
}

std::string labelHtml(const std::string& label) {
  return label.empty() ? std::string() : "<span class=\"key\">" + escapeHtml(label) + "</span> ";
}

void treeHtml(const Json& node, const std::string& label, const SheetEntry& entry, std::string& out);

void branchHtml(const std::string& label, const std::string& head,
                const std::vector<std::pair<std::string, const Json*>>& children, const SheetEntry& entry,
                std::string& out) {
  out += "<li><details open><summary>" + labelHtml(label) + head + "</summary><ul>";
  for (const auto& [childLabel, child] : children) treeHtml(*child, childLabel, entry, out);
  out += "</ul></details></li>";
}

std::string swatchHtml(const Json& rgb) {
  int channel[3] = {0, 0, 0};
  for (size_t k = 0; k < 3 && k < rgb.elements().size(); ++k) {
    const float v = static_cast<float>(std::atof(rgb.elements()[k].text().c_str()));
    channel[k] = static_cast<int>(std::lround(std::clamp(linearToSrgb(std::clamp(v, 0.0f, 1.0f)), 0.0f, 1.0f) * 255));
  }
  char style[64];
  std::snprintf(style, sizeof style, "background:rgb(%d,%d,%d)", channel[0], channel[1], channel[2]);
  return std::string("<span class=\"swatch\" style=\"") + style + "\"></span>";
}

std::string textureHtml(const Json& node, const SheetEntry& entry) {
  const Json* path = member(node, "texture");
  const Json* invert = member(node, "invert");
  const std::string text = path && path->kind() == Json::Kind::String ? path->text() : std::string();
  std::string html = "texture <span class=\"path\">" + escapeHtml(text) + "</span>";
  if (invert && invert->isTrue()) html += " <span class=\"note\">inverted</span>";
  if (std::find(entry.undecodable.begin(), entry.undecodable.end(), text) != entry.undecodable.end())
    html += " <span class=\"bad\">cannot be decoded</span>";
  return html;
}

void treeHtml(const Json& node, const std::string& label, const SheetEntry& entry, std::string& out) {
  using K = Json::Kind;
  const auto leaf = [&](const std::string& html) { out += "<li>" + labelHtml(label) + html + "</li>"; };
  switch (node.kind()) {
    case K::Null: return leaf("<span class=\"none\">none</span>");
    case K::Number: return leaf(escapeHtml(node.text()));
    case K::String: return leaf(escapeHtml(node.text()));
    case K::Object: break;
    default: return leaf(escapeHtml(node.compact()));
  }
  if (const Json* value = member(node, "value"); value && node.members().size() == 1)
    return leaf("value " + escapeHtml(value->compact()));
  if (const Json* color = member(node, "color"); color && color->kind() == K::Array) {
    std::string text;
    for (const Json& c : color->elements()) text += (text.empty() ? "" : ", ") + c.compact();
    return leaf(swatchHtml(*color) + "colour " + escapeHtml(text));
  }
  if (member(node, "texture")) return leaf(textureHtml(node, entry));
  std::vector<std::pair<std::string, const Json*>> children;
  if (const Json* op = member(node, "op")) {
    if (const Json* args = member(node, "args"))
      for (const Json& arg : args->elements()) children.emplace_back("", &arg);
    return branchHtml(label, "op " + escapeHtml(op->text()), children, entry, out);
  }
  if (const Json* original = member(node, "duplicate")) {
    children.emplace_back("", original);
    return branchHtml(label, "duplicate", children, entry, out);
  }
  if (const Json* surface = member(node, "surface")) {
    for (const auto& [key, value] : surface->members()) children.emplace_back(key, &value);
    return branchHtml(label, "surface", children, entry, out);
  }
  if (const Json* code = member(node, "component")) {
    if (const Json* params = member(node, "params"))
      for (const auto& [key, value] : params->members()) children.emplace_back(key, &value);
    return branchHtml(label, "component " + escapeHtml(code->text()), children, entry, out);
  }
  leaf(escapeHtml(node.compact()));
}

const char* kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:24px;background:#1e1f22;color:#ddd}"
    "h1{font-size:20px;font-weight:600;margin:0 0 4px}"
    "p.sub{margin:0 0 20px;color:#999}"
    ".sheet{display:flex;flex-wrap:wrap;gap:20px}"
    ".card{background:#2a2b2f;border-radius:6px;padding:12px;width:min(100%,var(--tile))}"
    ".card img{display:block;width:100%;height:auto;border-radius:4px}"
    ".name{font-weight:600;margin:8px 0 2px;overflow-wrap:anywhere}"
    ".index{color:#888;font-weight:400}"
    ".missing{color:#f0a060;margin:4px 0;padding-left:18px;overflow-wrap:anywhere}"
    "details{margin-top:4px}summary{cursor:pointer;color:#aac}"
    "ul.tree,ul.tree ul{list-style:none;padding-left:14px;margin:2px 0}"
    "ul.tree{font:12px/1.5 ui-monospace,monospace;padding-left:0}"
    ".key{color:#9ab}.none{color:#777}.note{color:#cc9}.bad{color:#f0a060}.path{overflow-wrap:anywhere}"
    ".swatch{display:inline-block;width:10px;height:10px;border:1px solid #888;margin-right:4px;"
    "vertical-align:-1px}";

}  // namespace

std::string previewFileName(size_t index, const std::optional<std::string>& name) {
  constexpr size_t kMaxNameBytes = 80;
  std::string safe;
  if (name) {
    const std::string& s = *name;
    for (size_t i = 0; i < s.size();) {
      const size_t n = utf8Length(s, i);
      if (n == 0) {
        safe += '_';
        ++i;
        continue;
      }
      if (safe.size() + n > kMaxNameBytes) break;
      if (n == 1) {
        const char c = s[i];
        const bool refused = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                             std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        safe += refused ? '_' : c;
      } else {
        safe.append(s, i, n);
      }
      i += n;
    }
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  }
  if (safe.empty()) safe = "unnamed";
  char number[24];
  std::snprintf(number, sizeof number, "%03zu", index);
  return std::string(number) + "-" + safe + ".png";
}

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries) {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<title>" + escapeHtml(title) + "</title>\n";
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  out += "<h1>" + escapeHtml(title) + "</h1>\n";
  out += "<p class=\"sub\">" + std::to_string(entries.size()) +
         (entries.size() == 1 ? " master shader" : " master shaders") +
         ", lit by the module's lighting model</p>\n";
  out += "<div class=\"sheet\" style=\"--tile:" + std::to_string(std::max(size, 160) + 24) + "px\">\n";
  for (const SheetEntry& e : entries) {
    out += "<div class=\"card\">";
    out += "<img src=\"" + urlOf(e.image) + "\" width=\"" + std::to_string(size) + "\" height=\"" +
           std::to_string(size) + "\" alt=\"" + escapeHtml(displayName(e.name)) + "\">";
    out += "<div class=\"name\"><span class=\"index\">" + std::to_string(e.index) + "</span> " +
           escapeHtml(displayName(e.name)) + "</div>";
    if (!e.missing.empty()) {
      out += "<div>Missing textures:</div><ul class=\"missing\">";
      for (const std::string& path : e.missing) {
        const bool found = std::find(e.undecodable.begin(), e.undecodable.end(), path) != e.undecodable.end();
        out += "<li>" + escapeHtml(path) + (found ? " (cannot be decoded)" : "") + "</li>";
      }
      out += "</ul>";
    }
    out += "<details><summary>Node tree</summary><ul class=\"tree\">";
    treeHtml(e.tree, "", e, out);
    out += "</ul></details></div>\n";
  }
  if (entries.empty()) out += "<p>The import made no master shader.</p>\n";
  out += "</div>\n</body>\n</html>\n";
  return out;
}

namespace {
constexpr int kColumns = 4;
constexpr int kGap = 4;
constexpr uint8 kGround = 24;
}  // namespace

Montage::Montage(size_t count, int size, int tile) {
  const int balls = static_cast<int>(std::min(count, kMaxBalls));
  if (balls == 0 || size < 1 || tile < 1) return;
  fFactor = std::max(1, (size + tile - 1) / tile);
  fSide = size / fFactor;
  const int columns = std::min(kColumns, balls);
  const int rows = (balls + kColumns - 1) / kColumns;
  fWidth = columns * fSide + (columns + 1) * kGap;
  fHeight = rows * fSide + (rows + 1) * kGap;
  fRgb.assign(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight) * 3, kGround);
}

void Montage::place(size_t index, const LinearImage& image) {
  if (fRgb.empty() || index >= kMaxBalls || image.size / fFactor != fSide) return;
  const int left = kGap + static_cast<int>(index % kColumns) * (fSide + kGap);
  const int top = kGap + static_cast<int>(index / kColumns) * (fSide + kGap);
  const float share = 1.0f / static_cast<float>(fFactor * fFactor);
  for (int y = 0; y < fSide; ++y)
    for (int x = 0; x < fSide; ++x) {
      // The mean light of the pixels under this one.
      Vec3 sum{};
      for (int dy = 0; dy < fFactor; ++dy)
        for (int dx = 0; dx < fFactor; ++dx) sum += image.at(x * fFactor + dx, y * fFactor + dy);
      const Vec3 mean = sum * share;
      uint8* p = &fRgb[(static_cast<size_t>(top + y) * static_cast<size_t>(fWidth) + static_cast<size_t>(left + x)) * 3];
      displayPixel(mean, p);
    }
}

}  // namespace host::preview
