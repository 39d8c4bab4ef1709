#include "ComponentTable.h"

#include "shaders/TCorvane.h"

namespace {
// Shaders, commands and the data component hand out their counting part.
template <class T>
IMCUnknown* makeCountingPart() {
  T* object = new T();
  return object ? static_cast<TBasicUnknown*>(object) : nullptr;
}

struct ComponentRow {
  MCGUID classId;
  IMCUnknown* (*create)();
};

const ComponentRow kComponents[] = {
    {TCorvane::kClassID, &makeCountingPart<TCorvane>},
};
}  // namespace

IMCUnknown* createComponent(const MCGUID& classId) {
  for (const ComponentRow& row : kComponents)
    if (sameGUID(row.classId, classId)) return row.create();
  return nullptr;
}
