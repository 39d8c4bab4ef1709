// One writer per output folder: the guard that every command writing a
// folder of files (a preview, an export) takes before it writes.
//
// Taking a folder makes it when missing and checks, in this order:
//   - it lies in none of the folders the run reads (a preview inside the
//     texture set it shows would be offered as a texture by the next import);
//   - no other live run holds it: a lock file, made atomically, names the
//     run that writes the folder (process, machine, start, command); a
//     second run is refused and told which run holds it. A lock whose
//     process has ended on this machine is taken over;
//   - it holds nothing but what an earlier run of the same kind wrote, as
//     that run's manifest names it (so that a folder of someone's own files
//     is never written into, nor emptied).
// The earlier run's files are then removed (those its manifest names, and
// nothing else) and the new manifest written before the first new file, so
// that a run stopped half way is cleaned up by the next one. The lock goes
// when the guard does.
//
// A manifest line is a path relative to the folder with "/" separators;
// a line ending in "/" names a folder that a run of the same kind wrote
// below it, with a manifest of its own (check's per-file previews).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

struct OutputFolderRules {
  std::string what = "output";          // in messages: "preview", "export"
  std::string manifestName;             // the file that lists what a run wrote
  std::vector<std::string> readFolders;  // folders the run reads: the output may not lie in one
  std::string command;                  // the run's command, for the lock ("import-scene")
};

enum class OutputRefusal {
  None,
  NotAFolder,   // a file or something else is there, or it cannot be made
  InsideInput,  // it lies in a folder the run reads
  Busy,         // another live run writes it
  Foreign,      // it holds files no earlier run wrote
  CannotWrite,  // the lock or the manifest cannot be written
};

class OutputFolder {
 public:
  // Takes `folder` for this run; null with `refusal` and `problem` (one
  // phrase, without the folder's name) when it cannot.
  static std::unique_ptr<OutputFolder> take(const std::string& folder, const OutputFolderRules& rules,
                                            OutputRefusal& refusal, std::string& problem);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // The folder's normal path, with a trailing "/".
  const std::string& base() const { return fBase; }
  // What the earlier run's manifest named.
  const std::vector<std::string>& earlierFiles() const { return fEarlier; }

  // Removes the earlier run's files, then writes the manifest naming
  // `names`; false with a reason when the manifest cannot be written.
  bool replaceEarlierRun(const std::vector<std::string>& names, std::string& problem);

  // The lock file's name, in every output folder.
  static constexpr const char* kLockName = ".pbr-host.lock";

 private:
  OutputFolder(std::string base, OutputFolderRules rules) : fBase(std::move(base)), fRules(std::move(rules)) {}
  std::string fBase;
  OutputFolderRules fRules;
  std::vector<std::string> fEarlier;
  bool fLocked = false;
};

// The names a manifest lists (blank lines and unsafe names, those that
// leave the folder, dropped).
std::vector<std::string> readManifest(const std::string& path);

}  // namespace host
