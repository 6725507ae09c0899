// Tests that cannot run here (a tool, a processor feature or a server is
// missing): skipped on a developer's machine, failed under CI (CI=true), where
// a silent skip would hide a broken set-up. And whether a test has failed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

inline bool InCI()
{
    const char* pszCi = std::getenv("CI");
    return pszCi != nullptr && std::strcmp(pszCi, "true") == 0;
}

// Ends the test (or its SetUp) here, saying why.
#define SKIP_OR_FAIL(why)                              \
    do {                                               \
        if (InCI())                                    \
            FAIL() << (why) << ", and CI=true";        \
        GTEST_SKIP() << (why);                         \
    } while (0)

// The same, when what the test needs is not present.
#define REQUIRE_FIXTURE(bPresent, what)                      \
    do {                                                     \
        if (!(bPresent))                                     \
            SKIP_OR_FAIL(std::string(what) + " is missing"); \
    } while (0)

// Set by tests/wine-api's runner: the public-API suites run under Wine, whose
// DLLs part from Windows' documentation in the few places that say so here.
inline bool UnderWine()
{
    return std::getenv("BW_UNDER_WINE") != nullptr;
}

#define SKIP_UNDER_WINE(why)                                    \
    do {                                                        \
        if (UnderWine())                                        \
            GTEST_SKIP() << "Wine parts from the documentation: " << (why); \
    } while (0)

// A failure so far, in the running test or an earlier one: what a test leaves
// behind for a look afterwards is kept then (ScratchDir's pfnKeep).
inline bool AnyTestFailed()
{
    return ::testing::Test::HasFailure() || ::testing::UnitTest::GetInstance()->Failed();
}
