// Fixture for the include check: the model sees nothing above it.
#include "board.h"
#include "graphics.h"
