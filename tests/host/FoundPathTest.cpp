// A path a file object just found is not looked up again: its full path,
// its type and another file object's check of it come from what was found,
// until a file object of the service is set to another path.
#include <gtest/gtest.h>

#include <string>

#include "TMCCountedPtr.h"
#include "files/HostFiles.h"
#include "files/HostMemoryFiles.h"
#include "session/HostSession.h"

namespace {

// The memory store, counting what it is asked.
class CountingStore final : public host::FileStore {
 public:
  bool isFolder(const std::string& normal) const override { return ++asked, files.isFolder(normal); }
  bool isFile(const std::string& normal) const override { return ++asked, files.isFile(normal); }
  bool exists(const std::string& normal) const override { return ++asked, files.exists(normal); }
  host::PathKind kindOf(const std::string& normal) const override { return ++asked, files.kindOf(normal); }
  std::vector<std::string> fileNames(const std::string& folder) const override { return files.fileNames(folder); }
  IHostStream* openStream(const std::string& normal) const override { return files.openStream(normal); }

  host::MemoryFileStore files;
  mutable int asked = 0;
};

TMCCountedPtr<IHostFileObject> fileAt(host::HostFileService& service, const std::string& path) {
  TMCCountedPtr<IHostFileObject> file;
  EXPECT_EQ(service.newFileObject(file.put()), mcerr::kNoErr);
  EXPECT_EQ(file->setPath(TMCString(path), 0), mcerr::kNoErr);
  return file;
}

TEST(FoundPath, WhatWasJustFoundIsNotLookedUpAgain) {
  CountingStore store;
  ASSERT_TRUE(store.files.addFile("/lib/Runtime/Textures/a.png", "x"));
  {
  // A session that is never started: its services, on the host's heap.
  host::Session session;
  host::HostFileService* service = &session.files();
  service->useStore(store);

  // A lookup finds the file and asks for its full path; the loader checks
  // it again and asks its type: one look at the store.
  TMCCountedPtr<IHostFileObject> lookup = fileAt(*service, "/lib/Runtime/Textures/./a.png");
  EXPECT_TRUE(lookup->exists());
  TMCString full;
  lookup->fullPath(full);
  EXPECT_EQ(full.view(), "/lib/Runtime/Textures/a.png");
  TMCCountedPtr<IHostFileObject> loader = fileAt(*service, std::string(full.view()));
  EXPECT_TRUE(loader->exists());
  EXPECT_EQ(loader->typeCode(), host::typeCodeForName("a.png"));
  EXPECT_EQ(store.asked, 1);

  // A folder found is answered as a folder.
  TMCCountedPtr<IHostFileObject> folder = fileAt(*service, "/lib/Runtime");
  EXPECT_TRUE(folder->exists());
  folder->fullPath(full);
  EXPECT_EQ(full.view(), "/lib/Runtime/");
  EXPECT_EQ(folder->typeCode(), 0u);
  EXPECT_EQ(store.asked, 2);

  // Once another path is set, the file is looked up again, and what was
  // removed meanwhile is seen gone; a path not found is always looked up.
  TMCCountedPtr<IHostFileObject> again = fileAt(*service, "/lib/Runtime/Textures/a.png");
  store.files.clear();
  EXPECT_FALSE(again->exists());
  EXPECT_FALSE(again->exists());
  EXPECT_EQ(store.asked, 4);
  again->fullPath(full);
  EXPECT_EQ(full.view(), "/lib/Runtime/Textures/a.png");
  lookup.reset();
  loader.reset();
  folder.reset();
  again.reset();
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean);
  }
}

}  // namespace
