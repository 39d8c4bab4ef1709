// A host session with the user-interface service, a scratch folder for
// scene files, and the pieces of the drop path: scene objects with shading
// domains, the data component, and the dialog holding the drop part.
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "files/HostDrag.h"
#include "ui/HostPartDialog.h"
#include "scene/HostSceneObjects.h"
#include "session/HostSession.h"
#include "ui/HostUIService.h"
#include "LinkedModule.h"
#include "SessionTest.h"

namespace droptest {

constexpr uint32 kString = fourCC("str ");

// Offsets of the data component's dialog block, as the host's resource
// description knows them.
constexpr size_t kDroppedPath = 0;
constexpr size_t kComparePath = 32;
constexpr size_t kOwnerId = 64;
constexpr int32 kBlockSize = 72;

class DropHost : public testing_support::SessionTest {
 protected:
  DropHost() : ui(host::offerUIService(session)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SessionTest::SetUp());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             (std::string("pbr-drop-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }

  // Closes the dialog and drops the fixture's references; the teardown then
  // checks that the host's ledger balances.
  void releaseFixture() override {
    if (dialog) dialog->close();
    dialog.reset();
    part.reset();
    exchanger.reset();
    component.reset();
  }
  void TearDown() override {
    SessionTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }

  // A file in the scratch folder; answers its path.
  std::string writeFile(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A scene file whose materials have these ids, in order.
  std::string writeScene(const std::string& name, std::initializer_list<const char*> ids) {
    std::string materials;
    for (const char* id : ids) materials += std::string(materials.empty() ? "" : ", ") + "{\"id\": \"" + id + "\"}";
    return writeFile(name, "{\"scene\": {\"materials\": [" + materials + "]}}");
  }

  // An object in the scene; without names it has no shading domains.
  TMCCountedPtr<host::HostSceneObject> addObject(int32 id, std::optional<std::vector<std::string>> names) {
    TMCCountedPtr<host::HostShadingDomains> domains;
    if (names) domains = host::makeHostObject<host::HostShadingDomains>(*names);
    auto object = host::makeHostObject<host::HostSceneObject>(id, domains);
    session.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
    return object;
  }

  // The data component (made through the factory unless given) with its
  // dialog holding an attached drop part.
  void openComponent(TMCCountedPtr<I3DExDataComponent> made = nullptr) {
    component = made ? made : session.create<I3DExDataComponent>(host::classids::kDataComp);
    ASSERT_TRUE(component);
    exchanger = component.query<IExDataExchanger>();
    ASSERT_TRUE(exchanger);
    openPart(exchanger.get());
  }
  void openPart(IExDataExchanger* boundTo, bool attach = true) {
    part = session.create<IMFExPart>(host::classids::kDropPart);
    ASSERT_TRUE(part);
    dialog = host::makeHostObject<host::HostPartDialog>();
    dialog->open(part.get(), boundTo, attach);
  }

  TMCCountedPtr<IMFExDropArea> dropArea() {
    TMCCountedPtr<IMCUnknown> area;
    bool handled = false;
    part->getDropArea(0, 0, 0, area.put(), handled);
    return area.query<IMFExDropArea>();
  }
  // Drops `package` on the part's drop area as the host does: only when
  // the area accepts one of its flavours.
  void drop(host::HostDragPackage* package) {
    TMCCountedPtr<IMFExDropArea> area = dropArea();
    ASSERT_TRUE(area);
    TMCArray<DragFlavor> flavors;
    package->listFlavors(flavors);
    uint32 chosen = 0;
    if (area->acceptsFlavor(flavors, chosen)) area->receiveDrop(package, chosen);
  }
  void dropFile(const std::string& path) { drop(host::HostDragPackage::forFile(path).get()); }

  std::string partValue() {
    TMCString value;
    EXPECT_TRUE(part->getValue(value, kString));
    return std::string(value.view());
  }

  char* block() { return static_cast<char*>(exchanger->dialogDataAddress()); }
  TMCString& blockString(size_t offset) { return *reinterpret_cast<TMCString*>(block() + offset); }
  int32 ownerId() { return *reinterpret_cast<const int32*>(block() + kOwnerId); }

  // The object's "domains" output, without spaces.
  std::string domainsOf(const host::HostSceneObject& object) {
    picojson::value parsed;
    picojson::parse(parsed, object.domains->describe(session.scene()).compact());
    return parsed.serialize();
  }
  // The "shader" entry of the object's domain `index`, as JSON text.
  std::string shaderOn(const host::HostSceneObject& object, size_t index) {
    picojson::value parsed;
    picojson::parse(parsed, object.domains->describe(session.scene()).compact());
    return parsed.get(index).get("shader").serialize();
  }
  size_t masterShaderCount() { return session.scene().masterShaders.size(); }
  std::string masterName(size_t i) { return session.scene().masterShaders.at(i)->name.value_or("(unnamed)"); }

  host::HostUIService& ui;
  std::filesystem::path folder;
  TMCCountedPtr<I3DExDataComponent> component;
  TMCCountedPtr<IExDataExchanger> exchanger;
  TMCCountedPtr<IMFExPart> part;
  TMCCountedPtr<host::HostPartDialog> dialog;
};

}  // namespace droptest
