// The module's six entry points, called as the host calls them.
#include <gtest/gtest.h>

#include "session/HostSession.h"
#include "LinkedModule.h"
#include "SessionTest.h"

namespace {

constexpr MCGUID kUnknownClass = makeGUID("01234567-89AB-CDEF-0123-456789ABCDEF");

class ModuleEntry : public testing_support::SessionTest {
 protected:
  const host::ModuleEntryPoints& dll() { return session.module(); }
  TMCCountedPtr<IMCClassFactory> factory(const MCGUID& classId) {
    TMCCountedPtr<IMCClassFactory> f;
    EXPECT_EQ(dll().getClassObject(&classId, &IMCClassFactory::kIID, f.putVoid()), mcerr::kNoErr);
    return f;
  }
};

TEST_F(ModuleEntry, UnknownClassGetsAFactoryThatCannotCreate) {
  TMCCountedPtr<IMCClassFactory> f = factory(kUnknownClass);
  ASSERT_TRUE(f);
  EXPECT_EQ(dll().canUnloadNow(), 1);
  TMCCountedPtr<IMCUnknown> object;
  EXPECT_EQ(f->CreateInstance(nullptr, IMCUnknown::kIID, object.putVoid()), mcerr::kClassNotAvailable);
  EXPECT_FALSE(object);
  EXPECT_EQ(f->LockServer(true), mcerr::kNoErr);
  f.reset();
  EXPECT_EQ(dll().canUnloadNow(), 0);
}

TEST_F(ModuleEntry, FactoryAnswersOnlyItsTwoInterfaces) {
  TMCCountedPtr<IMCUnknown> unknown;
  EXPECT_EQ(dll().getClassObject(&host::classids::kCorvane, &IMCUnknown::kIID, unknown.putVoid()), mcerr::kNoErr);
  EXPECT_TRUE(unknown);
  unknown.reset();
  TMCCountedPtr<IMCUnknown> other;
  EXPECT_EQ(dll().getClassObject(&host::classids::kCorvane, &I3DExShader::kIID, other.putVoid()),
            mcerr::kNoInterface);
  EXPECT_FALSE(other);
  EXPECT_EQ(dll().canUnloadNow(), 0);  // no factory left alive
}

TEST_F(ModuleEntry, ShaderAskedForItsOwnClassIdIsDestroyed) {
  TMCCountedPtr<IMCClassFactory> f = factory(host::classids::kCorvane);
  TMCCountedPtr<IMCUnknown> object;
  EXPECT_EQ(f->CreateInstance(nullptr, host::classids::kCorvane, object.putVoid()), mcerr::kNoInterface);
  EXPECT_FALSE(object);
  f.reset();
  EXPECT_EQ(dll().canUnloadNow(), 0);
  EXPECT_EQ(session.allocator().liveObjects(), 0);
}

TEST_F(ModuleEntry, CanUnloadWhileAndAfterAComponentLives) {
  TMCCountedPtr<I3DExShader> shader = session.create<I3DExShader>(host::classids::kCorvane);
  ASSERT_TRUE(shader);
  EXPECT_EQ(dll().canUnloadNow(), 1);
  EXPECT_GT(session.allocator().liveObjects(), 0);  // module objects live in host memory
  // Every part answers the same counting record.
  TMCCountedPtr<IExDataExchanger> exchanger = shader.query<IExDataExchanger>();
  TMCCountedPtr<IMCUnknown> a = shader.query<IMCUnknown>();
  TMCCountedPtr<IMCUnknown> b = exchanger.query<IMCUnknown>();
  EXPECT_EQ(a.get(), b.get());
  a.reset();
  b.reset();
  exchanger.reset();
  shader.reset();
  EXPECT_EQ(dll().canUnloadNow(), 0);
  EXPECT_EQ(session.allocator().liveObjects(), 0);
}

// A host object that aggregates a module component: it owns the count and
// tells the inner object to go (answer -1) when its own count reaches zero.
class Outer final : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("0A0B0C0D-0000-1111-2222-333344445555");
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    if (!sameGUID(iid, kIID)) return mcerr::kNoInterface;
    *out = this;
    AddRef();
    return mcerr::kNoErr;
  }
  uint32 AddRef() override { return static_cast<uint32>(++count); }
  uint32 Release() override { return --count == 0 ? 0xFFFFFFFFu : static_cast<uint32>(count); }
  int count = 1;
};

TEST_F(ModuleEntry, AggregatedComponentForwardsToItsOuterObject) {
  Outer outer;
  TMCCountedPtr<IMCClassFactory> f = factory(host::classids::kCorvane);
  I3DExShader* inner = nullptr;
  ASSERT_EQ(f->CreateInstance(&outer, I3DExShader::kIID, reinterpret_cast<void**>(&inner)), mcerr::kNoErr);
  TMCCountedPtr<I3DExShader> shader = TMCCountedPtr<I3DExShader>::adopt(inner);
  EXPECT_EQ(outer.count, 1);  // the query's reference went to the outer, the creation one came back
  TMCCountedPtr<Outer> viaInner;
  EXPECT_EQ(shader->QueryInterface(Outer::kIID, viaInner.putVoid()), mcerr::kNoErr);  // unknown IDs go out
  EXPECT_EQ(viaInner.get(), &outer);
  viaInner.reset();
  f.reset();
  EXPECT_EQ(dll().canUnloadNow(), 1);
  shader.reset();  // the outer's last reference: the inner object goes with it
  EXPECT_EQ(dll().canUnloadNow(), 0);
}

TEST_F(ModuleEntry, QueryIntoTheSlotHoldingTheOnlyReference) {
  // `object->QueryInterface(iid, &slot)` where the slot holds the only
  // reference to `object`: the new reference is taken before the old one
  // goes, so the object survives with one reference.
  const MCGUID classes[] = {host::classids::kCorvane,     host::classids::kMetal,     host::classids::kMetalNormal,
                            host::classids::kImportDirectory, host::classids::kImportStudio, host::classids::kDataComp,
                            host::classids::kDropArea,    host::classids::kDropPart,  host::classids::kSquareRoot};
  for (const MCGUID& classId : classes) {
    void* slot = nullptr;
    ASSERT_EQ(factory(classId)->CreateInstance(nullptr, IMCUnknown::kIID, &slot), mcerr::kNoErr);
    IMCUnknown* object = static_cast<IMCUnknown*>(slot);
    ASSERT_EQ(object->QueryInterface(IMCUnknown::kIID, &slot), mcerr::kNoErr);
    EXPECT_EQ(dll().canUnloadNow(), 1);
    EXPECT_EQ(static_cast<IMCUnknown*>(slot)->Release(), 0u);
    EXPECT_EQ(dll().canUnloadNow(), 0);
  }
}

TEST_F(ModuleEntry, GetClassObjectRefusesNullArguments) {
  void* out = nullptr;
  EXPECT_EQ(dll().getClassObject(nullptr, &IMCClassFactory::kIID, &out), mcerr::kClassNotAvailable);
  EXPECT_EQ(dll().getClassObject(&host::classids::kCorvane, nullptr, &out), mcerr::kNoInterface);
  EXPECT_EQ(dll().getClassObject(&host::classids::kCorvane, &IMCClassFactory::kIID, nullptr), mcerr::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dll().canUnloadNow(), 0);
}

TEST_F(ModuleEntry, TranslatorEntryPointsAnswerZero) {
  EXPECT_EQ(dll().initExceptionTranslator(), 0);
  EXPECT_EQ(dll().cleanUpExceptionTranslator(), 0);
}

TEST(ModuleInit, FailsWithoutSceneUtilitiesOrRoot) {
  host::ModuleLibrary library;
  std::string error;
  ASSERT_TRUE(library.load(testing_support::modulePath(), error)) << error;
  EXPECT_EQ(library.entry().init(nullptr), 1);
  EXPECT_EQ(library.entry().cleanUp(), 0);
  {
    host::Session session(testing_support::modulePath());
    session.root().withdraw(IHostSceneUtilities::kIID);
    EXPECT_FALSE(session.start(error));
    std::vector<std::string> problems;
    EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
}

TEST(ModuleCleanUp, SecondCallReleasesNothing) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  EXPECT_EQ(session.module().cleanUp(), 0);
  const size_t live = host::Ledger::instance().liveCount();
  EXPECT_EQ(session.module().cleanUp(), 0);
  EXPECT_EQ(host::Ledger::instance().liveCount(), live);
  // After clean-up the module has no allocator: a factory cannot be made,
  // which the answer says (the host's kit raises it).
  TMCCountedPtr<IMCUnknown> f;
  EXPECT_EQ(session.module().getClassObject(&host::classids::kCorvane, &IMCClassFactory::kIID, f.putVoid()),
            mcerr::kOutOfMemory);
  EXPECT_FALSE(f);
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

}  // namespace
