// The process entry point: main() hands over to the program's WinMain.
#include <string>

#include "text.h"
#include "w32_internal.h"

int main(int argc, char** argv)
{
    // Meanwhile SDL's video starts, which takes longer.
    TxtPrepare();
    std::string sCmdLine = W32JoinCommandLine(argc, argv);
    int nResult = WinMain(W32_INSTANCE, NULL, sCmdLine.data(), SW_SHOWDEFAULT);
    W32Shutdown();
    return nResult;
}
