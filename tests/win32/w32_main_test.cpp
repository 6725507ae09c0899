// The layer's main(): what WinMain is given, and its result as the exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the probe with a shell-quoted argument string; its stdout and exit code.
std::string RunProbe(const std::string& sArgs, int* pnExit)
{
    const std::string sCommand = std::string("'") + W32_PROBE_PATH + "' " + sArgs;
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (pPipe == nullptr)
        return {};
    std::string sOut;
    char szBuffer[256];
    while (std::fgets(szBuffer, sizeof szBuffer, pPipe))
        sOut += szBuffer;
    const int nStatus = pclose(pPipe);
    *pnExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return sOut;
}

TEST(MainEntry, WinMainGetsTheCommandLineAfterTheProgramNameAndItsResultIsTheExitCode)
{
    struct Case {
        std::string sArgs;     // as the shell sees them
        std::string sCmdLine;  // what WinMain must get
    };
    const Case aCases[] = {
        {"args", "args"},
        {"args one two", "args one two"},
        {"args 'with space' x", "args \"with space\" x"},
        {"args ''", "args \"\""},
        {"args 'say \"hi\"'", "args \"say \\\"hi\\\"\""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sArgs);
        int nExit = 0;
        const std::string sOut = RunProbe(c.sArgs, &nExit);
        EXPECT_EQ(nExit, 42);
        EXPECT_NE(sOut.find("cmdline [" + c.sCmdLine + "]\n"), std::string::npos) << sOut;
        EXPECT_NE(sOut.find("show 10\n"), std::string::npos) << sOut;  // SW_SHOWDEFAULT
        EXPECT_NE(sOut.find("instance set\n"), std::string::npos) << sOut;
        EXPECT_NE(sOut.find("prev null\n"), std::string::npos) << sOut;
    }
}

}  // namespace
