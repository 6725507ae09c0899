#include "package_files.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "xgame.h"
#include "xwine.h"

namespace pk {

Output Capture(const std::vector<std::string>& argv, const xh::Env& env, const std::string& sCwd,
               std::chrono::milliseconds timeout)
{
    char szLog[] = "/tmp/bw-output-XXXXXX";
    const int fd = ::mkstemp(szLog);
    if (fd < 0)
        return {};
    ::close(fd);
    Output out;
    xh::Process process;
    if (process.Start(argv, env, sCwd, szLog) && !process.WaitExit(timeout, &out.nExit)) {
        process.Stop(std::chrono::milliseconds(0));
        out.nExit = -1;
    }
    out.text = ReadFile(szLog);
    ::unlink(szLog);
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
    if (!LoadPicture(BW_ASSETS_DIR "/lamp.png", &sheet, &sWhy) ||
        !LoadPicture(BW_ASSETS_DIR "/background.jpg", &background, &sWhy))
        return ::testing::AssertionFailure() << sWhy;
    const xg::Board board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));
    xg::LampReport report;
    const bool bShown = xh::WaitFor(
        [&] {
            xh::Image frame;
            if (!xh::Capture(server, window, &frame))
                return false;
            report = xg::CheckLamps(xg::Screen(frame), board, sheet, background, nTolerance);
            return report.aErrors.empty() && report.nChecked == board.nCols * board.nRows;
        },
        timeout);
    if (bShown)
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

}  // namespace pk
