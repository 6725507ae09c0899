// Layer-internal: the bytes of a picture file or block, as the decoders read
// them.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a picture, handed out in pieces: a block of memory all at
// once, or a regular file through a buffer. A file is read only up to the
// size it had when opened, so one that grows cannot keep a read going.
class DXBytes {
public:
    DXBytes(const std::uint8_t* pData, std::size_t nSize) : m_pNext(pData), m_nAvail(nSize) {}
    DXBytes(int nFd, std::uint64_t nSize) : m_nFd(nFd), m_nUnread(nSize) {}
    DXBytes(const DXBytes&) = delete;
    DXBytes& operator=(const DXBytes&) = delete;

    // Makes at least nWant unread bytes available at Next(), fewer only at the
    // end of the input (or of what can be read of it). False when none are left.
    bool Fill(std::size_t nWant);
    const std::uint8_t* Next() const { return m_pNext; }
    std::size_t Avail() const { return m_nAvail; }
    void Consume(std::size_t n)
    {
        m_pNext += n;
        m_nAvail -= n;
    }
    // Bytes not yet handed out, read or not.
    std::uint64_t Left() const { return m_nAvail + m_nUnread; }

private:
    int m_nFd = -1;
    const std::uint8_t* m_pNext = nullptr;
    std::size_t m_nAvail = 0;
    std::uint64_t m_nUnread = 0;  // file bytes not yet read into the buffer
    std::uint8_t m_abBuffer[1 << 16];
};
