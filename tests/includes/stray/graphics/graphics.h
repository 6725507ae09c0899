// Fixture for the include check.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
