// Host calls whose answer decides what the module makes. A refusal of one of
// them ends what is being made, so that it is either made whole or not at
// all: the operation the host called then answers kNotCarriedOut.
#pragma once

#include "MCCore.h"
#include "TMCCountedPtr.h"

namespace pbr {

// Ends what is being made; `call` names the refused host call.
[[noreturn]] inline void hostRefused(const char* call) { throw TMCException(mcerr::kNotCarriedOut, call, 0); }

// The call must answer success.
inline void require(MCErr status, const char* call) {
  if (status != mcerr::kNoErr) hostRefused(call);
}

// The call must answer success and hand out an object.
template <class T>
T* require(MCErr status, const TMCCountedPtr<T>& made, const char* call) {
  if (status != mcerr::kNoErr || !made) hostRefused(call);
  return made.get();
}

// A service the module cannot do without here.
template <class T>
T* requireService(const TMCCountedPtr<T>& service, const char* name) {
  if (!service) hostRefused(name);
  return service.get();
}

}  // namespace pbr
