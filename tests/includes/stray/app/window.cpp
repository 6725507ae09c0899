// Fixture for the include check: everything here is allowed.
#include <cstring>
#include <vector>
#include <windows.h>

#include "board.h"
#include "graphics.h"
