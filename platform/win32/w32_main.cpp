// The process entry point: main() hands over to the program's WinMain.
#include <cstdlib>
#include <string>

#include "text.h"
#include "w32_internal.h"

int main(int argc, char** argv)
{
    // Meanwhile SDL's video starts, which takes longer.
    TxtPrepare();
    int nResult = 0;
    {
        std::string sCmdLine = W32JoinCommandLine(argc, argv);
        nResult = WinMain(W32_INSTANCE, NULL, sCmdLine.data(), SW_SHOWDEFAULT);
    }
    W32Shutdown();
    // What returning from main does; in a browser, where a program that has
    // waited for the page outlives main's return, only exit ends it.
    std::exit(nResult);
}
