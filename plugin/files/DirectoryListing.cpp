/*
 * Lists the files of one kind in a folder and gives their names. The iterator reports each entry
 * through one reused receiver object, and isFileOfKind decides by the format the host has
 * registered for the entry's type code. On a failure, entries found so far stay in the caller's
 * list, which is not cleared at the start either.
 */
#include "files/DirectoryListing.h"

#include "MCErrorTranslator.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"

MCErr listFilesOfKind(IHostFileObject* directory, uint32 kind, FileList& files) {
  return mcsdk::guarded([&] {
    IHostFileService* service = pbr::requireService(hostServices().files, "file service");
    if (!directory) pbr::hostRefused("directory");
    TMCString folderPath;
    directory->fullPath(folderPath);

    TMCCountedPtr<IHostDirectoryIterator> iterator;
    pbr::require(service->newDirectoryIterator(folderPath, 0, true, iterator.put()), iterator, "newDirectoryIterator");
    TMCCountedPtr<IHostFileObject> receiver;
    pbr::require(service->newFileObject(receiver.put()), receiver, "newFileObject");

    // A first or next that fails at the end of the folder is its end; one
    // that fails on an entry leaves the listing incomplete, and the
    // iterator may never move on from there.
    MCErr delivered = iterator->first(receiver.get());
    while (iterator->hasCurrent()) {
      pbr::require(delivered, "directory iteration");
      // Each entry gets its own file object, because the next step overwrites the receiver and all
      // listed files would otherwise be the same object.
      TMCCountedPtr<IHostFileObject> entry;
      pbr::require(service->newFileObject(entry.put()), entry, "newFileObject");
      TMCString entryPath;
      receiver->fullPath(entryPath);
      pbr::require(entry->setPath(entryPath, 0), "setPath");
      if (isFileOfKind(entry.get(), kind)) files.append(entry);
      entry.reset();
      delivered = iterator->next(receiver.get());
    }
    return mcerr::kNoErr;
  });
}

bool isFileOfKind(IHostFileObject* file, uint32 kind) {
  IHostFileDialogs* registry = hostServices().fileDialogs.get();
  if (!file || !registry) return false;
  FileFormatDescription format{};
  // A type without a registered format belongs to no kind.
  if (!registry->formatForType(file->typeCode(), format)) return false;
  return format.kindCode == kind;
}

void collectFileNames(const FileList& files, NameList& names) {
  for (const TMCCountedPtr<IHostFileObject>& file : files) {
    if (!file) {
      // A placeholder keeps the names in step with the files, so index i means the same file in
      // both when the name list starts empty.
      names.append(TMCString(kNoFileName));
      continue;
    }
    TMCString name;
    file->fileName(name);
    names.append(std::move(name));
  }
}
