// The packages in dist/ record no time but the source's (BW_SOURCE_DATE_EPOCH)
// and nothing of who built them or where, so two builds of one commit give
// the same bytes. `make reproducible` builds twice and compares; these read
// the one build's files that `make package` wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "package_files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t EPOCH = BW_SOURCE_DATE_EPOCH;
constexpr char STALE[] = " (packages of an older commit? run `make package`)";

struct Member {
    std::string sName;
    std::int64_t nTime = -1;
    unsigned uMode = 0;
    std::int64_t nUid = -1, nGid = -1;
    std::string sOwner, sGroup;  // tar only
    std::size_t uData = 0;       // ar only: where the member's bytes start
};

// An archive header's number: ASCII digits in base nBase, padded with spaces or NULs.
std::int64_t Field(std::string_view s, int nBase)
{
    std::int64_t n = 0;
    bool bAny = false;
    for (const char ch : s) {
        if (ch >= '0' && ch < '0' + nBase) {
            n = n * nBase + (ch - '0');
            bAny = true;
        } else if (bAny || (ch != ' ' && ch != '\0')) {
            break;
        }
    }
    return bAny ? n : -1;
}

std::string Text(std::string_view s)
{
    return std::string(s.substr(0, s.find('\0')));
}

// ar's common format, as dpkg writes and reads it: 60-byte headers, members
// padded to an even length.
std::vector<Member> ArMembers(std::string_view s)
{
    std::vector<Member> members;
    if (s.substr(0, 8) != "!<arch>\n")
        return members;
    for (std::size_t u = 8; u + 60 <= s.size();) {
        const std::string_view h = s.substr(u, 60);
        Member m;
        m.sName = std::string(h.substr(0, h.substr(0, 16).find_last_not_of(' ') + 1));
        m.nTime = Field(h.substr(16, 12), 10);
        m.nUid = Field(h.substr(28, 6), 10);
        m.nGid = Field(h.substr(34, 6), 10);
        m.uMode = static_cast<unsigned>(Field(h.substr(40, 8), 8));
        const std::int64_t nSize = Field(h.substr(48, 10), 10);
        m.uData = u + 60;
        members.push_back(m);
        if (nSize < 0)
            break;
        u += 60 + static_cast<std::size_t>(nSize + (nSize & 1));
    }
    return members;
}

// ustar and GNU tar headers, in 512-byte blocks, to the first empty one.
std::vector<Member> TarMembers(std::string_view s)
{
    std::vector<Member> members;
    for (std::size_t u = 0; u + 512 <= s.size() && s[u] != '\0';) {
        const std::string_view h = s.substr(u, 512);
        Member m;
        m.sName = Text(h.substr(0, 100));
        m.uMode = static_cast<unsigned>(Field(h.substr(100, 8), 8));
        m.nUid = Field(h.substr(108, 8), 8);
        m.nGid = Field(h.substr(116, 8), 8);
        m.nTime = Field(h.substr(136, 12), 8);
        m.sOwner = Text(h.substr(265, 32));
        m.sGroup = Text(h.substr(297, 32));
        const std::int64_t nSize = Field(h.substr(124, 12), 8);
        members.push_back(m);
        if (nSize < 0)
            break;
        u += 512 + static_cast<std::size_t>((nSize + 511) / 512 * 512);
    }
    return members;
}

unsigned Le(std::string_view s, std::size_t u, int nBytes)
{
    unsigned n = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(s[u + static_cast<std::size_t>(i)]);
    return n;
}

struct ZipEntry {
    std::string sName;
    unsigned uDosTime = 0, uDosDate = 0;
    std::int64_t nUnixTime = -1;  // the extended-timestamp field's, when there is one
    bool bOwner = false;          // a Unix owner field (the builder's account)
    unsigned uMode = 0;
};

// The central directory, found from its end record (no archive comment).
std::vector<ZipEntry> ZipEntries(std::string_view s)
{
    std::vector<ZipEntry> entries;
    if (s.size() < 22 || s.substr(s.size() - 22, 4) != "PK\5\6")
        return entries;
    const std::size_t uEnd = s.size() - 22;
    const unsigned uCount = Le(s, uEnd + 10, 2);
    std::size_t u = Le(s, uEnd + 16, 4);
    for (unsigned i = 0; i < uCount && u + 46 <= uEnd && s.substr(u, 4) == "PK\1\2"; ++i) {
        ZipEntry e;
        e.uDosTime = Le(s, u + 12, 2);
        e.uDosDate = Le(s, u + 14, 2);
        const unsigned uName = Le(s, u + 28, 2), uExtra = Le(s, u + 30, 2), uComment = Le(s, u + 32, 2);
        e.uMode = Le(s, u + 38, 4) >> 16;
        e.sName = std::string(s.substr(u + 46, uName));
        for (std::size_t x = u + 46 + uName; x + 4 <= u + 46 + uName + uExtra;) {
            const unsigned uId = Le(s, x, 2), uSize = Le(s, x + 2, 2);
            if (uId == 0x5455 && uSize >= 5 && (s[x + 4] & 1))
                e.nUnixTime = Le(s, x + 5, 4);
            e.bOwner = e.bOwner || uId == 0x5855 || uId == 0x7855 || uId == 0x7875;
            x += 4 + uSize;
        }
        entries.push_back(e);
        u += 46 + uName + uExtra + uComment;
    }
    return entries;
}

// One line for all the members that are wrong, rather than one for each.
void ExpectSourceDate(const std::vector<Member>& members, const std::string& sWhere)
{
    ASSERT_FALSE(members.empty()) << sWhere << " has no members";
    std::string sOtherTime, sNotRoot;
    for (const Member& m : members) {
        if (m.nTime != EPOCH)
            sOtherTime += " " + m.sName + " (" + std::to_string(m.nTime) + ")";
        if (m.nUid != 0 || m.nGid != 0)
            sNotRoot += " " + m.sName;
    }
    EXPECT_EQ(sOtherTime, "") << sWhere << ": not " << EPOCH << STALE;
    EXPECT_EQ(sNotRoot, "") << sWhere << ": not owned by 0:0";
}

TEST(SourceDate, DebMembersCarryItAndBelongToRoot)
{
    PK_REQUIRE_FILE(BW_DEB_PATH);
    const std::string sDeb = pk::ReadFile(BW_DEB_PATH);
    const std::vector<Member> ar = ArMembers(sDeb);
    ExpectSourceDate(ar, "the .deb");
    std::vector<std::string> asNames;
    for (const Member& m : ar) {
        asNames.push_back(m.sName);
        EXPECT_EQ(m.uMode & 07777, 0644u) << m.sName;
    }
    ASSERT_EQ(asNames, (std::vector<std::string>{"debian-binary", "control.tar.gz", "data.tar.xz"}));

    // gzip's header has a time of its own: none, or the source's.
    ASSERT_EQ(sDeb.substr(ar[1].uData, 3), "\x1f\x8b\x08");
    const unsigned uGzipTime = Le(sDeb, ar[1].uData + 4, 4);
    EXPECT_TRUE(uGzipTime == 0 || uGzipTime == EPOCH) << uGzipTime;

    for (const char* pszPart : {"--ctrl-tarfile", "--fsys-tarfile"}) {
        const pk::Output tar = pk::Capture({"dpkg-deb", pszPart, BW_DEB_PATH});
        ASSERT_EQ(tar.nExit, 0) << tar.text;
        const std::vector<Member> members = TarMembers(tar.text);
        ExpectSourceDate(members, pszPart);
        for (const Member& m : members) {
            EXPECT_EQ(m.sOwner, "root") << m.sName;
            EXPECT_EQ(m.sGroup, "root") << m.sName;
        }
        if (std::string_view(pszPart) == "--fsys-tarfile") {
            // In path order, not the order some file system listed them in.
            EXPECT_TRUE(std::is_sorted(members.begin(), members.end(),
                                       [](const Member& a, const Member& b) { return a.sName < b.sName; }));
        }
    }
}

TEST(SourceDate, ZipEntriesCarryItInUtcInPathOrderWithSetModesAndNoOwner)
{
    PK_REQUIRE_FILE(BW_ZIP_PATH);
    const std::vector<ZipEntry> entries = ZipEntries(pk::ReadFile(BW_ZIP_PATH));
    std::vector<std::string> asNames;
    for (const ZipEntry& e : entries)
        asNames.push_back(e.sName);
    ASSERT_EQ(asNames, (std::vector<std::string>{"Brindlewick/NOTICES.txt", "Brindlewick/background.jpg",
                                                 "Brindlewick/brindlewick.exe", "Brindlewick/lamp.png"}));

    const std::time_t t = EPOCH;
    std::tm tm{};
    ASSERT_NE(::gmtime_r(&t, &tm), nullptr);
    const unsigned uDosDate = static_cast<unsigned>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const unsigned uDosTime = static_cast<unsigned>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    for (const ZipEntry& e : entries) {
        EXPECT_EQ(e.uDosDate, uDosDate) << e.sName << STALE;
        EXPECT_EQ(e.uDosTime, uDosTime) << e.sName << ": not the source's time in UTC" << STALE;
        EXPECT_EQ(e.nUnixTime, EPOCH) << e.sName << STALE;
        EXPECT_FALSE(e.bOwner) << e.sName << " records its owner";
        const bool bProgram = e.sName.ends_with(".exe");
        EXPECT_EQ(e.uMode & 07777, bProgram ? 0755u : 0644u) << e.sName;
    }
}

// A PE file's header has a link time; the build leaves it 0.
TEST(SourceDate, WindowsProgramHasNoLinkTime)
{
    PK_REQUIRE_FILE(BW_ZIP_PATH);
    const pk::ScratchDir dir("pe");
    const pk::Output unzip = pk::Capture({"cmake", "-E", "tar", "xf", BW_ZIP_PATH}, {}, dir.Path().string());
    ASSERT_EQ(unzip.nExit, 0) << unzip.text;
    const std::string sExe = pk::ReadFile(dir.Path() / "Brindlewick/brindlewick.exe");
    ASSERT_GE(sExe.size(), 0x40u);
    const std::size_t uPe = Le(sExe, 0x3C, 4);
    ASSERT_GE(sExe.size(), uPe + 24);
    ASSERT_EQ(sExe.substr(uPe, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(Le(sExe, uPe + 8, 4), 0u);
}

}  // namespace
