// The generator against known sequences: its state and its outputs, draw by draw.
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
    ExpectDraws(
        {{0x41C67EA6u, 16838}, {0x967EB0E7u, 5758}, {0x2781E494u, 10113}, {0xC46B9B3Du, 17515}, {0xF94BDF32u, 31051}});
}

TEST(Random, SequenceAfterSeedZero)
{
    ResetModel();
    RandSeed(0);
    EXPECT_EQ(g_nSeed, 0u);
    // Draw 2 drops the state's top bit: 0xD3DC is 54236, the output 21468.
    ExpectDraws(
        {{0x00003039u, 0}, {0xD3DC167Eu, 21468}, {0xA70427DFu, 9988}, {0xD6651C2Cu, 22117}, {0x0DAA96F5u, 3498}});
}

// Seeds at the edges of the 32-bit range are taken unchanged; known draws
// follow, the thousandth included, and every output stays in 15 bits. Seeds
// that differ only in the top bit differ only in the states' top bit.
TEST(Random, SeedIsTakenUnchangedAndKnownDrawsFollow)
{
    struct Case {
        std::uint32_t nSeed;
        Draw first, second, thousandth;
    };
    const Case aCases[] = {
        {1u, {0x41C67EA6u, 16838}, {0x967EB0E7u, 5758}, {0xC8AC6B59u, 18604}},
        {0x7FFFFFFFu, {0x3E39E1CCu, 15929}, {0x91397C15u, 4409}, {0x4E7F5617u, 20095}},
        {0xFFFFFFFFu, {0xBE39E1CCu, 15929}, {0x11397C15u, 4409}, {0xCE7F5617u, 20095}},
        {0x80000000u, {0x80003039u, 0}, {0x53DC167Eu, 21468}, {0xCB95E0B8u, 19349}},
        {0x975FFADBu, {0x52AEB978u, 21166}, {0x5BB7B851u, 23479}, {0xB9FEB273u, 14846}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.nSeed);
        RandSeed(c.nSeed);
        EXPECT_EQ(g_nSeed, c.nSeed);
        for (int i = 1; i <= 1000; i++) {
            const int n = RandNext();
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 32767);
            const Draw* pKnown = i == 1 ? &c.first : i == 2 ? &c.second : i == 1000 ? &c.thousandth : nullptr;
            if (pKnown != nullptr) {
                EXPECT_EQ(n, pKnown->nOutput) << "draw " << i;
                EXPECT_EQ(g_nSeed, pKnown->nState) << "draw " << i;
            }
        }
    }
}
