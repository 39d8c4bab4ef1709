/*
 * Keeps a list of host objects and reports those still referenced or released too often. An object
 * whose count reaches zero drops what it holds but stays allocated until collect, so a surplus
 * release can still be noticed.
 */
#include "HostObject.h"

namespace host {

Ledger& Ledger::instance() {
  static Ledger ledger;
  return ledger;
}

void Ledger::add(HostObjectBase* object) { fObjects.push_back(object); }

void Ledger::noteOverRelease(const char* kind) {
  fOverReleases.push_back(std::string("released once too often: ") + kind);
}

size_t Ledger::liveCount() const {
  size_t n = 0;
  for (const HostObjectBase* o : fObjects)
    if (!o->released()) ++n;
  return n;
}

std::vector<std::string> Ledger::problems() const {
  std::vector<std::string> lines = fOverReleases;
  for (const HostObjectBase* o : fObjects)
    if (!o->released())
      lines.push_back(std::string("still referenced: ") + o->kind() + " (" + std::to_string(o->count()) +
                      (o->count() == 1 ? " reference)" : " references)"));
  return lines;
}

void Ledger::collect() {
  std::vector<HostObjectBase*> objects;
  objects.swap(fObjects);
  // Objects still referenced drop what they hold first, so no destructor
  // releases into an object already destroyed.
  for (HostObjectBase* o : objects)
    if (o->fCount > 0) {
      // Zeroed first, so that a release coming back through a cycle does not drop the references a
      // second time.
      o->fCount = 0;
      o->releaseReferences();
    }
  for (HostObjectBase* o : objects) delete o;
  // Objects made while dropping references.
  if (!fObjects.empty()) collect();
  // Dropping references above may release objects already set to zero; the reports that causes are
  // discarded here.
  fOverReleases.clear();
}

uint32 HostObjectBase::releaseImpl() {
  if (fCount <= 0) {
    Ledger::instance().noteOverRelease(fKind);
    return 0;
  }
  if (--fCount == 0) releaseReferences();
  return static_cast<uint32>(fCount);
}

}  // namespace host
