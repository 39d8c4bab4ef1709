// The module's component classes, in the order createComponent tests them.
#pragma once

#include "MCCore.h"

// A new instance of the class holding one reference: the counting part for
// shaders, commands and the data component, the object itself for the drop
// area and part. Null for a class outside the table or when memory ran out.
IMCUnknown* createComponent(const MCGUID& classId);
