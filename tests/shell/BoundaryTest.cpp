// No exception leaves the module: host services that throw (the host's
// exception, or std::bad_alloc) inside each kind of entry point and
// interface operation, on the built module loaded as the host loads it.
// Each operation answers the exception's code where it answers a status
// (0x80010002 for memory), and a named safe result elsewhere; nothing is
// leaked or released too often.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "files/HostDrag.h"
#include "scene/HostSceneObjects.h"
#include "session/HostSession.h"
#include "ui/HostDialogElements.h"
#include "ui/HostPartDialog.h"
#include "ui/HostUIService.h"
#include "LinkedModule.h"
#include "TrappedServices.h"
#include "SessionTest.h"

namespace {

using testing_support::Trap;

// A drag package that throws when asked for its flavours.
class ThrowingPackage : public host::THostObject<IHostDragPackage> {
 public:
  explicit ThrowingPackage(Trap& trap) : THostObject("throwing package"), fTrap(trap) {}
  MCErr listFlavors(TMCArray<DragFlavor>&) override {
    return fTrap.refuses("listFlavors") ? mcerr::kNotCarriedOut : mcerr::kNoErr;
  }
  MCErr getFlavorData(uint32, int32, FlavorDataRecord*) override { return mcerr::kNotCarriedOut; }

 private:
  Trap& fTrap;
};

// One session per case, every service trapped.
class Boundary : public testing_support::SessionTest {
 protected:
  Boundary() : ui(host::offerUIService(session)) { testing_support::trapServices(session, trap, &ui); }
  void releaseFixture() override { trap.call.clear(); }
  void arm(const char* call, Trap::Kind kind, MCErr code = mcerr::kHardwareFault) { trap.arm(call, kind, code); }
  void disarm() { trap.disarm(); }

  static std::string fixture(const std::string& name) { return std::string(PBR_SOURCE_DIR) + "/" + name; }

  Trap trap;
  host::HostUIService& ui;
};

using Kind = Trap::Kind;

// A root object that throws when asked for a service.
class ThrowingRoot : public host::THostObject<IMCUnknown> {
 public:
  ThrowingRoot() : THostObject("throwing root") {}
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (sameGUID(iid, IMCUnknown::kIID)) return THostObject::QueryInterface(iid, out);
    throw std::bad_alloc();
  }
};

TEST(BoundaryInit, ARootThatThrowsFailsTheStartAndIsKeptByNothing) {
  host::ModuleLibrary library;
  std::string error;
  ASSERT_TRUE(library.load(testing_support::modulePath(), error)) << error;
  auto root = host::makeHostObject<ThrowingRoot>();
  EXPECT_EQ(library.entry().init(static_cast<IMCUnknown*>(root.get())), mcerr::kInitFailed);
  EXPECT_EQ(root->count(), 1);
  EXPECT_EQ(library.entry().cleanUp(), 0);
  library.unload();
  root.reset();
  EXPECT_EQ(host::Ledger::instance().problems(), std::vector<std::string>{});
  host::Ledger::instance().collect();
}

TEST_F(Boundary, EntryPointsAndTheFactoryAnswerWhatTheyMeet) {
  // The factory cannot be allocated: kOutOfMemory, nothing made, the slot
  // left empty.
  arm("allocate", Kind::badAlloc);
  TMCCountedPtr<IMCClassFactory> factory;
  EXPECT_EQ(session.module().getClassObject(&host::classids::kImportDirectory, &IMCClassFactory::kIID,
                                            factory.putVoid()),
            mcerr::kOutOfMemory);
  EXPECT_FALSE(factory);
  EXPECT_EQ(session.module().canUnloadNow(), 0);

  // A component whose constructor runs out of memory: kOutOfMemory, and the
  // object is gone again.
  disarm();
  ASSERT_EQ(session.module().getClassObject(&host::classids::kImportDirectory, &IMCClassFactory::kIID,
                                            factory.putVoid()),
            mcerr::kNoErr);
  for (const Kind kind : {Kind::badAlloc, Kind::hostException}) {
    arm("allocBlock", kind);
    TMCCountedPtr<IMCUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IMCUnknown::kIID, object.putVoid()), mcerr::kOutOfMemory);
    EXPECT_FALSE(object);
  }
  disarm();
  factory.reset();
  EXPECT_EQ(session.module().canUnloadNow(), 0);
}

TEST_F(Boundary, ScenesCommandsAnswerTheCodeOfWhatTheyMeet) {
  const struct {
    const char* name;
    MCGUID command;
    const char* call;
    Kind kind;
    MCErr thrown;
    MCErr prepared;  // what prepare answers
  } cases[] = {
      {"folder, host exception", host::classids::kImportDirectory, "newFileObject", Kind::hostException,
       mcerr::kHardwareFault, mcerr::kHardwareFault},
      {"folder, listing", host::classids::kImportDirectory, "newDirectoryIterator", Kind::badAlloc, 0,
       mcerr::kOutOfMemory},
      {"scene file, stream", host::classids::kImportStudio, "openStream", Kind::hostException,
       mcerr::kMissingInterface, mcerr::kMissingInterface},
      {"scene file, master shader", host::classids::kImportStudio, "createMasterShader", Kind::badAlloc, 0,
       mcerr::kOutOfMemory},
      {"scene file, node", host::classids::kImportStudio, "newValueNode", Kind::hostException,
       mcerr::kNotCarriedOut, mcerr::kNotCarriedOut},
  };
  session.dialogs().folderAnswer = fixture("examples/textures/brick_wall");
  session.dialogs().openAnswer = fixture("tests/fixtures/worked-example.qmx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(c.command);
    ASSERT_TRUE(command);
    command->setContext(static_cast<IHostContext*>(&session.context()));
    arm(c.call, c.kind, c.thrown);
    EXPECT_EQ(command->prepare(), c.prepared);
    EXPECT_TRUE(session.scene().masterShaders.empty());
    disarm();
  }
}

TEST_F(Boundary, FolderImportPerformAnswersFalseAndMakesNothing) {
  session.dialogs().folderAnswer = fixture("examples/textures/brick_wall");
  TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportDirectory);
  ASSERT_TRUE(command);
  command->setContext(static_cast<IHostContext*>(&session.context()));
  ASSERT_EQ(command->prepare(), mcerr::kNoErr);
  for (const char* call : {"newValueNode", "newMultiChannelShader", "createMasterShader"}) {
    SCOPED_TRACE(call);
    arm(call, Kind::badAlloc);
    EXPECT_FALSE(command->perform());
    EXPECT_TRUE(session.scene().masterShaders.empty());
  }
  disarm();
  EXPECT_TRUE(command->perform());
  EXPECT_EQ(session.scene().masterShaders.size(), 1u);
}

TEST_F(Boundary, TheDropPathKeepsWhatItMeets) {
  // The part: a value that cannot be copied leaves the old one; a drop area
  // the host cannot make leaves none.
  TMCCountedPtr<IMFExPart> part = session.create<IMFExPart>(host::classids::kDropPart);
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->setValue(TMCString("first"), fourCC("str ")));
  const TMCString second("second");
  for (const Kind kind : {Kind::badAlloc, Kind::hostException}) {
    arm("allocBlock", kind, mcerr::kOutOfMemory);
    EXPECT_FALSE(part->setValue(second, fourCC("str ")));
    TMCString out;
    EXPECT_FALSE(part->getValue(out, fourCC("str ")));
    disarm();
    ASSERT_TRUE(part->getValue(out, fourCC("str ")));
    EXPECT_EQ(out.view(), "first");
  }

  arm("createElement", Kind::hostException);
  part->attach();
  disarm();
  TMCCountedPtr<IMCUnknown> area;
  bool handled = false;
  EXPECT_EQ(part->getDropArea(0, 0, 0, area.put(), handled), mcerr::kNoErr);
  EXPECT_TRUE(handled);
  EXPECT_FALSE(area);

  // The drop area: a package that throws gives its code.
  TMCCountedPtr<IMFExDropArea> dropArea = session.create<IMFExDropArea>(host::classids::kDropArea);
  ASSERT_TRUE(dropArea);
  auto package = host::makeHostObject<ThrowingPackage>(trap);
  arm("listFlavors", Kind::hostException, mcerr::kHardwareFault);
  EXPECT_EQ(dropArea->receiveDrop(package.get(), fourCC("iFil")), mcerr::kHardwareFault);
  arm("listFlavors", Kind::badAlloc);
  EXPECT_EQ(dropArea->receiveDrop(package.get(), fourCC("iFil")), mcerr::kOutOfMemory);
  disarm();

  // The data component: whatever the import meets, the answer is 0 and the
  // path is cleared for the next drop.
  auto domains = host::makeHostObject<host::HostShadingDomains>(std::vector<std::string>{"Wax_Skin"});
  auto object = host::makeHostObject<host::HostSceneObject>(3, domains);
  session.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
  TMCCountedPtr<I3DExDataComponent> component = session.create<I3DExDataComponent>(host::classids::kDataComp);
  ASSERT_TRUE(component);
  EXPECT_TRUE(component->acceptOwner(static_cast<IHostSceneObject*>(object.get()), 0, 0));
  TMCCountedPtr<IExDataExchanger> exchanger = component.query<IExDataExchanger>();
  auto& droppedPath = *static_cast<TMCString*>(exchanger->dialogDataAddress());
  for (const char* call : {"newFileObject", "openStream", "createMasterShader"}) {
    SCOPED_TRACE(call);
    droppedPath = TMCString(fixture("tests/fixtures/worked-example.qmx").c_str());
    arm(call, Kind::badAlloc);
    EXPECT_EQ(exchanger->dialogDataChanged(0, nullptr), mcerr::kNoErr);
    disarm();
    EXPECT_TRUE(droppedPath.empty());
    EXPECT_EQ(domains->domains[0].set, host::HostShadingDomains::Set::Never);
  }
}

}  // namespace
