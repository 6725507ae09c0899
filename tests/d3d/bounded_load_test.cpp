// Loading a texture from a file takes a bounded amount of memory, whatever
// size the file claims, and a load that runs out of memory is an error result.
// Each load runs in a child process, with its peak resident size measured:
// without a limit, where memory that is reserved and filled shows, and under
// an address-space limit, where memory that is only reserved does. Not for
// sanitizer builds, whose shadow memory cannot live under such a limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "d3d_fixture.h"
#include "proc_status.h"
#include "scratch_dir.h"
#include "test_files.h"
#include "texels.h"

namespace fs = std::filesystem;

namespace {

// What a load may take on top of the process as it was before it.
constexpr long ADDRESS_SPACE_HEADROOM_KB = 256 * 1024;
constexpr long RESIDENT_GROWTH_LIMIT_KB = 100 * 1024;

struct Outcome {
    HRESULT hr = E_FAIL;
    UINT nSrcWidth = 0, nSrcHeight = 0;
    bool bBlack = false;      // every texel of the texture made is opaque black
    long nGrowthKb = -1;      // peak resident size during the load, above the size before it
};

struct Child {
    bool bExited = false;
    int nStatus = 0;
    Outcome outcome;
};

constexpr int THREW = 3;

std::string HowItEnded(const Child& child)
{
    if (WIFEXITED(child.nStatus) && WEXITSTATUS(child.nStatus) == THREW)
        return "the load threw an exception instead of returning an error";
    if (WIFSIGNALED(child.nStatus))
        return "the load ended the process with signal " + std::to_string(WTERMSIG(child.nStatus));
    return "the process ended with status " + std::to_string(child.nStatus);
}

class BoundedLoad : public D3DTest {
protected:
    // Loads sPath into a texture of nWidth x nHeight in a child process,
    // on the device made here; bLimited: with an address space that may grow
    // by ADDRESS_SPACE_HEADROOM_KB only.
    Child LoadInChild(const std::string& sPath, UINT nWidth, UINT nHeight, bool bLimited)
    {
        Child child;
        int afd[2];
        if (pipe(afd) != 0)
            return child;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(afd[0]);
            Outcome outcome;
            try {
                outcome = Load(sPath, nWidth, nHeight, bLimited);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the load threw: %s\n", e.what());
                _exit(THREW);
            }
            const bool bWritten = write(afd[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
            _exit(bWritten ? 0 : 1);
        }
        close(afd[1]);
        if (pid < 0) {
            close(afd[0]);
            return child;
        }
        const bool bRead = read(afd[0], &child.outcome, sizeof child.outcome) == static_cast<ssize_t>(sizeof child.outcome);
        close(afd[0]);
        waitpid(pid, &child.nStatus, 0);
        child.bExited = bRead && WIFEXITED(child.nStatus) && WEXITSTATUS(child.nStatus) == 0;
        return child;
    }

    Outcome Load(const std::string& sPath, UINT nWidth, UINT nHeight, bool bLimited)
    {
        Outcome outcome;
        // The peak starts afresh from here ("5" resets the high-water mark).
        std::ofstream("/proc/self/clear_refs") << "5";
        const long nBefore = ProcessStatusKb(0, "VmRSS");
        const rlim_t nLimit = static_cast<rlim_t>(ProcessStatusKb(0, "VmSize") + ADDRESS_SPACE_HEADROOM_KB) * 1024;
        const rlimit limit = {nLimit, nLimit};
        if (bLimited)
            setrlimit(RLIMIT_AS, &limit);

        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* pTex = nullptr;
        outcome.hr = D3DXCreateTextureFromFileExA(m_pDevice, sPath.c_str(), nWidth, nHeight, 1, 0, D3DFMT_X8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &pTex);
        outcome.nGrowthKb = ProcessStatusKb(0, "VmHWM") - nBefore;
        outcome.nSrcWidth = info.Width;
        outcome.nSrcHeight = info.Height;
        if (pTex != nullptr) {
            const std::vector<std::uint32_t> aTexels = ReadTexels(pTex);
            outcome.bBlack = !aTexels.empty();
            for (std::uint32_t dw : aTexels)
                outcome.bBlack = outcome.bBlack && dw == 0xFF000000u;
            pTex->Release();
        }
        return outcome;
    }

    ScratchDir m_dir{"bounded"};
};

// At the game's two sizes, limited or not: a file that cannot hold what it
// claims is refused before anything large is allocated, and the valid one is
// fitted while its rows stream past, never held whole.
TEST_F(BoundedLoad, HostilePicturesLoadWithinTheBound)
{
    const std::tuple<UINT, UINT, bool> aRuns[] = {{640, 480, false}, {640, 480, true}, {46, 23, true}};
    for (const HostilePicture& picture : HostilePictures()) {
        const std::string sPath = (m_dir.Path() / "picture").string();
        ASSERT_TRUE(WriteBytes(sPath, picture.data));
        for (const auto& [nWidth, nHeight, bLimited] : aRuns) {
            SCOPED_TRACE(std::string(picture.pszName) + " at " + std::to_string(nWidth) + " x " +
                         std::to_string(nHeight) + (bLimited ? ", limited" : ""));
            const Child child = LoadInChild(sPath, nWidth, nHeight, bLimited);
            EXPECT_TRUE(child.bExited) << HowItEnded(child);
            if (!child.bExited)
                continue;
            EXPECT_LT(child.outcome.nGrowthKb, RESIDENT_GROWTH_LIMIT_KB);
            if (picture.nWidth != 0) {
                EXPECT_EQ(child.outcome.hr, D3D_OK);
                EXPECT_EQ(child.outcome.nSrcWidth, picture.nWidth);
                EXPECT_EQ(child.outcome.nSrcHeight, picture.nHeight);
                EXPECT_TRUE(child.outcome.bBlack);
            } else {
                EXPECT_EQ(child.outcome.hr, D3DXERR_INVALIDDATA);
            }
        }
    }
}

// Asked for at its own size, the valid picture needs a texture of a gigabyte,
// which the limit does not allow: an error result, not the end of the process.
TEST_F(BoundedLoad, ATextureBeyondTheMemoryLeftIsAnErrorResult)
{
    const std::string sPath = (m_dir.Path() / "picture.png").string();
    ASSERT_TRUE(WriteBytes(sPath, MakeBlankPng(16000, 16000, 8, 2)));
    const Child child = LoadInChild(sPath, D3DX_DEFAULT, D3DX_DEFAULT, true);
    ASSERT_TRUE(child.bExited) << HowItEnded(child);
    EXPECT_EQ(child.outcome.hr, E_OUTOFMEMORY);
}

}  // namespace
