#include "TCorvane.h"
