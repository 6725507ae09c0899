#include <gtest/gtest.h>

#include <cstdint>

#include "model_fixture.h"

namespace {

struct Draw {
    std::uint32_t nState;
    int nOutput;
};

void ExpectDraws(const Draw (&aDraws)[5])
{
    for (const Draw& d : aDraws) {
        EXPECT_EQ(RandNext(), d.nOutput);
        EXPECT_EQ(g_nSeed, d.nState);
    }
}

}  // namespace

TEST(Random, SequenceFromLoadState)
{
    ResetModel();
    ExpectDraws({{0x41C67EA6u, 16838}, {0x967EB0E7u, 5758}, {0x2781E494u, 10113},
                 {0xC46B9B3Du, 17515}, {0xF94BDF32u, 31051}});
}

TEST(Random, SequenceAfterSeedZero)
{
    ResetModel();
    RandSeed(0);
    EXPECT_EQ(g_nSeed, 0u);
    // Draw 2 drops the state's top bit: 0xD3DC is 54236, the output 21468.
    ExpectDraws({{0x00003039u, 0}, {0xD3DC167Eu, 21468}, {0xA70427DFu, 9988},
                 {0xD6651C2Cu, 22117}, {0x0DAA96F5u, 3498}});
}

TEST(Random, SeedIsTakenUnchangedAndOutputsStayIn15Bits)
{
    for (std::uint32_t nSeed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x975FFADBu}) {
        RandSeed(nSeed);
        EXPECT_EQ(g_nSeed, nSeed);
        std::uint32_t nState = nSeed;
        for (int i = 0; i < 1000; i++) {
            const int n = RandNext();
            nState = nState * 1103515245u + 12345u;
            ASSERT_EQ(g_nSeed, nState);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 32767);
            ASSERT_EQ(static_cast<std::uint32_t>(n), (nState >> 16) & 0x7FFFu);
        }
    }
}
