/*
 * Fills the entry point table with functions linked into the test executable, so no library has to
 * be loaded.
 */
#include "LinkedModule.h"

extern "C" {
// C linkage names carry no parameter types, so linking does not reveal a signature that differs
// here.
MCErr MCDllInit(IMCUnknown* root);
MCErr MCDllCleanUp();
MCErr MCDllGetClassObject(const MCGUID* classId, const MCGUID* iid, void** out);
MCErr MCDllCanUnloadNow();
MCErr MCDllInitExceptionTranslator();
MCErr MCDllCleanUpExceptionTranslator();
}

namespace testing_support {

host::ModuleEntryPoints linkedModule() {
  host::ModuleEntryPoints e;
  e.init = &MCDllInit;
  e.cleanUp = &MCDllCleanUp;
  e.getClassObject = &MCDllGetClassObject;
  e.canUnloadNow = &MCDllCanUnloadNow;
  e.initExceptionTranslator = &MCDllInitExceptionTranslator;
  e.cleanUpExceptionTranslator = &MCDllCleanUpExceptionTranslator;
  return e;
}

}  // namespace testing_support
