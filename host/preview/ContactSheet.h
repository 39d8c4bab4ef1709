// The contact-sheet page of a preview folder: each image with its name, its
// missing textures and its node tree, searchable and filtered.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"
#include "scene/NodeRecord.h"

namespace host::preview {

// `s` as HTML text or attribute value: markup characters as entities,
// control characters and bytes that are not UTF-8 as U+FFFD.
std::string escapeHtml(const std::string& s);

// One card of the page.
struct SheetEntry {
  size_t index = 0;
  std::optional<std::string> name;
  std::string image;                      // file name in the page's folder
  Json tree;                              // the master shader's tree, as printed
  std::vector<std::string> missing;       // textures not found or not decodable
  std::vector<std::string> undecodable;   // those of `missing` found but not decodable
};

// Master shaders under a common title (a library's file, say).
struct SheetGroup {
  std::string title;  // "" for none
  std::vector<SheetEntry> entries;
};

// The contact sheet: one self-contained HTML page (nothing from elsewhere;
// a small script of its own filters it) showing each image at its own size
// with its name, its missing textures (marked in magenta and said in text)
// and its node tree as a collapsible list, in the words of the readable
// tree. A tree is kept as compact data in the page and unfolded into its
// card when it is first opened, so that a page of thousands of cards stays
// small and loads quickly, from disk as well. Each card has an anchor, and
// its image opens at full size. A search box filters by name, texture file
// name and node kind, a check box keeps the master shaders with missing
// textures only, with several groups a choice keeps one group, and a count
// says how many are shown. Images are referred to by file name and asked
// for by the page's script as their cards come near the view.
//
// The writer makes the page piece by piece: take() hands over what is
// written so far (to go to its file), so that only the cards since the last
// flushTrees() wrote their trees are held.
class ContactSheetWriter {
 public:
  // `total`: the number of cards to come; `groupTitles`: with more than
  // one, a choice of group is offered.
  ContactSheetWriter(const std::string& title, int size, size_t total, const std::vector<std::string>& groupTitles = {});
  // Page `page` (0 first) of `pages` that share the cards in order, each
  // with links to the others (named by contactSheetPageName).
  void setPages(size_t page, size_t pages, size_t firstCard, size_t allCards);
  ~ContactSheetWriter();
  ContactSheetWriter(const ContactSheetWriter&) = delete;
  ContactSheetWriter& operator=(const ContactSheetWriter&) = delete;

  void beginGroup(const std::string& title);
  void endGroup();
  void add(const SheetEntry& entry);
  // Writes the trees of the cards added since the trees were last
  // written, once they make a block of some size (`always`: whatever
  // there is).
  void flushTrees(bool always = false);
  std::string take();
  // The rest of the page.
  std::string finish();

 private:
  struct Trees;
  int fSize;
  size_t fTotal;
  bool fGrouped;
  bool fStarted = false;
  bool fInGroup = false;
  size_t fGroup = 0;
  size_t fHeaderEnd = 0;
  std::string fOut;
  std::unique_ptr<Trees> fTrees;
};

std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetGroup>& groups);
// One group without a title.
std::string contactSheetPage(const std::string& title, int size, const std::vector<SheetEntry>& entries);

// The file name of page `page` (0 first) of a contact sheet in pages:
// index.html, index-2.html and so on.
std::string contactSheetPageName(size_t page);

// What a search finds a master shader by beside its name: the file names
// of its textures and the kinds of its nodes (codes and their words), once
// each.
std::vector<std::string> cardSearchWords(const NodeRecord& tree);

}  // namespace host::preview
