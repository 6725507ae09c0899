// What /proc says of a process: a field of its status in kB (VmRSS, VmHWM,
// VmSize ...), and its threads' CPU time and context switches.
#pragma once

#include <dirent.h>

#include <cstdint>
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

// The sum over the process's live threads of what pfnRead reads from one
// thread's folder (/proc/PID/task/TID); -1 when the process is not there.
template <typename FnRead>
std::int64_t SumOverThreads(int nPid, FnRead pfnRead)
{
    const std::string sTasks = "/proc/" + std::to_string(nPid) + "/task";
    DIR* pDir = opendir(sTasks.c_str());
    if (pDir == nullptr)
        return -1;
    std::int64_t nTotal = 0;
    while (const dirent* pEntry = readdir(pDir))
        if (pEntry->d_name[0] != '.')
            nTotal += pfnRead(sTasks + "/" + pEntry->d_name);
    closedir(pDir);
    return nTotal;
}

// CPU time of the process's live threads, user and system, in nanoseconds:
// finer than the clock ticks of /proc/PID/stat, which idle figures need.
inline std::int64_t ProcessCpuNs(int nPid)
{
    return SumOverThreads(nPid, [](const std::string& sTask) {
        std::ifstream in(sTask + "/schedstat");
        long long nRun = 0;
        return in >> nRun ? static_cast<std::int64_t>(nRun) : 0;
    });
}

// Context switches of the process's live threads, voluntary and not: each is
// a wake-up (or a preemption) of one of them.
inline std::int64_t ProcessContextSwitches(int nPid)
{
    return SumOverThreads(nPid, [](const std::string& sTask) {
        std::ifstream in(sTask + "/status");
        std::int64_t nSwitches = 0;
        for (std::string sLine; std::getline(in, sLine);)
            if (sLine.rfind("voluntary_ctxt_switches:", 0) == 0 || sLine.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                nSwitches += std::atoll(sLine.c_str() + sLine.find(':') + 1);
        return nSwitches;
    });
}
