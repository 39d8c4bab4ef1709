// The host services, acquired once at initialisation and released once at
// clean-up.
#pragma once

#include "ExtensionInterfaces.h"
#include "HostInterfaces.h"
#include "TMCCountedPtr.h"

struct HostServices {
  TMCCountedPtr<IHostAllocator> allocator;
  TMCCountedPtr<IHostFileService> files;
  TMCCountedPtr<IHostFileDialogs> fileDialogs;
  TMCCountedPtr<IHostComponentService> components;
  TMCCountedPtr<IHostUIService> ui;
  TMCCountedPtr<IHostSceneUtilities> scene;
};

// The module's one table of services; a service the host did not provide is
// null.
HostServices& hostServices();
