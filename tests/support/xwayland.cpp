// Real-Wayland test harness: headless sway, its IPC, grim, wtype and a virtual pointer.
#include "xwayland.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "virtual-pointer-unstable-v1-client-protocol.h"

namespace xw {

namespace {

// A uid with no account, for sway when the tests run as root.
constexpr int SWAY_UID = 1500;

constexpr unsigned IPC_RUN_COMMAND = 0;
constexpr unsigned IPC_GET_TREE = 4;
constexpr unsigned IPC_GET_VERSION = 7;

constexpr std::uint32_t BTN_LEFT = 0x110;  // Linux input event codes
constexpr std::uint32_t BTN_RIGHT = 0x111;
constexpr std::uint32_t BTN_MIDDLE = 0x112;

// The socket in sDir whose name starts with sPrefix and ends with sSuffix
// (sway's lock files share the names).
std::string FindSocket(const std::string& sDir, const std::string& sPrefix, const std::string& sSuffix)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sDir, ec)) {
        const std::string sName = entry.path().filename().string();
        if (entry.is_socket(ec) && sName.size() > sPrefix.size() + sSuffix.size() &&
            sName.compare(0, sPrefix.size(), sPrefix) == 0 &&
            sName.compare(sName.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0)
            return entry.path().string();
    }
    return "";
}

bool WriteAll(int nFd, const void* pData, std::size_t nBytes)
{
    const auto* pb = static_cast<const char*>(pData);
    while (nBytes > 0) {
        const ssize_t n = ::write(nFd, pb, nBytes);
        if (n <= 0)
            return false;
        pb += n;
        nBytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int nFd, void* pData, std::size_t nBytes)
{
    auto* pb = static_cast<char*>(pData);
    while (nBytes > 0) {
        const ssize_t n = ::read(nFd, pb, nBytes);
        if (n <= 0)
            return false;
        pb += n;
        nBytes -= static_cast<std::size_t>(n);
    }
    return true;
}

void CollectViews(const nlohmann::json& node, std::vector<View>* paViews)
{
    const std::string sType = node.value("type", "");
    if ((sType == "con" || sType == "floating_con") && node.contains("pid") && node["pid"].is_number()) {
        View view;
        view.nId = node.value("id", 0L);
        view.nPid = node.value("pid", 0);
        view.sName = node["name"].is_string() ? node["name"].get<std::string>() : "";
        view.sAppId = node["app_id"].is_string() ? node["app_id"].get<std::string>() : "";
        if (node.contains("window_properties") && node["window_properties"]["class"].is_string())
            view.sClass = node["window_properties"]["class"].get<std::string>();
        view.bFloating = sType == "floating_con";
        const auto& rect = node["rect"];
        const auto& window = node["window_rect"];
        view.content = {rect.value("x", 0) + window.value("x", 0), rect.value("y", 0) + window.value("y", 0),
                        window.value("width", 0), window.value("height", 0)};
        paViews->push_back(view);
    }
    for (const char* pszChildren : {"nodes", "floating_nodes"})
        if (node.contains(pszChildren))
            for (const auto& child : node[pszChildren])
                CollectViews(child, paViews);
}

bool ReadPpm(const std::string& sPath, xh::Image* pImage)
{
    std::ifstream in(sPath, std::ios::binary);
    std::string sMagic;
    int nWidth = 0, nHeight = 0, nMax = 0;
    if (!(in >> sMagic >> nWidth >> nHeight >> nMax) || sMagic != "P6" || nMax != 255 || nWidth <= 0 || nHeight <= 0)
        return false;
    in.get();  // the one white-space character before the pixels
    std::vector<unsigned char> ab(static_cast<std::size_t>(nWidth) * nHeight * 3);
    if (!in.read(reinterpret_cast<char*>(ab.data()), static_cast<std::streamsize>(ab.size())))
        return false;
    pImage->width = nWidth;
    pImage->height = nHeight;
    pImage->argb.resize(static_cast<std::size_t>(nWidth) * nHeight);
    for (std::size_t i = 0; i < pImage->argb.size(); i++)
        pImage->argb[i] = 0xFF000000u | std::uint32_t{ab[3 * i]} << 16 | std::uint32_t{ab[3 * i + 1]} << 8 | ab[3 * i + 2];
    return true;
}

}  // namespace

// ---- the virtual pointer ----------------------------------------------------

struct Compositor::Pointer {
    wl_display* pDisplay = nullptr;
    wl_registry* pRegistry = nullptr;
    zwlr_virtual_pointer_manager_v1* pManager = nullptr;
    zwlr_virtual_pointer_v1* pPointer = nullptr;
    std::uint32_t nTime = 0;  // milliseconds; only its order matters

    ~Pointer()
    {
        if (pPointer != nullptr)
            zwlr_virtual_pointer_v1_destroy(pPointer);
        if (pManager != nullptr)
            zwlr_virtual_pointer_manager_v1_destroy(pManager);
        if (pRegistry != nullptr)
            wl_registry_destroy(pRegistry);
        if (pDisplay != nullptr)
            wl_display_disconnect(pDisplay);
    }

    static void OnGlobal(void* pData, wl_registry* pRegistry, std::uint32_t nName, const char* pszInterface,
                         std::uint32_t)
    {
        auto* pSelf = static_cast<Pointer*>(pData);
        if (std::strcmp(pszInterface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            pSelf->pManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(pRegistry, nName, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
};

bool Compositor::OpenPointer(std::string* psWhy)
{
    static const wl_registry_listener listener = {Pointer::OnGlobal, Pointer::OnGlobalRemove};
    m_pPointer = std::make_unique<Pointer>();
    Pointer& pointer = *m_pPointer;
    pointer.pDisplay = wl_display_connect(m_sSocket.c_str());
    if (pointer.pDisplay == nullptr) {
        *psWhy = "no connection to sway at " + m_sSocket;
        return false;
    }
    pointer.pRegistry = wl_display_get_registry(pointer.pDisplay);
    wl_registry_add_listener(pointer.pRegistry, &listener, &pointer);
    wl_display_roundtrip(pointer.pDisplay);
    if (pointer.pManager == nullptr) {
        *psWhy = "sway offers no virtual pointer (zwlr_virtual_pointer_manager_v1)";
        return false;
    }
    pointer.pPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer.pManager, nullptr);
    if (!Park()) {
        *psWhy = "the virtual pointer does not move";
        return false;
    }
    return true;
}

bool Compositor::MovePointer(int x, int y)
{
    Pointer& pointer = *m_pPointer;
    zwlr_virtual_pointer_v1_motion_absolute(pointer.pPointer, ++pointer.nTime, static_cast<std::uint32_t>(x),
                                            static_cast<std::uint32_t>(y), SCREEN_WIDTH, SCREEN_HEIGHT);
    zwlr_virtual_pointer_v1_frame(pointer.pPointer);
    return wl_display_roundtrip(pointer.pDisplay) >= 0;
}

bool Compositor::Click(int x, int y, int nButton)
{
    const std::uint32_t nCode = nButton == 1 ? BTN_LEFT : nButton == 3 ? BTN_RIGHT : BTN_MIDDLE;
    if (!MovePointer(x, y))
        return false;
    Pointer& pointer = *m_pPointer;
    for (const auto eState : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(pointer.pPointer, ++pointer.nTime, nCode, eState);
        zwlr_virtual_pointer_v1_frame(pointer.pPointer);
    }
    return wl_display_roundtrip(pointer.pDisplay) >= 0;
}

// ---- sway -------------------------------------------------------------------

std::unique_ptr<Compositor> Compositor::Start(std::string* psWhy, bool bXwayland)
{
    for (const char* pszTool : {"/usr/bin/sway", "/usr/bin/grim", "/usr/bin/wtype"})
        if (::access(pszTool, X_OK) != 0) {
            *psWhy = std::string(pszTool) + " is not installed (packages sway, grim, wtype)";
            return nullptr;
        }
    if (bXwayland && ::access("/usr/bin/Xwayland", X_OK) != 0) {
        *psWhy = "Xwayland is not installed (package xwayland)";
        return nullptr;
    }
    std::unique_ptr<Compositor> pSway(new Compositor);
    pSway->m_pDir = std::make_unique<ScratchDir>("sway");
    if (!pSway->m_pDir->Ok()) {
        *psWhy = "no temporary folder for sway";
        return nullptr;
    }
    pSway->m_sDir = pSway->m_pDir->Path().string();
    pSway->m_sRuntime = pSway->m_sDir + "/run";
    const std::string sHome = pSway->m_sDir + "/home", sConfig = pSway->m_sDir + "/config";
    ::chmod(pSway->m_sDir.c_str(), 0755);  // sway's uid reaches its own folders in it
    ::mkdir(pSway->m_sRuntime.c_str(), 0700);
    ::mkdir(sHome.c_str(), 0700);
    // Windows have no frame, so that a size asked for a window is its
    // client's; a new one is tiled.
    std::ofstream(sConfig) << "output HEADLESS-1 resolution " << SCREEN_WIDTH << "x" << SCREEN_HEIGHT
                           << "\nxwayland " << (bXwayland ? "force" : "disable")
                           << "\nfocus_follows_mouse no\ndefault_border none\ndefault_floating_border none\n";
    // Xwayland as sway starts it refuses clients of another uid, the tests'.
    const std::string sXwayland = pSway->m_sDir + "/xwayland";
    std::ofstream(sXwayland) << "#!/bin/sh\nexec Xwayland -ac \"$@\"\n";
    ::chmod(sXwayland.c_str(), 0755);
    const bool bRoot = ::geteuid() == 0;
    std::vector<std::string> aArgs;
    if (bRoot) {
        if (::chown(pSway->m_sRuntime.c_str(), SWAY_UID, SWAY_UID) != 0 ||
            ::chown(sHome.c_str(), SWAY_UID, SWAY_UID) != 0) {
            *psWhy = "the runtime folder cannot be given to sway's uid";
            return nullptr;
        }
        const std::string sId = std::to_string(SWAY_UID);
        aArgs = {"setpriv", "--reuid=" + sId, "--regid=" + sId, "--clear-groups"};
    }
    for (const char* psz : {"env", "-i"})
        aArgs.emplace_back(psz);
    aArgs.insert(aArgs.end(), {"HOME=" + sHome, "XDG_RUNTIME_DIR=" + pSway->m_sRuntime, "WLR_BACKENDS=headless",
                               "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "WLR_XWAYLAND=" + sXwayland,
                               "PATH=/usr/bin:/bin", "sway", "-c", sConfig});
    if (!pSway->m_sway.Start(aArgs, {}, "", pSway->m_sDir + "/sway.log")) {
        *psWhy = "sway could not be started";
        return nullptr;
    }
    // Ready once both its sockets are there and its IPC answers.
    std::string sVersion;
    const bool bReady = xh::WaitFor(
        [&] {
            if (!pSway->m_sway.Running())
                return true;
            pSway->m_sSocket = FindSocket(pSway->m_sRuntime, "wayland-", "");
            pSway->m_sIpc = FindSocket(pSway->m_sRuntime, "sway-ipc.", ".sock");
            if (pSway->m_sSocket.empty() || pSway->m_sIpc.empty())
                return false;
            return pSway->Ipc(IPC_GET_VERSION, "", &sVersion);
        },
        20s);
    if (!bReady || !pSway->m_sway.Running()) {
        std::ifstream log(pSway->m_sDir + "/sway.log");
        std::string sLine, sLast;
        while (std::getline(log, sLine))
            if (sLine.find("[ERROR]") != std::string::npos)
                sLast = sLine;
        *psWhy = "headless sway did not start: " + sLast;
        return nullptr;
    }
    pSway->m_env = {{"WAYLAND_DISPLAY", pSway->m_sSocket}, {"XDG_RUNTIME_DIR", pSway->m_sRuntime}};
    if (bXwayland) {
        // sway gives the programs it starts its Xwayland's display.
        const std::string sFile = pSway->m_sRuntime + "/display";
        if (!pSway->Command("exec echo $DISPLAY > " + sFile) ||
            !xh::WaitFor(
                [&] {
                    std::ifstream in(sFile);
                    return static_cast<bool>(in >> pSway->m_sXDisplay) && pSway->m_sXDisplay[0] == ':';
                },
                20s)) {
            *psWhy = "sway's Xwayland has no display";
            return nullptr;
        }
    }
    if (!pSway->OpenPointer(psWhy))
        return nullptr;
    return pSway;
}

Compositor::~Compositor()
{
    m_pPointer.reset();
    const int nGroup = m_sway.Pid();
    m_sway.Stop();
    // sway's forks inherit its SIGTERM handler, which only ends an event
    // loop they do not run: one waiting for Xwayland to be ready outlives
    // sway. They are all in sway's process group.
    if (nGroup > 0)
        ::kill(-nGroup, SIGKILL);
}

// One message of sway's IPC (i3's): "i3-ipc", the payload's length and the
// message's type in the machine's byte order, then the payload; the reply
// has the same form.
bool Compositor::Ipc(unsigned nType, const std::string& sPayload, std::string* psReply)
{
    const int nFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nFd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, m_sIpc.c_str(), sizeof addr.sun_path - 1);
    char achHeader[14];
    std::memcpy(achHeader, "i3-ipc", 6);
    const std::uint32_t anHeader[2] = {static_cast<std::uint32_t>(sPayload.size()), nType};
    std::memcpy(achHeader + 6, anHeader, sizeof anHeader);
    bool bOk = ::connect(nFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
               WriteAll(nFd, achHeader, sizeof achHeader) && WriteAll(nFd, sPayload.data(), sPayload.size()) &&
               ReadAll(nFd, achHeader, sizeof achHeader) && std::memcmp(achHeader, "i3-ipc", 6) == 0;
    if (bOk) {
        std::uint32_t anReply[2];
        std::memcpy(anReply, achHeader + 6, sizeof anReply);
        psReply->resize(anReply[0]);
        bOk = ReadAll(nFd, psReply->data(), psReply->size());
    }
    ::close(nFd);
    return bOk;
}

bool Compositor::Command(const std::string& sCommand)
{
    std::string sReply;
    if (!Ipc(IPC_RUN_COMMAND, sCommand, &sReply))
        return false;
    const auto reply = nlohmann::json::parse(sReply, nullptr, false);
    if (!reply.is_array() || reply.empty())
        return false;
    for (const auto& result : reply)
        if (!result.value("success", false))
            return false;
    return true;
}

std::vector<View> Compositor::Views()
{
    std::vector<View> aViews;
    std::string sReply;
    if (!Ipc(IPC_GET_TREE, "", &sReply))
        return aViews;
    const auto tree = nlohmann::json::parse(sReply, nullptr, false);
    if (!tree.is_discarded())
        CollectViews(tree, &aViews);
    return aViews;
}

bool Compositor::FindView(const std::string& sTitle, std::chrono::milliseconds timeout, View* pView)
{
    return xh::WaitFor(
        [&] {
            for (const View& view : Views())
                if (view.sName == sTitle && view.content.width > 0 && view.content.height > 0) {
                    *pView = view;
                    return true;
                }
            return false;
        },
        timeout);
}

bool Compositor::Refresh(View* pView)
{
    for (const View& view : Views())
        if (view.nId == pView->nId) {
            *pView = view;
            return true;
        }
    return false;
}

bool Compositor::Capture(const xh::Rect& rect, xh::Image* pImage)
{
    if (rect.width <= 0 || rect.height <= 0)
        return false;
    const std::string sFile = m_sDir + "/capture.ppm";
    const std::string sGeometry = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                  std::to_string(rect.width) + "x" + std::to_string(rect.height);
    return xh::Run({"grim", "-g", sGeometry, "-t", "ppm", sFile}, m_env, 20s, "/dev/null") == 0 &&
           ReadPpm(sFile, pImage) && pImage->width == rect.width && pImage->height == rect.height;
}

bool Compositor::Key(const std::string& sKey)
{
    // A new virtual keyboard gives the seat a keyboard; the client must have
    // been told of it before the key comes, or the key is lost.
    return xh::Run({"wtype", "-s", "300", "-k", sKey}, m_env, 20s, "/dev/null") == 0;
}

}  // namespace xw
