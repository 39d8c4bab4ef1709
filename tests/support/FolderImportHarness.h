// Drives the folder import command the way the host does (create through the
// class factory, setContext, prepare, the dialog, confirmation, perform,
// release) on fixture folders made in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ui/HostDialogElements.h"
#include "session/HostSession.h"
#include "LinkedModule.h"

namespace buildertest {

namespace fs = std::filesystem;

// A fresh folder below the test temp directory holding empty files of the
// given names; removed again at the end.
class FixtureFolder {
 public:
  explicit FixtureFolder(std::initializer_list<std::string> files, const std::string& name = "textures") {
    static int serial = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fRoot = fs::path(::testing::TempDir()) /
            ("pbr_builder_" + std::string(info ? info->name() : "fixture") + "_" + std::to_string(++serial));
    fs::remove_all(fRoot);
    fPath = fRoot / name;
    fs::create_directories(fPath);
    for (const std::string& f : files) std::ofstream(fPath / f) << "x";
  }
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;
  ~FixtureFolder() {
    std::error_code ec;
    fs::remove_all(fRoot, ec);
  }
  // The folder as the host's file layer names it (ends in "/").
  std::string path() const {
    std::string p = fPath.generic_string();
    return p + "/";
  }
  std::string file(const std::string& name) const { return path() + name; }

 private:
  fs::path fRoot;
  fs::path fPath;
};

// One host run of the folder import on the built module.
class FolderImport {
 public:
  explicit FolderImport(host::Session& session) : fSession(session) {}

  // create, setContext, prepare with the folder dialog answering `folder`
  // (none: the user cancels), and when prepare succeeded, the dialog's
  // opening. Answers prepare's status.
  MCErr start(std::optional<std::string> folder) {
    fSession.dialogs().folderAnswer = std::move(folder);
    command = fSession.create<I3DExSceneCommand>(host::classids::kImportDirectory);
    if (!command) return mcerr::kClassNotAvailable;
    exchanger = command.query<IExDataExchanger>();
    command->setContext(static_cast<IHostContext*>(&fSession.context()));
    const MCErr status = command->prepare();
    if (status == mcerr::kNoErr && exchanger) dialog.open(*exchanger);
    return status;
  }
  host::PopupMenuElement& popup(const char (&id)[5]) { return *dialog.popup(fourCC(id)); }
  bool isRoughnessTicked() { return dialog.checkBox(fourCC("IsRo"))->checked; }
  // Confirmation, then perform.
  bool confirmAndPerform() {
    dialog.confirm(*exchanger);
    return command->perform();
  }
  // The command's data block as the host reads it.
  host::Json block() { return dialog.blockJson(*exchanger); }
  // The host lets go of the command and closes the dialog.
  void release() {
    exchanger.reset();
    command.reset();
    dialog.close();
  }

  TMCCountedPtr<I3DExSceneCommand> command;
  TMCCountedPtr<IExDataExchanger> exchanger;
  host::HostDialog dialog = host::HostDialog::folderImport();

 private:
  host::Session& fSession;
};

// A session that runs the import up to the opened dialog on a folder of
// `files`, and checks the ledger when it ends.
class OpenedDialog {
 public:
  explicit OpenedDialog(std::initializer_list<std::string> files) : fFolder(files) {
    std::string error;
    started = fSession.start(error);
    EXPECT_TRUE(started) << error;
    if (started) status = fRun.start(fFolder.path());
  }
  OpenedDialog(const OpenedDialog&) = delete;
  OpenedDialog& operator=(const OpenedDialog&) = delete;
  ~OpenedDialog() {
    if (!started) return;
    fRun.release();
    std::vector<std::string> problems;
    EXPECT_EQ(fSession.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
  std::string selected(uint32 id) { return fRun.dialog.popup(id)->selectedText(); }
  FolderImport& run() { return fRun; }

  bool started = false;
  MCErr status = -1;

 private:
  FixtureFolder fFolder;
  host::Session fSession{testing_support::modulePath()};
  FolderImport fRun{fSession};
};

// The master shaders as pbr-host prints them, parsed.
inline picojson::value masterShaders(host::Session& s) {
  picojson::value v;
  const std::string error = picojson::parse(v, s.masterShadersJson().compact());
  EXPECT_EQ(error, "");
  return v;
}

// A path into a picojson tree: members by name, array elements by index
// ("0", "1", ...). Null when the path does not exist.
inline picojson::value at(const picojson::value& root, std::initializer_list<std::string> path) {
  picojson::value v = root;
  for (const std::string& step : path) {
    if (v.is<picojson::array>()) {
      const auto& a = v.get<picojson::array>();
      const size_t i = std::stoul(step);
      if (i >= a.size()) return {};
      v = picojson::value(a[i]);
    } else if (v.is<picojson::object>() && v.contains(step)) {
      v = picojson::value(v.get(step));
    } else {
      return {};
    }
  }
  return v;
}

// A four-character code from text known only at run time.
inline uint32 codeOf(const std::string& text) {
  uint32 code = 0;
  for (size_t i = 0; i < 4; ++i) code = (code << 8) | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
  return code;
}

// {"texture": PATH, "invert": B} as picojson writes it.
inline std::string textureJson(const std::string& path, bool invert) {
  picojson::object o;
  o["texture"] = picojson::value(path);
  o["invert"] = picojson::value(invert);
  return picojson::value(o).serialize();
}

}  // namespace buildertest
