// A preview folder: every master shader of an import rendered onto the
// material ball, one PNG each, with a contact-sheet page and a montage.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scene/HostNodes.h"
#include "scene/ImageFiles.h"
#include "preview/Environment.h"
#include "preview/Reference.h"
#include "preview/Studio.h"

namespace host::preview {

constexpr int kDefaultPreviewSize = 256;
constexpr int kMinPreviewSize = 16;
constexpr int kMaxPreviewSize = 4096;
// What a batch of balls holds at most when no smaller budget is given:
// their linear images and the textures they sample, decoded.
constexpr size_t kDefaultBatchBytes = size_t{256} << 20;

// The page (the first of them: a page holds kCardsPerPage cards at most,
// the rest go to index-2.html and so on), and the list of the files the
// preview wrote (the images, the montages, the pages), one name a line,
// beside them.
constexpr const char* kPageName = "index.html";
constexpr size_t kCardsPerPage = 10000;
constexpr const char* kManifestName = "preview-manifest.txt";

// Makes the folder when it is missing and checks that files can be made in
// it; false with a reason otherwise.
bool preparePreviewFolder(const std::string& folder, std::string& problem);

struct PreviewEntry {
  std::optional<std::string> name;
  IHostShaderNode* root = nullptr;
  std::vector<std::string> missing;  // textures the import looked for and did not find
};

struct PreviewSettings {
  int size = kDefaultPreviewSize;
  unsigned threads = 0;  // 0: as many as the process may use
  std::string title;
  int samples = kDefaultSamples;  // per pixel
  // The light; null: the default studio at `exposure` stops.
  std::shared_ptr<const Environment> environment;
  float exposure = 0.0f;
  // Rendered by brute force (renderReference) instead: slow by design.
  bool reference = false;
  ReferenceQuality referenceQuality;
  // What the decoded pixels of one texture may take (--max-memory).
  size_t maxImageBytes = kMaxDecodedBytes;
  // What a batch of balls may hold (--max-memory): a batch has one ball at
  // least, and at most 32.
  size_t batchBytes = kDefaultBatchBytes;
};

struct PreviewFiles {
  std::string page;                 // lexically normal paths
  std::vector<std::string> images;  // one per entry, in order
  // Textures that exist but could not be decoded, once each, in the order
  // met, with the reason for each.
  std::vector<std::string> undecodable;
  std::vector<std::string> problems;
  // Entries (by index) with samples whose light was not a finite number,
  // and how many: drawn in magenta.
  std::vector<std::pair<size_t, size_t>> nonFinite;
  // Entries (by index) with a missing or undecodable texture, whose images
  // carry the mark.
  std::vector<size_t> marked;
  // How many batches the balls were rendered in.
  size_t batches = 0;
};

// Decodes the textures of every entry, renders them at settings.size
// pixels (the lighting model `fallbackLighting` lights a tree that holds
// none) and writes NNN-<name>.png per entry, the montages (64 balls each)
// and the page into the folder, and the manifest of them. The files an
// earlier preview's manifest names are removed first; nothing else in the
// folder is touched. The image of an entry with a missing or undecodable
// texture is crossed by magenta stripes over the whole ball. False with a reason when a file cannot be written or a thread
// cannot be started.
bool writePreview(const std::string& folder, const std::vector<PreviewEntry>& entries,
                  const PreviewSettings& settings, I3DExShader* fallbackLighting, PreviewFiles& files,
                  std::string& problem);

}  // namespace host::preview
