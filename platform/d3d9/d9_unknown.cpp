// COM identity: interface identifiers compared by value.
#include <cstring>

#include "d9_unknown.h"

namespace {
const IID D9_IID_IUNKNOWN = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}  // namespace

bool D9SameIid(REFIID a, REFIID b)
{
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}
bool D9IsUnknown(REFIID riid)
{
    return D9SameIid(riid, D9_IID_IUNKNOWN);
}
