/*
 * Keeps a list of the host objects made and checks their reference counts. Objects enter it when
 * constructed and leave it when collect or collectSince deletes them, so a count of zero can still
 * be read and a further release recorded. Reports must be taken before collecting, which resets
 * counts and forgets over-releases. Marks match objects by position, which holds because the list
 * only grows at its end between collections.
 */
#include "core/HostObject.h"

#include <algorithm>
#include <cstddef>

namespace host {

namespace {
std::string stillReferenced(const HostObjectBase& o) {
  return std::string("still referenced: ") + o.kind() + " (" + std::to_string(o.count()) +
         (o.count() == 1 ? " reference)" : " references)");
}
}  // namespace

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
    if (!o->released()) lines.push_back(stillReferenced(*o));
  return lines;
}

void Ledger::collect() {
  std::vector<HostObjectBase*> objects;
  // Emptied first, since dropping references can make new objects, which add themselves to
  // fObjects.
  objects.swap(fObjects);
  // Objects still referenced drop what they hold first, so no destructor
  // releases into an object already destroyed.
  for (HostObjectBase* o : objects)
    if (o->fCount > 0) {
      // Zeroed before dropping: in a cycle, a release that comes back is only noted, and
      // releaseReferences does not run twice.
      o->fCount = 0;
      o->releaseReferences();
    }
  for (HostObjectBase* o : objects) delete o;
  // Objects made while dropping references.
  if (!fObjects.empty()) collect();
  fOverReleases.clear();
}

LedgerMark Ledger::mark() const {
  LedgerMark m;
  m.objects = fObjects.size();
  m.overReleases = fOverReleases.size();
  m.counts.reserve(fObjects.size());
  for (const HostObjectBase* o : fObjects) m.counts.push_back(o->fCount);
  return m;
}

std::vector<std::string> Ledger::problemsSince(const LedgerMark& mark) const {
  std::vector<std::string> lines;
  for (size_t i = std::min(mark.overReleases, fOverReleases.size()); i < fOverReleases.size(); ++i)
    lines.push_back(fOverReleases[i]);
  const size_t older = std::min(mark.objects, fObjects.size());
  for (size_t i = 0; i < older; ++i) {
    const HostObjectBase* o = fObjects[i];
    if (o->fCount != mark.counts[i])
      lines.push_back(std::string("references changed: ") + o->kind() + " (" + std::to_string(mark.counts[i]) +
                      " before, " + std::to_string(o->fCount) + " after)");
  }
  for (size_t i = older; i < fObjects.size(); ++i) {
    const HostObjectBase* o = fObjects[i];
    if (!o->released()) lines.push_back(stillReferenced(*o));
  }
  return lines;
}

void Ledger::collectSince(const LedgerMark& mark) {
  while (fObjects.size() > mark.objects) {
    std::vector<HostObjectBase*> objects(fObjects.begin() + static_cast<std::ptrdiff_t>(mark.objects), fObjects.end());
    // Cut back to the mark, so objects made while dropping references land after it and the loop
    // takes them in its next round.
    fObjects.resize(mark.objects);
    for (HostObjectBase* o : objects)
      if (o->fCount > 0) {
        o->fCount = 0;
        o->releaseReferences();
      }
    for (HostObjectBase* o : objects) delete o;
  }
  // This also drops the over-releases noted during the collection itself.
  if (fOverReleases.size() > mark.overReleases) fOverReleases.resize(mark.overReleases);
}

uint32 HostObjectBase::releaseImpl() {
  if (fCount <= 0) {
    Ledger::instance().noteOverRelease(fKind);
    return 0;
  }
  // The object is not deleted here, so fCount can still be read after its references are dropped.
  if (--fCount == 0) releaseReferences();
  return static_cast<uint32>(fCount);
}

}  // namespace host
