#include "files/DirectoryListing.h"

#include "common/HostServices.h"

void listFilesOfKind(IHostFileObject* directory, uint32 kind, FileList& files) {
  IHostFileService* service = hostServices().files.get();
  if (!directory || !service) return;
  TMCString folderPath;
  directory->fullPath(folderPath);

  TMCCountedPtr<IHostDirectoryIterator> iterator;
  service->newDirectoryIterator(folderPath, 0, true, iterator.put());
  if (!iterator) return;
  TMCCountedPtr<IHostFileObject> receiver;
  service->newFileObject(receiver.put());
  if (!receiver) return;

  iterator->first(receiver.get());
  while (iterator->hasCurrent()) {
    TMCCountedPtr<IHostFileObject> entry;
    service->newFileObject(entry.put());
    if (entry) {
      TMCString entryPath;
      receiver->fullPath(entryPath);
      entry->setPath(entryPath, 0);
      if (isFileOfKind(entry.get(), kind)) files.append(entry);
    }
    entry.reset();
    iterator->next(receiver.get());
  }
}

bool isFileOfKind(IHostFileObject* file, uint32 kind) {
  IHostFileDialogs* registry = hostServices().fileDialogs.get();
  if (!file || !registry) return false;
  FileFormatDescription format{};
  if (!registry->formatForType(file->typeCode(), format)) return false;
  return format.kindCode == kind;
}

void collectFileNames(const FileList& files, NameList& names) {
  for (const TMCCountedPtr<IHostFileObject>& file : files) {
    if (!file) {
      names.append(TMCString(kNoFileName));
      continue;
    }
    TMCString name;
    file->fileName(name);
    names.append(std::move(name));
  }
}
