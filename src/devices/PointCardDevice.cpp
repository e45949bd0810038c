#include "devices/PointCardDevice.h"

// The interface's signals and meta-object live here.
