// The data component: its dialog block, the owner it finds, and the import
// of a scene file dropped on its dialog, with each master shader put on the
// owner's shading domain of the same name.
#include "PBRContract.h"
#include "DropTestHost.h"

namespace {

using namespace droptest;

class DataComponent : public DropHost {
 protected:
  // The usual rig: an object with three domains that took the component,
  // and the component's dialog.
  TMCCountedPtr<host::HostSceneObject> ownerWithDomains(int32 id = 7) {
    auto object = addObject(id, std::vector<std::string>{"Torso", "Arms", "Legs"});
    openComponent();
    EXPECT_TRUE(component->acceptOwner(static_cast<IHostSceneObject*>(object.get()), 0, 0));
    return object;
  }
  static constexpr const char* kUntouched =
      R"([{"id":1,"name":"Torso","shader":null},{"id":2,"name":"Arms","shader":null},)"
      R"({"id":3,"name":"Legs","shader":null}])";
};

TEST_F(DataComponent, ExchangesA72ByteBlockAndAcceptsObjectsWithDomains) {
  openComponent();
  ASSERT_EQ(exchanger->dialogDataSize(), kBlockSize);
  ASSERT_NE(block(), nullptr);
  EXPECT_TRUE(blockString(kDroppedPath).empty());
  EXPECT_TRUE(blockString(kComparePath).empty());
  EXPECT_EQ(ownerId(), 0);

  auto withDomains = addObject(41, std::vector<std::string>{"Torso"});
  auto withoutDomains = addObject(42, std::nullopt);
  EXPECT_TRUE(component->acceptOwner(static_cast<IHostSceneObject*>(withDomains.get()), 0, 0));
  EXPECT_EQ(ownerId(), 41);
  // Refused, but its identifier is kept: the last offer decides.
  EXPECT_FALSE(component->acceptOwner(static_cast<IHostSceneObject*>(withoutDomains.get()), 0, 0));
  EXPECT_EQ(ownerId(), 42);

  // The component answers its class ID.
  TMCCountedPtr<IMCUnknown> self;
  EXPECT_EQ(component->QueryInterface(host::classids::kDataComp, self.putVoid()), mcerr::kNoErr);
}

TEST_F(DataComponent, DroppedSceneFilePutsShadersOnMatchingDomains) {
  auto object = ownerWithDomains();
  // Only "Torso" and "Legs" match, case and all; "arms" does not.
  dropFile(writeScene("body.qmx", {"Torso", "arms", "Legs", "Hat"}));
  ASSERT_EQ(masterShaderCount(), 4u);
  EXPECT_EQ(masterName(0), "Torso PBR");
  EXPECT_EQ(masterName(3), "Hat PBR");
  EXPECT_EQ(domainsOf(*object), R"([{"id":1,"name":"Torso","shader":0},{"id":2,"name":"Arms","shader":null},)"
                                R"({"id":3,"name":"Legs","shader":2}])");
  // The dialog handed the path over once and the component cleared it.
  EXPECT_EQ(dialog->dataChanges, 1);
  EXPECT_TRUE(blockString(kDroppedPath).empty());
}

TEST_F(DataComponent, ImportsOnlyExistingFilesWithTheSceneExtension) {
  auto object = ownerWithDomains();
  const std::string scene = "{\"scene\": {\"materials\": [{\"id\": \"Torso\"}]}}";
  struct Case {
    std::string path;
    size_t masterShaders;  // in total, after the drop
  };
  const Case cases[] = {
      {writeFile("upper.QMX", scene), 1},
      {writeFile("mixed.QmX", scene), 2},
      {writeFile("backup.qmx.bak", scene), 2},
      {writeFile("noextension", scene), 2},
      {writeFile("scene.json", scene), 2},
      {(folder / "missing.qmx").string(), 2},
  };
  for (const Case& c : cases) {
    dropFile(c.path);
    EXPECT_EQ(masterShaderCount(), c.masterShaders) << c.path;
    EXPECT_TRUE(blockString(kDroppedPath).empty()) << c.path;
  }
  EXPECT_EQ(dialog->dataChanges, 6);
}

TEST_F(DataComponent, SameFileDroppedTwiceImportsTwice) {
  auto object = ownerWithDomains();
  const std::string file = writeScene("body.qmx", {"Torso"});
  dropFile(file);
  dropFile(file);
  // The part saw no change the second time, but the block had been cleared.
  EXPECT_EQ(dialog->setValueAnswers, (std::vector<bool>{true, false}));
  ASSERT_EQ(masterShaderCount(), 2u);
  EXPECT_EQ(shaderOn(*object, 0), "1");
}

TEST_F(DataComponent, PathsItMustNotImportAreStillCleared) {
  auto object = ownerWithDomains();
  const std::string file = writeScene("body.qmx", {"Torso"});
  // The same path as comparePath: no import.
  blockString(kComparePath) = TMCString(host::normalPath(file));
  dropFile(file);
  EXPECT_EQ(dialog->dataChanges, 1);
  EXPECT_EQ(masterShaderCount(), 0u);
  EXPECT_TRUE(blockString(kDroppedPath).empty());
  EXPECT_EQ(blockString(kComparePath), TMCString(host::normalPath(file)));  // never written
  // An empty path: nothing to do.
  EXPECT_EQ(exchanger->dialogDataChanged(0, nullptr), mcerr::kNoErr);
  EXPECT_EQ(masterShaderCount(), 0u);
  EXPECT_EQ(domainsOf(*object), kUntouched);
}

TEST_F(DataComponent, DamagedFilesImportNothingAndClearThePath) {
  auto object = ownerWithDomains();
  dropFile(writeFile("garbage.qmx", "\x01\x02 not json"));
  dropFile(writeFile("list.qmx", "[{\"id\": \"Torso\"}]"));
  // Written by the host directly: the answer is 0 whatever the import met.
  blockString(kDroppedPath) = TMCString(writeFile("empty.qmx", ""));
  EXPECT_EQ(exchanger->dialogDataChanged(0, nullptr), mcerr::kNoErr);
  EXPECT_EQ(masterShaderCount(), 0u);
  EXPECT_TRUE(blockString(kDroppedPath).empty());
  EXPECT_EQ(domainsOf(*object), kUntouched);
}

TEST_F(DataComponent, NoMasterShaderLeavesTheDomainsShader) {
  auto object = ownerWithDomains();
  const std::string file = writeScene("body.qmx", {"Torso"});
  dropFile(file);
  ASSERT_EQ(masterShaderCount(), 1u);
  // Without the lighting shader no master shader is made: the domain keeps
  // the one it had instead of being set to an empty shader.
  session.components().refusedCodes.insert(pbrcontract::codes::kCorvane);
  dropFile(file);
  EXPECT_EQ(masterShaderCount(), 1u);
  EXPECT_EQ(shaderOn(*object, 0), "0");
}

TEST_F(DataComponent, UsesTheOwnerItsSiteReportsWithoutSearching) {
  // The scene holds an object whose identifier is the component's ownerId
  // (0, nothing was offered); the site reports another object.
  auto decoy = addObject(0, std::vector<std::string>{"Torso"});
  auto reported = host::makeHostObject<host::HostSceneObject>(
      5, host::makeHostObject<host::HostShadingDomains>(std::vector<std::string>{"Torso"}));
  host::HostComponentSite* site = nullptr;
  auto made = host::HostComponentSite::createComponent<I3DExDataComponent>(session.module(),
                                                                           host::classids::kDataComp, &site);
  ASSERT_TRUE(made);
  site->reportedOwner = TMCCountedPtr<IMCUnknown>(static_cast<IHostSceneObject*>(reported.get()));
  openComponent(made);
  made.reset();
  dropFile(writeScene("body.qmx", {"Torso"}));
  EXPECT_EQ(site->ownerCalls, 1);
  EXPECT_EQ(domainsOf(*reported), R"([{"id":1,"name":"Torso","shader":0}])");
  EXPECT_EQ(domainsOf(*decoy), R"([{"id":1,"name":"Torso","shader":null}])");
}

TEST_F(DataComponent, SiteOwnerWithoutDomainsImportsNothing) {
  host::HostComponentSite* site = nullptr;
  auto made = host::HostComponentSite::createComponent<I3DExDataComponent>(session.module(),
                                                                           host::classids::kDataComp, &site);
  ASSERT_TRUE(made);
  auto bare = host::makeHostObject<host::HostSceneObject>(3, nullptr);
  site->reportedOwner = TMCCountedPtr<IMCUnknown>(static_cast<IHostSceneObject*>(bare.get()));
  openComponent(made);
  made.reset();
  dropFile(writeScene("body.qmx", {"Torso"}));
  EXPECT_EQ(masterShaderCount(), 0u);
}

TEST_F(DataComponent, SceneSearchTakesTheFirstObjectThatMatches) {
  // ownerId is 9. Each case lists the scene's objects: identifier, and
  // whether the object holds the component; the expected winner's index.
  struct Entry {
    int32 id;
    bool holdsComponent;
  };
  struct Case {
    std::vector<Entry> objects;
    int winner;  // -1: no owner
  };
  const Case cases[] = {
      {{{9, false}, {4, true}}, 0},   // identifier first, before any component list
      {{{4, true}, {9, false}}, 0},   // the earlier object, matched by its component
      {{{4, false}, {9, false}}, 1},
      {{{4, false}, {5, false}}, -1},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    session.scene().objects.clear();
    std::vector<TMCCountedPtr<host::HostSceneObject>> objects;
    openComponent();
    for (const Entry& e : cases[n].objects) {
      objects.push_back(addObject(e.id, std::vector<std::string>{"Torso"}));
      if (e.holdsComponent) objects.back()->dataComponents.emplace_back(component.get());
    }
    auto offered = host::makeHostObject<host::HostSceneObject>(9, nullptr);
    component->acceptOwner(static_cast<IHostSceneObject*>(offered.get()), 0, 0);
    const size_t before = masterShaderCount();
    dropFile(writeScene("body.qmx", {"Torso"}));
    for (size_t i = 0; i < objects.size(); ++i) {
      const bool set = domainsOf(*objects[i]).find("\"shader\":null") == std::string::npos;
      EXPECT_EQ(set, static_cast<int>(i) == cases[n].winner) << "case " << n << ", object " << i;
    }
    EXPECT_EQ(masterShaderCount() - before, cases[n].winner < 0 ? 0u : 1u) << "case " << n;
    // An object matched by identifier is taken before its components are
    // looked at.
    if (cases[n].winner == 0 && cases[n].objects[0].id == 9) {
      EXPECT_EQ(objects[0]->dataComponentAtCalls, 0);
    }
    dialog->close();
  }
}

}  // namespace
