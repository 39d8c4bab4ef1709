// The drop part and its drop area, driven as the host drives them: the part
// in a dialog element, the area made through the user-interface service,
// files dropped as drag packages.
#include "PBRContract.h"
#include "DropTestHost.h"

namespace {

using droptest::kString;

class DropPart : public droptest::DropHost {};

TEST_F(DropPart, HoldsOneStringValue) {
  part = session.create<IMFExPart>(host::classids::kDropPart);
  ASSERT_TRUE(part);
  EXPECT_EQ(partValue(), "");
  EXPECT_TRUE(part->setValue(TMCString("a.qmx"), kString));
  EXPECT_FALSE(part->setValue(TMCString("a.qmx"), kString));  // same bytes: no change
  EXPECT_TRUE(part->setValue(TMCString("a.QMX"), kString));
  EXPECT_TRUE(part->setValue(TMCString(""), kString));
  EXPECT_TRUE(part->setValue(TMCString("b"), kString));

  // Any other value type is refused and stores nothing.
  EXPECT_FALSE(part->setValue(TMCString("other"), fourCC("bool")));
  TMCString out("untouched");
  EXPECT_FALSE(part->getValue(out, fourCC("bool")));
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(partValue(), "b");
}

TEST_F(DropPart, HasNoDropAreaBeforeAttach) {
  openPart(nullptr, /*attach=*/false);
  // The out slot is released first, and the flag is set all the same.
  auto stale = host::makeHostObject<host::HostDragPackage>();
  IMCUnknown* slot = TMCCountedPtr<IMCUnknown>(static_cast<IHostDragPackage*>(stale.get())).detach();
  bool handled = false;
  EXPECT_EQ(part->getDropArea(0, 0, 0, &slot, handled), mcerr::kNoErr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(handled);
  EXPECT_EQ(stale->count(), 1);
  EXPECT_TRUE(ui.requestedCodes.empty());
}

TEST_F(DropPart, AttachMakesAnAreaOwnedByThePartsElement) {
  openPart(nullptr);
  ASSERT_EQ(ui.requestedCodes, std::vector<uint32>{pbrcontract::codes::kDropArea});
  TMCCountedPtr<IMFExDropArea> area = dropArea();
  ASSERT_TRUE(area);
  // The area answers its class ID with itself...
  TMCCountedPtr<IMCUnknown> self;
  EXPECT_EQ(area->QueryInterface(host::classids::kDropArea, self.putVoid()), mcerr::kNoErr);
  EXPECT_TRUE(self);
  // ...and its owner is the dialog element the part is bound to.
  TMCCountedPtr<IMCUnknown> owner;
  EXPECT_EQ(area->getOwner(owner.put()), mcerr::kNoErr);
  EXPECT_EQ(owner.get(), static_cast<IMCUnknown*>(static_cast<IHostDialogElement*>(dialog.get())));
}

TEST_F(DropPart, AttachWithoutAnElementFromTheHostLeavesNoArea) {
  ui.refuseElements = true;
  openPart(nullptr);
  EXPECT_FALSE(dropArea());
}

TEST_F(DropPart, AcceptsOnlyDragsCarryingAFile) {
  openPart(nullptr);
  TMCCountedPtr<IMFExDropArea> area = dropArea();
  ASSERT_TRUE(area);
  struct Case {
    std::vector<uint32> offered;
    bool accepted;
  };
  const Case cases[] = {
      {{}, false},
      {{fourCC("TEXT")}, false},
      {{fourCC("ifil"), fourCC("iFi ")}, false},
      {{fourCC("TEXT"), fourCC("iFil")}, true},
  };
  for (const Case& c : cases) {
    TMCArray<DragFlavor> flavors;
    for (uint32 code : c.offered) flavors.append(DragFlavor{code, 0});
    uint32 chosen = 0;
    EXPECT_EQ(area->acceptsFlavor(flavors, chosen), c.accepted) << c.offered.size() << " flavours";
    if (c.accepted) {
      EXPECT_EQ(chosen, fourCC("iFil"));
    }
  }
}

TEST_F(DropPart, DropSetsTheFilesFullPathOnce) {
  openPart(nullptr);
  const std::string file = writeFile("wall.qmx", "{}");
  const std::string roundabout = (folder / "sub" / ".." / "." / "wall.qmx").string();
  dropFile(roundabout);
  EXPECT_EQ(partValue(), host::normalPath(file));
  dropFile(file);  // the same file again: no change
  EXPECT_EQ(dialog->setValueAnswers, (std::vector<bool>{true, false}));
  EXPECT_EQ(partValue(), host::normalPath(file));
}

TEST_F(DropPart, DropsThatYieldNoFileLeaveTheValue) {
  openPart(nullptr);
  part->setValue(TMCString("kept"), kString);
  // A package that offers a file but hands out none: the host refused, and
  // the drop says so.
  auto empty = host::makeHostObject<host::HostDragPackage>();
  empty->flavors = {fourCC("iFil")};
  EXPECT_EQ(dropArea()->receiveDrop(empty.get(), fourCC("iFil")), mcerr::kNotCarriedOut);
  EXPECT_EQ(empty->flavorDataCalls, 1);
  // A package without the file flavour, even when the area is asked anyway.
  auto text = host::HostDragPackage::forFile(writeFile("note.qmx", "{}"));
  text->flavors = {fourCC("TEXT")};
  dropArea()->receiveDrop(text.get(), fourCC("TEXT"));
  EXPECT_EQ(text->flavorDataCalls, 0);
  EXPECT_TRUE(dialog->setValueAnswers.empty());
  EXPECT_EQ(partValue(), "kept");
}

TEST_F(DropPart, AreaWithoutOwnerIgnoresADrop) {
  // An area made on its own has no owner to write to; the dropped file is
  // released all the same (the ledger checks it).
  TMCCountedPtr<IMFExDropArea> area = session.create<IMFExDropArea>(host::classids::kDropArea);
  ASSERT_TRUE(area);
  TMCCountedPtr<IMCUnknown> owner;
  EXPECT_NE(area->getOwner(owner.put()), mcerr::kNoErr);
  auto package = host::HostDragPackage::forFile(writeFile("wall.qmx", "{}"));
  EXPECT_EQ(area->receiveDrop(package.get(), fourCC("iFil")), mcerr::kNoErr);
  EXPECT_EQ(package->flavorDataCalls, 1);
  EXPECT_EQ(package->file->count(), 1);
}

}  // namespace

namespace {

// A command unwound after it opened the part's dialog leaves it open; the
// part then holds the dialog's element and the element the part. Teardown
// closes it while the module is still loaded, and the ledger balances.
TEST_F(DropPart, ADialogLeftOpenIsClosedBeforeTheModuleGoes) {
  openComponent();
  dialog.reset();
  part.reset();
  exchanger.reset();
  component.reset();
}

}  // namespace
