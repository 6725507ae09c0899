// Layer-internal: how the Direct3D objects report what they do not support.
#pragma once

// Logs a missing or refused feature once per call site, then stays quiet.
void D9LogOnce(bool* pbLogged, const char* pszWhat);
