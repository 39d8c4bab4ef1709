// Listing the files of one kind in a folder, and the parallel list of their
// display names. Everything goes through the host's file service and its
// file-format registry.
#pragma once

#include "HostInterfaces.h"
#include "TMCArray.h"
#include "TMCCountedPtr.h"
#include "TMCString.h"

// Entry 0 is the empty reference (no file); the listed files follow in the
// order the host's directory iteration delivers them.
using FileList = TMCArray<TMCCountedPtr<IHostFileObject>>;
// Entry i is the display name of file i; entry 0 is "<None>".
using NameList = TMCArray<TMCString>;

namespace filekinds {
constexpr uint32 kImage = fourCC("imag");
}

// Appends every file of `directory` whose format belongs to `kind`; 0 when
// the whole folder was listed. kNotCarriedOut when the host refused a call
// on the way (the folder cannot be iterated, an entry could not be
// delivered or copied), kOutOfMemory when the list could not grow: the
// files appended until then stay, and the listing is incomplete.
MCErr listFilesOfKind(IHostFileObject* directory, uint32 kind, FileList& files);
// True when the registry knows the file's type and files it under `kind`.
bool isFileOfKind(IHostFileObject* file, uint32 kind);
// Appends one name per entry: the file name with its extension, "<None>"
// for the empty entry.
void collectFileNames(const FileList& files, NameList& names);

// The name list's text for the empty entry.
inline constexpr const char* kNoFileName = "<None>";
