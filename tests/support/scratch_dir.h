// A folder of a test's own, made fresh under the temporary directory and
// removed, with all in it, with the object: tests write nowhere else.
//
//     ScratchDir dir("image");                    // $TMPDIR/bw-image-XXXXXX
//     if (!dir.Ok()) ...
//     WritePng(dir.Path("a.png"), ...);
//     ScratchDir logs("wine", AnyTestFailed);     // skip.h: kept after a failure
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    // pfnKeep, when given, is asked at the end: true keeps the folder, for
    // the logs and captures of what failed in it.
    explicit ScratchDir(const std::string& sTag, bool (*pfnKeep)() = nullptr);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }  // empty when it could not be made
    std::string Path(const std::string& sName) const { return (m_path / sName).string(); }

private:
    std::filesystem::path m_path;
    bool (*m_pfnKeep)();
};
