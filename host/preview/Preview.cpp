#include "preview/Preview.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include "preview/BallRenderer.h"
#include "preview/ContactSheet.h"
#include "preview/FileNames.h"
#include "preview/Montage.h"
#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"
#include "files/OutputFolder.h"
#include "files/HostFiles.h"
#include "scene/ImageFiles.h"
#include "scene/TextureDecoder.h"

namespace host::preview {

namespace {

// Whether an earlier preview may have written a file of this name: an
// image (NNN-*.png), a montage (contact-sheet*.png), the page or the
// manifest. Only such names, in the folder itself, are ever removed.
bool isPreviewFile(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return false;
  const auto endsWith = [&](const char* tail) {
    const std::string t(tail);
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  if (name == kPageName || name == kManifestName) return true;
  if (name.rfind("index-", 0) == 0 && endsWith(".html") && name.size() > 11 &&
      name.find_first_not_of("0123456789", 6) == name.size() - 5)
    return true;
  if (name.rfind("contact-sheet", 0) == 0 && endsWith(".png")) return true;
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  return digits >= 3 && digits < name.size() && name[digits] == '-' && endsWith(".png");
}

// Removes the files the manifest in `base` names, those of its names that
// a preview writes (plain files only).
void removeEarlierPreview(const std::string& base) {
  std::error_code ec;
  for (const std::string& name : readManifest(base + kManifestName))
    if (isPreviewFile(name) && disk::status(base + name, ec, false).kind == disk::Kind::File)
      disk::removeEntry(base + name, ec);
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& problem) {
  std::FILE* out = openFile(path, "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (!out || std::fclose(out) != 0 || !written) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}
}  // namespace

bool preparePreviewFolder(const std::string& folder, std::string& problem) {
  const std::string normal = normalPath(folder);
  std::error_code ec;
  if (!disk::isFolder(normal)) {
    if (disk::exists(normal)) {
      problem = folder + " is not a folder";
      return false;
    }
    if (!disk::makeFolders(normal, ec)) {
      problem = "cannot make the folder " + folder + ": " + ec.message();
      return false;
    }
  }
  // A file made and removed again: the folder takes new files.
  const std::string probe = normal + "/.pbr-host-preview-probe";
  std::string ignored;
  if (!writeTextFile(probe, "probe", ignored)) {
    problem = "cannot write into the folder " + folder;
    disk::removeEntry(probe, ec);
    return false;
  }
  disk::removeEntry(probe, ec);
  return true;
}

namespace {
// Balls are rendered in batches, whose linear images and decoded textures
// stay within the settings' batchBytes (at least one ball a batch, at most
// kBatchBalls); the textures a batch samples are decoded for it and dropped
// after it.
constexpr size_t kBatchBalls = 32;

// The largest texture side a ball of `size` pixels can show: u runs once
// across the ball's front, some 1.3 times its size in pixels at the
// middle, and textures are filtered at twice that.
int largestTextureSide(int size) {
  int side = 1;
  while (side < kMaxImageSide && side < 3 * size) side *= 2;
  return side;
}
constexpr int kMontageTile = 128;

// The mark of a master shader with a missing or undecodable texture:
// diagonal magenta stripes across the whole ball, a pixel wider than the
// gaps between them (more than half the ball), a twelfth of the image wide so that they
// read on the smallest swatch.
void markMissing(LinearImage& image) {
  const int stripe = std::max(2, image.size / 12);
  const BallCamera camera(image.size);
  BallHit hit;
  for (int y = 0; y < image.size; ++y)
    for (int x = 0; x < image.size; ++x)
      if ((x + y) % (2 * stripe) <= stripe && hitBall(camera.ray(x, y), hit))
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.size) + static_cast<size_t>(x)] = kMissingMagenta;
}
}  // namespace

bool writePreview(const std::string& folder, const std::vector<PreviewEntry>& entries,
                  const PreviewSettings& settings, I3DExShader* fallbackLighting, PreviewFiles& files,
                  std::string& problem) {
  const std::string base = normalPath(folder) + "/";
  const size_t imageBytes = static_cast<size_t>(settings.size) * static_cast<size_t>(settings.size) * sizeof(Vec3);
  const Studio studio(settings.environment ? settings.environment : Environment::studio(settings.exposure),
                      settings.samples);
  TextureDecoder decoder(largestTextureSide(settings.size), settings.maxImageBytes);
  const size_t montageCount = (entries.size() + Montage::kMaxBalls - 1) / Montage::kMaxBalls;
  // One montage at a time, written when its last ball is in.
  std::optional<Montage> montage;
  // The manifest first, naming every file this preview is to write, so
  // that a later preview removes them even when this one stops early.
  removeEarlierPreview(base);
  std::string manifest;
  for (size_t i = 0; i < entries.size(); ++i) manifest += previewFileName(i, entries[i].name) + "\n";
  for (size_t page = 0; page < montageCount; ++page) manifest += montageFileName(page) + "\n";
  const size_t pageCount = std::max<size_t>(1, (entries.size() + kCardsPerPage - 1) / kCardsPerPage);
  for (size_t page = 0; page < pageCount; ++page) manifest += contactSheetPageName(page) + "\n";
  if (!writeTextFile(base + kManifestName, manifest, problem)) return false;
  // The pages are written batch by batch: only the batch's cards are held.
  files.page = base + kPageName;
  std::string pagePath;
  std::FILE* pageFile = nullptr;
  struct Closer {
    std::FILE*& file;
    ~Closer() {
      if (file) std::fclose(file);
    }
  } closer{pageFile};
  std::optional<ContactSheetWriter> writer;
  const auto writePage = [&](const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), pageFile) == text.size()) return true;
    problem = "cannot write " + pagePath;
    return false;
  };
  const auto endPage = [&]() {
    if (!writePage(writer->finish())) return false;
    const bool closed = std::fclose(pageFile) == 0;
    pageFile = nullptr;
    if (!closed) problem = "cannot write " + pagePath;
    return closed;
  };
  const auto startPage = [&](size_t page) {
    pagePath = base + contactSheetPageName(page);
    pageFile = openFile(pagePath, "wb");
    if (!pageFile) {
      problem = "cannot write " + pagePath;
      return false;
    }
    const size_t first = page * kCardsPerPage;
    writer.emplace(settings.title, settings.size, std::min(kCardsPerPage, entries.size() - std::min(first, entries.size())));
    writer->setPages(page, pageCount, first, entries.size());
    return true;
  };
  if (!startPage(0)) return false;
  for (size_t first = 0, end = 0; first < entries.size(); first = end) {
    std::vector<SheetEntry> sheet;
    std::vector<BallShader> shaders;
    for (size_t i = first; i < entries.size(); ++i) {
      if (i > first && (i - first >= kBatchBalls ||
                        (i - first + 1) * imageBytes + decoder.pixelBytes() > settings.batchBytes))
        break;
      end = i + 1;
      const PreviewEntry& entry = entries[i];
      SheetEntry card;
      card.index = i;
      card.name = entry.name;
      card.image = previewFileName(i, entry.name);
      card.tree = describeNode(entry.root);
      card.missing = entry.missing;
      card.undecodable = decoder.attach(entry.root);
      for (const std::string& path : card.undecodable)
        if (std::find(card.missing.begin(), card.missing.end(), path) == card.missing.end())
          card.missing.push_back(path);
      shaders.push_back(ballShaderFor(entry.root, fallbackLighting));
      sheet.push_back(std::move(card));
    }
    ++files.batches;
    std::vector<LinearImage> images;
    const bool rendered =
        settings.reference
            ? renderReference(shaders, studio, settings.size, settings.threads, settings.referenceQuality, images, problem)
            : renderBalls(shaders, studio, settings.size, settings.threads, images, problem);
    decoder.releasePixels();
    if (!rendered) return false;
    for (size_t k = 0; k < images.size(); ++k) {
      if (!sheet[k].missing.empty()) {
        markMissing(images[k]);
        files.marked.push_back(first + k);
      }
      if (images[k].nonFinite) files.nonFinite.push_back({first + k, images[k].nonFinite});
    }
    // The images are encoded side by side.
    std::vector<std::string> problems(images.size());
    if (!forEachTask(images.size(), settings.threads, [&](size_t k) {
          const std::vector<uint8> rgb = displayBytes(images[k]);
          writePngFile(base + sheet[k].image, images[k].size, images[k].size, rgb.data(), problems[k]);
        }, problem))
      return false;
    for (size_t k = 0; k < images.size(); ++k) {
      if (!problems[k].empty()) {
        problem = problems[k];
        return false;
      }
      files.images.push_back(base + sheet[k].image);
      const size_t index = first + k;
      const size_t page = index / Montage::kMaxBalls;
      if (index % Montage::kMaxBalls == 0)
        montage.emplace(std::min(Montage::kMaxBalls, entries.size() - index), settings.size, kMontageTile);
      montage->place(index % Montage::kMaxBalls, images[k], index, sheet[k].name);
      if ((index + 1) % Montage::kMaxBalls == 0 || index + 1 == entries.size()) {
        if (!montage->rgb().empty() &&
            !writePngFile(base + montageFileName(page), montage->width(), montage->height(), montage->rgb().data(), problem))
          return false;
        montage.reset();
      }
      if (index > 0 && index % kCardsPerPage == 0 && (!endPage() || !startPage(index / kCardsPerPage))) return false;
      writer->add(sheet[k]);
    }
    writer->flushTrees();
    if (!writePage(writer->take())) return false;
  }
  for (const TextureDecoder::Failure& f : decoder.failures()) {
    files.undecodable.push_back(f.path);
    files.problems.push_back(f.path + ": " + f.problem);
  }
  return endPage();
}

}  // namespace host::preview
