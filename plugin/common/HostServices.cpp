/*
 * Keeps the service table in a function-local static, constructed on first call.
 */
#include "common/HostServices.h"

HostServices& hostServices() {
  static HostServices services;
  return services;
}
