// The command line WinMain receives, made from main()'s arguments.
#include "w32_internal.h"

// Quotes an argument so that the Windows start-up rules split it back out:
// backslashes are literal unless they precede a quote.
static void W32AppendArgument(std::string* psLine, const std::string& sArg)
{
    if (!sArg.empty() && sArg.find_first_of(" \t\"") == std::string::npos) {
        *psLine += sArg;
        return;
    }
    *psLine += '"';
    size_t nBackslashes = 0;
    for (char c : sArg) {
        if (c == '\\') {
            nBackslashes++;
            continue;
        }
        if (c == '"')
            psLine->append(nBackslashes * 2 + 1, '\\');
        else
            psLine->append(nBackslashes, '\\');
        nBackslashes = 0;
        *psLine += c;
    }
    psLine->append(nBackslashes * 2, '\\');
    *psLine += '"';
}

std::string W32JoinCommandLine(int argc, char** argv)
{
    std::string sLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            sLine += ' ';
        W32AppendArgument(&sLine, argv[i]);
    }
    return sLine;
}
