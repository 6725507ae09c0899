// Fixture for the include check: SDL is the layer's alone.
#include <cstdio>
#include <SDL.h>

#include "board.h"
#include "graphics.h"
