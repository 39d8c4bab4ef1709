// The SDK stand-in: counted references, strings, arrays, GUIDs, the kit's
// counting record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "PBRContract.h"
#include "MCErrorTranslator.h"
#include "TBasicUnknown.h"
#include "TMCArray.h"
#include "TMCCountedPtr.h"
#include "TMCString.h"

namespace {

// Counts AddRef and Release; never destroys itself.
class CountingFake final : public IMCUnknown {
 public:
  static constexpr MCGUID kIID = makeGUID("11111111-2222-3333-4444-555555555555");
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    // An unknown id leaves *out as it was, so the caller has to go by the returned code.
    if (!sameGUID(iid, kIID) && !sameGUID(iid, IMCUnknown::kIID)) return mcerr::kNoInterface;
    *out = this;
    // The pointer handed out carries a reference of its own, which the receiver must release;
    // without this, query() would release one it never took.
    AddRef();
    return mcerr::kNoErr;
  }
  // Both counters only rise, so a take and a give-back that cancel out in held() still show in
  // adds and releases.
  uint32 AddRef() override { return static_cast<uint32>(++adds - releases); }
  uint32 Release() override { return static_cast<uint32>(adds - ++releases); }
  int adds = 0;
  int releases = 0;
  int held() const { return adds - releases; }
};

// The fixture owns this allocator, so AddRef and Release answer a constant 1 and destroy nothing.
// objects and blocks fall again on a free, while blockRequests only rises and so measures how
// often a buffer was asked for.
class MallocAllocator final : public IHostAllocator {
 public:
  MCErr QueryInterface(const MCGUID&, void**) override { return mcerr::kNoInterface; }
  uint32 AddRef() override { return 1; }
  uint32 Release() override { return 1; }
  void* allocate(size_t n) override { return ++objects, std::malloc(n); }
  void free(void* p) override { --objects, std::free(p); }
  void* allocBlock(size_t n) override { return ++blocks, ++blockRequests, std::malloc(n); }
  void freeBlock(void* p) override { --blocks, std::free(p); }
  int objects = 0, blocks = 0, blockRequests = 0;
};

// The test body's locals are gone before TearDown runs, so what they allocated goes back to alloc
// while it is still installed.
class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = mcsdk::allocator();
    mcsdk::setAllocator(&alloc);
  }
  void TearDown() override { mcsdk::setAllocator(previous); }
  MallocAllocator alloc;
  IHostAllocator* previous = nullptr;
};

TEST_F(SdkTest, CountedPointerTakesAndGivesBackExactlyItsReferences) {
  CountingFake fake;
  {
    TMCCountedPtr<CountingFake> a(&fake);  // constructing from raw takes one
    EXPECT_EQ(fake.held(), 1);
    TMCCountedPtr<CountingFake> b = a;  // copy takes one
    EXPECT_EQ(fake.held(), 2);
    TMCCountedPtr<CountingFake> c = std::move(b);  // move takes none
    EXPECT_EQ(fake.held(), 2);
    EXPECT_FALSE(b);
    // b was emptied by the move, so there is nothing to release first and the count goes from 2 to
    // 3.
    b = c;  // assignment takes one
    EXPECT_EQ(fake.held(), 3);
    CountingFake** slot = b.put();  // put releases first
    EXPECT_EQ(fake.held(), 2);
    EXPECT_EQ(*slot, nullptr);
    // Until attach, the reference is held by raw alone and nothing would release it.
    CountingFake* raw = c.detach();  // detach hands the reference over
    EXPECT_EQ(fake.held(), 2);
    c.attach(raw);  // attach adopts it
    EXPECT_EQ(fake.held(), 2);
    TMCCountedPtr<IMCUnknown> q = a.query<IMCUnknown>();
    EXPECT_EQ(fake.held(), 3);
    TMCCountedPtr<IHostAllocator> none = a.query<IHostAllocator>();
    EXPECT_FALSE(none);
    EXPECT_THROW(a.require<IHostAllocator>(), TMCException);
  }
  // a, c and q each gave one back at the end of the scope; b was already emptied by put.
  EXPECT_EQ(fake.held(), 0);
}

TEST_F(SdkTest, StringsKeepBytesAndGrowGeometrically) {
  TMCString s("caf\xC3\xA9");
  // The accented letter is two bytes in UTF-8, and length counts bytes: 3 + 2.
  EXPECT_EQ(s.length(), 5u);
  s.append(s);  // appending itself
  // The literal is split because "c", "a" and "f" are hex digits and would be read as part of the
  // \xA9 escape.
  EXPECT_EQ(s, "caf\xC3\xA9" "caf\xC3\xA9");
  TMCString path("a/b/c");
  path.substitute('/', '\\');
  EXPECT_EQ(path, "a\\b\\c");
  TMCString withNul("x\0y", 3);
  EXPECT_EQ(withNul.length(), 3u);

  const int before = alloc.blockRequests;
  TMCString long_;
  for (int i = 0; i < 100000; ++i) long_.append("0123456789", 10);
  EXPECT_EQ(long_.length(), 1000000u);
  // Doubling from 16 bytes passes a million after 16 steps, and growing by half after 28; a new
  // buffer for each append would take 100000.
  EXPECT_LT(alloc.blockRequests - before, 60);  // amortised: a few dozen buffers for a million bytes
}

TEST_F(SdkTest, ArraysMoveTheirElementsWhenGrowing) {
  TMCArray<TMCString> names;
  for (int i = 0; i < 100; ++i) names.append(TMCString(std::to_string(i)));
  names.append(names[0]);  // an element of itself while growing
  ASSERT_EQ(names.count(), 101u);
  EXPECT_EQ(names[57], "57");
  EXPECT_EQ(names[100], "0");
  TMCArray<TMCString> copy = names;
  names.clear();
  EXPECT_EQ(copy[99], "99");
}

TEST_F(SdkTest, GuidsParseAndCompareAsWords) {
  constexpr MCGUID a = makeGUID("DC76E368-E213-46E3-9715-04FDE3AACDDE");
  EXPECT_EQ(a.data1, 0xDC76E368u);
  EXPECT_EQ(a.data2, 0xE213u);
  // The eight bytes of data4 run across the last two groups of the text: 97 15, then 04 to DE.
  EXPECT_EQ(a.data4[0], 0x97u);
  EXPECT_EQ(a.data4[7], 0xDEu);
  MCGUID b = a;
  EXPECT_TRUE(sameGUID(a, b));
  // One bit of the very last byte differs (DE becomes DF), which a comparison that stops early
  // would miss.
  b.data4[7] ^= 1;
  EXPECT_FALSE(sameGUID(a, b));
  EXPECT_EQ(fourCC("Abcd"), 0x41626364u);
  EXPECT_EQ(pbrcontract::codes::kCorvane, 0x4372766Cu);
}

class Probe : public TBasicUnknown {
 public:
  // Sets the count directly, without Release, so the object is still there to be released once too
  // often.
  void dropToZero() { fRefCount = 0; }
};

TEST_F(SdkTest, ReleaseBelowZeroAnswersMinusTwoAndKeepsTheCountAtZero) {
  const int32 live = mcsdk::liveObjectCount();
  Probe* p = new Probe();
  EXPECT_EQ(mcsdk::liveObjectCount(), live + 1);
  p->AddRef();
  EXPECT_EQ(p->Release(), 1u);
  p->dropToZero();
  // The host's kit raises -2 here; the answer is -2 instead, every time.
  EXPECT_EQ(p->Release(), mcerr::kReleaseRefused);
  // Release returns an unsigned value, so -2 arrives as 0xFFFFFFFE. A second call shows that the
  // first refusal changed nothing.
  EXPECT_EQ(p->Release(), static_cast<uint32>(-2));
  EXPECT_EQ(p->refCount(), 0);
  // A refused Release does not destroy the object, so the test has to.
  delete p;
  EXPECT_EQ(mcsdk::liveObjectCount(), live);
  EXPECT_EQ(alloc.objects, 0);
}

TEST_F(SdkTest, AggregatedObjectsForwardToTheirOuter) {
  CountingFake outer;
  Probe* p = new Probe();
  p->setOuter(&outer);
  p->AddRef();
  // One AddRef in all: setOuter took no reference on the outer object.
  EXPECT_EQ(outer.adds, 1);
  TMCCountedPtr<CountingFake> viaOuter;
  EXPECT_EQ(p->QueryInterface(CountingFake::kIID, viaOuter.putVoid()), mcerr::kNoErr);
  EXPECT_EQ(viaOuter.get(), &outer);
  viaOuter.reset();
  p->Release();
  EXPECT_EQ(outer.held(), 0);
  // Without an outer the probe answers for itself again, so the last Release gives up the
  // reference it was created with instead of reaching outer.
  p->setOuter(nullptr);
  EXPECT_EQ(p->QueryInterface(CountingFake::kIID, viaOuter.putVoid()), mcerr::kNoInterface);
  p->Release();
}

TEST(ErrorTranslator, IsInstalledAndRestoredPerThread) {
  // The state on entry is compared at the end rather than assumed, since this thread may already
  // have a translator installed.
  const bool before = mcsdk::errorTranslatorInstalled();
  mcsdk::installErrorTranslator();
  EXPECT_TRUE(mcsdk::errorTranslatorInstalled());
  // Starts as true so that a false afterwards can only have come from the thread; join makes the
  // write visible before it is read.
  bool otherThread = true;
  std::thread([&] { otherThread = mcsdk::errorTranslatorInstalled(); }).join();
  EXPECT_FALSE(otherThread);
  mcsdk::installErrorTranslator();  // installs nest
  mcsdk::restoreErrorTranslator();
  EXPECT_TRUE(mcsdk::errorTranslatorInstalled());
  mcsdk::restoreErrorTranslator();
  EXPECT_EQ(mcsdk::errorTranslatorInstalled(), before);
}

}  // namespace
