/*
 * Builds the library's preview page in two steps. libraryPreviewFile turns the JSON a worker
 * printed into the cards of one file, taking what is well formed and leaving the rest empty;
 * writeLibraryPreview then joins these records into one index.html that carries its style and
 * script inside. Images stay where they are and are linked, where possible, by URLs relative to
 * the page. The script finds its elements by the ids, classes and data attributes that
 * writeLibraryPreview puts in the markup, so the two must change together.
 */
#include "check/CheckPreview.h"

#include <picojson.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Utf8Paths.h"
#include "files/PathText.h"
#include "input/JsonText.h"
#include "preview/ContactSheet.h"

namespace pbrhost {

namespace {
namespace fs = std::filesystem;
using host::preview::escapeHtml;

// A relative URL of `path` from the page's folder.
std::string urlFrom(const fs::path& folder, const std::string& path) {
  // Below the page's folder (where every worker writes) by text alone, so
  // that a path of any length needs no call of the system.
  const std::string base = host::normalPath(host::utf8Text(folder)) + "/";
  const std::string normal = host::normalPath(path);
  std::string text;
  // The slash that ends base keeps a sibling folder out: with base "/lib/out/", "/lib/out/a/1.png"
  // gives "a/1.png", while "/lib/out2/1.png" does not match and takes the other branch.
  if (normal.size() > base.size() && normal.compare(0, base.size(), base) == 0) {
    text = normal.substr(base.size());
  } else {
    std::error_code ec;
    fs::path relative = fs::relative(fs::absolute(host::fileSystemPath(path), ec), fs::absolute(folder, ec), ec);
    // No relative path exists between two drives, for one; the path as given is used then.
    if (ec || relative.empty()) relative = host::fileSystemPath(path);
    text = host::utf8Text(relative);
  }
  std::string out;
  // Must come before the escaping, which would turn a backslash into %5C and lose the separator.
  std::replace(text.begin(), text.end(), '\\', '/');
  // Goes byte by byte, unsigned because isalnum is undefined for negative values. A space becomes
  // %20 and a two-byte UTF-8 character two escapes. Quotes, ampersands and angle brackets are
  // escaped too, so callers put the result into an attribute without escapeHtml.
  for (const unsigned char c : text) {
    if (std::isalnum(c) || std::strchr("-._~/", c)) {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminating zero.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;background:#f4f4f4;color:#222}"
    "header{position:sticky;top:0;background:#f4f4f4;padding:.5em 0;border-bottom:1px solid #ccc}"
    "input[type=search]{width:18em;margin-right:1em}"
    "section{background:#fff;margin:1em 0;padding:.5em 1em;border-radius:6px}"
    "section.bad h2{color:#a00}h2{font-size:1.05em;margin:.3em 0}"
    ".cards{display:flex;flex-wrap:wrap;gap:.8em}figure{margin:0;width:160px;font-size:.85em}"
    "figure img{width:160px;height:160px;image-rendering:auto}.messages{font-size:.85em;color:#555}"
    "figure.missing img{outline:3px solid #f0f;outline-offset:-3px}.flag{color:#b0b;font-weight:600}";

// filter() hides cards first, then sections. A section shows when its file matches, it passes the
// messages box and at least one of its cards is left; one without cards shows only while the
// material field is empty and the missing box is clear.
const char* kScript =
    "function filter(){"
    "const m=document.getElementById('material').value.toLowerCase();"
    "const f=document.getElementById('file').value.toLowerCase();"
    "const p=document.getElementById('problems').checked;"
    "const x=document.getElementById('missing').checked;let shown=0;"
    "for(const s of document.querySelectorAll('section')){"
    "let any=false;for(const c of s.querySelectorAll('figure')){"
    "const on=(c.dataset.name+' '+c.dataset.search).toLowerCase().includes(m)&&(!x||c.classList.contains('missing'));"
    "c.hidden=!on;any=any||on;}"
    "const on=s.dataset.file.toLowerCase().includes(f)&&(!p||s.dataset.problems==='1')&&(any||(m===''&&!x));"
    "s.hidden=!on;if(on)shown++;}"
    "document.getElementById('count').textContent=shown+' files shown';}"
    // An image is asked for when it comes near the view: thousands of
    // images in the markup, even lazy ones, slow the page's load.
    "addEventListener('DOMContentLoaded',function(){const show=i=>{i.src=i.dataset.src;delete i.dataset.src;};"
    "const all=document.querySelectorAll('img[data-src]');"
    "if(!('IntersectionObserver' in window)){all.forEach(show);return;}"
    "const io=new IntersectionObserver(es=>{for(const e of es)if(e.isIntersecting){show(e.target);io.unobserve(e.target);}},"
    "{rootMargin:'800px'});all.forEach(i=>io.observe(i));});";

}  // namespace

// Keeps a pointer to `file`, so the report must outlive the result. An answer that cannot be read
// or has no preview gives a record without page or cards, which still gets its section.
LibraryPreviewFile libraryPreviewFile(const check::FileReport& file, const std::string& workerAnswer) {
  LibraryPreviewFile out;
  out.file = &file;
  picojson::value answer;
  if (readJsonText(workerAnswer.data(), workerAnswer.data() + workerAnswer.size(), &answer).kind !=
          JsonProblem::Kind::None ||
      !answer.contains("preview"))
    return out;
  const picojson::value& preview = answer.get("preview");
  if (preview.contains("page") && preview.get("page").is<std::string>())
    out.page = preview.get("page").get<std::string>();
  if (!preview.contains("images") || !preview.get("images").is<picojson::array>() || !preview.contains("names") ||
      !preview.get("names").is<picojson::array>())
    return out;
  const auto& images = preview.get("images").get<picojson::array>();
  const auto& names = preview.get("names").get<picojson::array>();
  // Outlives the lambda below, which returns a reference to it for a key that is absent or not an
  // array.
  const picojson::array none;
  const auto arrayOf = [&](const char* key) -> const picojson::array& {
    return preview.contains(key) && preview.get(key).is<picojson::array>() ? preview.get(key).get<picojson::array>()
                                                                          : none;
  };
  const picojson::array& search = arrayOf("search");
  std::vector<bool> missing(images.size(), false);
  // The range is checked on the double, before the cast, as converting a negative or too large
  // value would be undefined. With 3 images, marked [0, 3, -1] flags only the first.
  for (const picojson::value& index : arrayOf("marked"))
    if (index.is<double>() && index.get<double>() >= 0 && index.get<double>() < static_cast<double>(images.size()))
      missing[static_cast<size_t>(index.get<double>())] = true;
  // The arrays run in parallel by index, so an image that is no string is skipped without shifting
  // the names, words and flags of those after it. The shorter of images and names sets the end.
  for (size_t i = 0; i < images.size() && i < names.size(); ++i) {
    if (!images[i].is<std::string>()) continue;
    LibraryPreviewFile::Master master;
    if (names[i].is<std::string>()) master.name = names[i].get<std::string>();
    if (i < search.size() && search[i].is<std::string>()) master.search = search[i].get<std::string>();
    master.missing = missing[i];
    master.image = images[i].get<std::string>();
    out.masters.push_back(std::move(master));
  }
  return out;
}

// Each entry's `file` is dereferenced unchecked and must be set. The page is put together in
// memory and written in one go.
bool writeLibraryPreview(const std::string& folder, const std::vector<LibraryPreviewFile>& files,
                         std::string& problem) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Library check</title>\n";
  page += "<style>" + std::string(kStyle) + "</style>\n<script>" + kScript + "</script>\n</head>\n<body>\n";
  page += "<header><h1>Library check: " + std::to_string(files.size()) + " files</h1>";
  page += "<input type=\"search\" id=\"material\" placeholder=\"material, texture, node\" oninput=\"filter()\">";
  page += "<input type=\"search\" id=\"file\" placeholder=\"file\" oninput=\"filter()\">";
  page += "<label><input type=\"checkbox\" id=\"problems\" onchange=\"filter()\"> only files with messages</label> ";
  page += "<label><input type=\"checkbox\" id=\"missing\" onchange=\"filter()\"> Missing textures only</label> ";
  page += "<span id=\"count\"></span></header>\n";
  const fs::path base = host::fileSystemPath(folder);
  for (const LibraryPreviewFile& f : files) {
    const check::FileReport& file = *f.file;
    // The colour follows the outcome and data-problems the messages: a file that is "ok" but has
    // two messages is not red, yet passes the messages box.
    const bool bad = file.outcome != "ok";
    page += "<section data-file=\"" + escapeHtml(file.path) + "\" data-problems=\"" +
            (file.messages.empty() ? "0" : "1") + "\"" + (bad ? " class=\"bad\"" : "") + ">";
    page += "<h2>" + escapeHtml(file.path) + " &middot; " + escapeHtml(file.outcome) + "</h2>";
    if (file.reason || !file.messages.empty())
      page += "<p class=\"messages\">" + std::to_string(file.messages.size()) + " messages" +
              (file.reason ? ": " + escapeHtml(*file.reason) : "") + "</p>";
    if (!f.page.empty())
      page += "<p><a href=\"" + urlFrom(host::fileSystemPath(folder), f.page) +
              "\">its preview page, with node trees</a></p>";
    page += "<div class=\"cards\">";
    for (const LibraryPreviewFile::Master& m : f.masters) {
      const std::string name = m.name ? *m.name : "(unnamed)";
      // The address goes into data-src, not src, so the browser loads nothing until the script
      // moves it over.
      page += "<figure" + std::string(m.missing ? " class=\"missing\"" : "") + " data-name=\"" + escapeHtml(name) +
              "\" data-search=\"" + escapeHtml(m.search) + "\"><img data-src=\"" + urlFrom(base, m.image) +
              "\" alt=\"\"><figcaption>" + escapeHtml(name) + "</figcaption>" +
              (m.missing ? "<div class=\"flag\">Missing textures</div>" : "") + "</figure>";
    }
    page += "</div></section>\n";
  }
  page += "</body>\n</html>\n";
  const std::string path = host::normalPath(folder) + "/index.html";
  std::FILE* out = host::openFile(path, "wb");
  const bool written = out && std::fwrite(page.data(), 1, page.size(), out) == page.size();
  // fclose comes before the test of `written`, so the file is closed after a short write too. Its
  // own failure counts, since buffered data may reach the disk only then.
  if (!out || std::fclose(out) != 0 || !written) {
    problem = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace pbrhost
