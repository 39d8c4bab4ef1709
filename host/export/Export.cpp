/*
 * Writes a set of shader materials to a folder as one MaterialX document each, one shared glTF
 * file, or both. The entries are first read into materials, then the folder is prepared, the
 * writers run, and the manifest is written last. Both writers draw on the same ExportImages, and
 * an entry's index ties its material, document name and losses together. The first failure stops
 * further output, but the manifest is still attempted.
 */
#include "export/Export.h"

#include <algorithm>

#include "export/ExportFolder.h"
#include "export/ExportMaterial.h"
#include "export/GltfWriter.h"
#include "export/MaterialXWriter.h"
#include "files/OutputFolder.h"
#include "files/PathText.h"
#include "preview/FileNames.h"
#include "scene/HostNode.h"

namespace host::exporting {

namespace {
// Swaps the extension of the preview's file name: "0.png" would give "0.mtlx", and a name without
// a dot just gains the ending. The guard's list and the writing loop both call this, so the names
// announced beforehand match the files written.
std::string documentName(size_t index, const std::optional<std::string>& name) {
  std::string file = preview::previewFileName(index, name);
  const size_t dot = file.find_last_of('.');
  return (dot == std::string::npos ? file : file.substr(0, dot)) + ".mtlx";
}

void addOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}
}  // namespace

bool writeExport(const std::string& folder, const std::vector<ExportEntry>& entries, const ExportSettings& settings,
                 ExportFiles& files, std::string& problem) {
  // Clears what a reused `files` held, so a return before anything is written reports only the
  // folder.
  files = ExportFiles{};
  files.folder = normalPath(folder);
  ImageCache cache;
  std::vector<ExportMaterial> materials;
  materials.reserve(entries.size());
  for (const ExportEntry& e : entries) materials.push_back(readMaterial(recordNode(e.root), e.name, e.missing, cache));
  if (settings.guard) {
    // The files whose names are known before they are written go into the
    // manifest first; the images join it once written.
    std::vector<std::string> names;
    if (settings.materialX)
      for (size_t i = 0; i < materials.size(); ++i) names.push_back(documentName(i, materials[i].name));
    if (settings.gltf) names.insert(names.end(), {kGltfName, "materials.bin"});
    if (!settings.guard->replaceEarlierRun(names, problem)) return false;
  } else if (!prepareExportFolder(files.folder, problem)) {
    return false;
  }

  // Made once the folder is ready, and shared by both writers so that its list of written images
  // covers the whole export.
  ExportImages images(files.folder, settings.images);
  // One list per material, filled by both formats; addOnce keeps a loss that both report from
  // appearing twice.
  std::vector<std::vector<std::string>> lost(materials.size());
  bool ok = true;
  if (settings.materialX) {
    for (size_t i = 0; ok && i < materials.size(); ++i) {
      std::string text;
      if (!materialXDocument(materials[i], images, text, problem)) {
        ok = false;
        break;
      }
      const std::string name = documentName(i, materials[i].name);
      if (!writeWholeFile(files.folder + "/" + name, text)) {
        problem = "cannot write " + name + " into " + files.folder;
        ok = false;
        break;
      }
      // `written` takes the bare name, as the manifest needs names relative to the folder, while
      // `materialX` takes the path.
      files.written.push_back(name);
      files.materialX.push_back(files.folder + "/" + name);
      for (const std::string& l : materials[i].lost) addOnce(lost[i], l);
      for (const std::string& l : materialXLosses(materials[i])) addOnce(lost[i], l);
    }
  }
  if (ok && settings.gltf) {
    std::vector<std::vector<std::string>> gltfLost;
    std::vector<std::string> written;
    if (writeGltf(files.folder, kGltfName, materials, images, gltfLost, written, problem)) {
      files.gltf = files.folder + "/" + kGltfName;
      for (std::string& w : written) files.written.push_back(std::move(w));
      for (size_t i = 0; i < gltfLost.size(); ++i)
        for (const std::string& l : gltfLost[i]) addOnce(lost[i], l);
    } else {
      ok = false;
    }
  }
  // The images first: the manifest lists whatever was written, also when
  // a later file failed, so that the next export may clear it.
  std::vector<std::string> all = images.written();
  for (const std::string& w : files.written) all.push_back(w);
  files.written = std::move(all);
  std::string manifestProblem;
  // The manifest is attempted even after a failure, but its own problem is reported only if
  // nothing failed earlier, so the first reason stands.
  if (!writeExportManifest(files.folder, files.written, manifestProblem) && ok) {
    problem = manifestProblem;
    ok = false;
  }
  // Indices refer to the entries: if only entries 0 and 2 of three lost something, the result
  // holds pairs for 0 and 2.
  for (size_t i = 0; i < lost.size(); ++i)
    if (!lost[i].empty()) files.lost.emplace_back(i, std::move(lost[i]));
  return ok;
}

Json exportJson(const ExportFiles& files) {
  Json j = Json::object();
  j.set("folder", Json::string(files.folder));
  Json mtlx = Json::array();
  for (const std::string& p : files.materialX) mtlx.push(Json::string(p));
  j.set("materialx", std::move(mtlx));
  j.set("gltf", files.gltf.empty() ? Json::null() : Json::string(files.gltf));
  Json lost = Json::array();
  for (const auto& [index, what] : files.lost) {
    Json entry = Json::object();
    entry.set("masterShader", Json::integer(static_cast<long long>(index)));
    Json list = Json::array();
    for (const std::string& w : what) list.push(Json::string(w));
    entry.set("what", std::move(list));
    lost.push(std::move(entry));
  }
  j.set("lost", std::move(lost));
  return j;
}

}  // namespace host::exporting
