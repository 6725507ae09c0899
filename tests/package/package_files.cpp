#include "package_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "xgame.h"
#include "xwine.h"

namespace pk {

Output Capture(const std::vector<std::string>& argv, const xh::Env& env, const std::string& sCwd,
               std::chrono::milliseconds timeout)
{
    const ::ScratchDir dir("output");
    if (!dir.Ok())
        return {};
    const std::string sLog = dir.Path("output.log");
    Output out;
    xh::Process process;
    if (process.Start(argv, env, sCwd, sLog) && !process.WaitExit(timeout, &out.nExit)) {
        process.Stop(std::chrono::milliseconds(0));
        out.nExit = -1;
    }
    out.text = ReadFile(sLog);
    return out;
}

std::set<std::string> FilesUnder(const fs::path& root)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_directory() || it->is_symlink())
            files.insert(fs::relative(it->path(), root).string());
    }
    return files;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> InstalledFiles()
{
    const std::string sId = BW_APP_ID;
    std::set<std::string> files = InstalledPrograms();
    files.insert({
        "share/games/brindlewick/background.jpg",
        "share/games/brindlewick/lamp.png",
        "share/applications/" + sId + ".desktop",
        "share/metainfo/" + sId + ".metainfo.xml",
        "share/man/man6/brindlewick.6.gz",
    });
    for (const int nSize : {16, 32, 48, 64, 128, 256}) {
        const std::string sSize = std::to_string(nSize);
        files.insert("share/icons/hicolor/" + sSize + "x" + sSize + "/apps/" + sId + ".png");
    }
    return files;
}

std::set<std::string> InstalledPrograms()
{
    return {"games/brindlewick", "lib/games/brindlewick/brindlewick"};
}

::testing::AssertionResult ShowsTheFirstBoard(const xh::XServer& server, Window window, int nTolerance,
                                              std::chrono::milliseconds timeout)
{
    std::string sWhy;
    xh::Image sheet, background;
    if (!xg::LoadGamePictures(BW_ASSETS_DIR, &sheet, &background, &sWhy))
        return ::testing::AssertionFailure() << sWhy;
    const xg::Board board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));
    xg::LampReport report;
    if (xg::WaitForBoard([&](xh::Image* pFrame) { return xh::Capture(server, window, pFrame); }, board, sheet,
                         background, nTolerance, timeout, &report))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << report.aErrors.size() << " lamps differ from the board, first: "
                                         << (report.aErrors.empty() ? "none checked" : report.aErrors[0]);
}

std::map<std::string, std::string> DesktopEntry(const fs::path& path)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(path));
    std::string sLine;
    bool bInGroup = false;
    while (std::getline(in, sLine)) {
        if (!sLine.empty() && sLine[0] == '[')
            bInGroup = sLine == "[Desktop Entry]";
        const std::size_t nEq = sLine.find('=');
        if (bInGroup && nEq != std::string::npos && sLine[0] != '#')
            keys[sLine.substr(0, nEq)] = sLine.substr(nEq + 1);
    }
    return keys;
}

namespace {

unsigned Le(const std::string& s, std::size_t n, int nBytes)
{
    unsigned u = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(s[n + static_cast<std::size_t>(i)]);
    return u;
}

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// UTF-16 text from n up to its terminator, kept to ASCII (the resource's
// values here are); *pnEnd is past the terminator.
std::string Utf16(const std::string& s, std::size_t n, std::size_t nLimit, std::size_t* pnEnd)
{
    std::string sOut;
    while (n + 2 <= nLimit && Le(s, n, 2) != 0) {
        const unsigned u = Le(s, n, 2);
        sOut += u < 0x80 ? static_cast<char>(u) : '?';
        n += 2;
    }
    *pnEnd = n + 2;
    return sOut;
}

std::string Quad(unsigned uMs, unsigned uLs)
{
    return std::to_string(uMs >> 16) + "." + std::to_string(uMs & 0xFFFF) + "." + std::to_string(uLs >> 16) + "." +
           std::to_string(uLs & 0xFFFF);
}

// One block of a version resource (length, value length, type, key, value,
// children, each 32-bit aligned), and its children in turn.
bool ReadBlock(const std::string& s, std::size_t n, std::size_t nLimit, int nDepth, VersionInfo* pInfo)
{
    if (n + 6 > nLimit || nDepth > 4)
        return false;
    const std::size_t nEnd = n + Le(s, n, 2);
    const std::size_t nValue = Le(s, n + 2, 2);
    const bool bText = Le(s, n + 4, 2) == 1;
    if (nEnd > nLimit || nEnd < n + 6)
        return false;
    std::size_t nAt = 0;
    const std::string sKey = Utf16(s, n + 6, nEnd, &nAt);
    nAt = Align4(nAt);
    if (nDepth == 0) {
        if (sKey != "VS_VERSION_INFO" || nValue < 52 || nAt + 52 > nEnd || Le(s, nAt, 4) != 0xFEEF04BD)
            return false;
        pInfo->sFileVersion = Quad(Le(s, nAt + 8, 4), Le(s, nAt + 12, 4));
        pInfo->sProductVersion = Quad(Le(s, nAt + 16, 4), Le(s, nAt + 20, 4));
    } else if (nDepth == 3 && bText) {
        std::size_t nUnused = 0;
        pInfo->strings[sKey] = Utf16(s, nAt, nEnd, &nUnused);
    }
    nAt = Align4(nAt + (bText ? 2 * nValue : nValue));
    while (nAt + 6 <= nEnd) {
        if (!ReadBlock(s, nAt, nEnd, nDepth + 1, pInfo))
            return false;
        nAt = Align4(nAt + Le(s, nAt, 2));
    }
    return true;
}

}  // namespace

bool PeIsStripped(const std::string& sImage)
{
    if (sImage.size() < 0x40 || sImage.compare(0, 2, "MZ") != 0)
        return false;
    const std::size_t nPe = Le(sImage, 0x3C, 4);
    if (nPe + 24 > sImage.size() || sImage.compare(nPe, 4, std::string("PE\0\0", 4)) != 0)
        return false;
    return Le(sImage, nPe + 4 + 8, 4) == 0 && Le(sImage, nPe + 4 + 12, 4) == 0;
}

bool ReadVersionInfo(const std::string& sResource, VersionInfo* pInfo)
{
    *pInfo = {};
    return ReadBlock(sResource, 0, sResource.size(), 0, pInfo);
}

}  // namespace pk
