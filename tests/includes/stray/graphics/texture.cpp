// Fixture for the include check: so are the layer's own headers.
#include "graphics.h"
#include "w32_sdl.h"
