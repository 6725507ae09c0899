// Fixture for the include check: the model sees no platform.
#include <cstdint>
#include <windows.h>

#include "board.h"
