// Test helper: a field of /proc/PID/status in kB (VmRSS, VmHWM, VmSize ...).
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// nPid 0 is this process. -1 when the process or the field is not there.
inline long ProcessStatusKb(int nPid, const char* pszField)
{
    std::ifstream in(nPid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(nPid) + "/status");
    const std::size_t nLen = std::strlen(pszField);
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.compare(0, nLen, pszField) == 0 && sLine.size() > nLen && sLine[nLen] == ':')
            return std::strtol(sLine.c_str() + nLen + 1, nullptr, 10);
    return -1;
}
