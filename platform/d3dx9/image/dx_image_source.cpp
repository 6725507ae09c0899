// A picture's bytes from memory or from a file read as it is decoded.
#include "dx_image_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool DXBytes::Fill(std::size_t nWant)
{
    if (m_nAvail >= nWant || m_nFd < 0 || m_nUnread == 0)
        return m_nAvail > 0;
    if (m_nAvail > 0)
        std::memmove(m_abBuffer, m_pNext, m_nAvail);
    m_pNext = m_abBuffer;
    while (m_nAvail < nWant && m_nUnread > 0) {
        const std::size_t nRoom = std::min<std::uint64_t>(sizeof m_abBuffer - m_nAvail, m_nUnread);
        const ssize_t n = read(m_nFd, m_abBuffer + m_nAvail, nRoom);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {  // an error, or the file shrank under us: its end
            m_nUnread = 0;
            break;
        }
        m_nAvail += static_cast<std::size_t>(n);
        m_nUnread -= static_cast<std::uint64_t>(n);
    }
    return m_nAvail > 0;
}
