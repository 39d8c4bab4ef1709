/*
 * Creates a component from its class identifier through a fixed table that pairs identifiers with
 * creation functions. The rows are tested from the top, and the function of the first match
 * allocates the object and returns its counting part. An unknown identifier ends in null, the same
 * answer as a failed allocation.
 */
#include "shell/ComponentTable.h"

#include "drop/PBRDropArea.h"
#include "drop/PBRDropPart.h"
#include "builder/PBRImportDirectory.h"
#include "convert/PBRImportStudio.h"
#include "drop/PBRDataComp.h"
#include "shaders/PBRSquareRoot.h"
#include "shaders/TCorvane.h"
#include "shaders/TPBRMetal.h"
#include "shaders/TPBRMetalNormal.h"

namespace {
// Shaders, commands and the data component hand out their counting part; the
// drop area and part, which are no data exchangers, are that part themselves.
template <class T>
IMCUnknown* makeCountingPart() {
  T* object = new T();
  // TComponentFactory::CreateInstance casts the result straight back to TBasicUnknown, so the
  // pointer has to be that base and no other IMCUnknown base.
  return object ? static_cast<TBasicUnknown*>(object) : nullptr;
}

struct ComponentRow {
  MCGUID classId;
  IMCUnknown* (*create)();
};

const ComponentRow kComponents[] = {
    {TCorvane::kClassID, &makeCountingPart<TCorvane>},
    {TPBRMetal::kClassID, &makeCountingPart<TPBRMetal>},
    {TPBRMetalNormal::kClassID, &makeCountingPart<TPBRMetalNormal>},
    {PBRImportDirectory::kClassID, &makeCountingPart<PBRImportDirectory>},
    {PBRImportStudio::kClassID, &makeCountingPart<PBRImportStudio>},
    {PBRDataComp::kClassID, &makeCountingPart<PBRDataComp>},
    {PBRDropArea::kClassID, &makeCountingPart<PBRDropArea>},
    {PBRDropPart::kClassID, &makeCountingPart<PBRDropPart>},
    {PBRSquareRoot::kClassID, &makeCountingPart<PBRSquareRoot>},
};
}  // namespace

IMCUnknown* createComponent(const MCGUID& classId) {
  for (const ComponentRow& row : kComponents)
    if (sameGUID(row.classId, classId)) return row.create();
  return nullptr;
}
