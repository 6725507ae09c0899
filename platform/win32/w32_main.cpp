// The process entry point: main() hands over to the program's WinMain.
#include <string>

#include "w32_internal.h"

int main(int argc, char** argv)
{
    std::string sCmdLine = W32JoinCommandLine(argc, argv);
    int nResult = WinMain(W32_INSTANCE, NULL, sCmdLine.data(), SW_SHOWDEFAULT);
    W32Shutdown();
    return nResult;
}
