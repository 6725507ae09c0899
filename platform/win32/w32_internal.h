// Shared state of the Win32 layer's files. Not seen by the program.
#pragma once

#include <string>

#include "windows.h"

// The image handle main() gives WinMain; any non-null value names the program.
#define W32_INSTANCE ((HINSTANCE)(ULONG_PTR)0x00400000)

void W32SetLastError(DWORD dwError);

// argv[1..] as one command line, quoted the way the Windows start-up code splits it.
std::string W32JoinCommandLine(int argc, char** argv);

// Drops every window without sending messages and closes SDL, as process exit does.
void W32Shutdown();
