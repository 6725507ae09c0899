// Layer-internal: how every folder of the layer reports what it does not
// support, one line on the standard error for each call site.
#pragma once

// Writes "pszLayer: pszWhat" the first time it is called with a given flag,
// which the call site owns (a static of its own), and nothing after.
void TxtLogOnce(bool* pbLogged, const char* pszLayer, const char* pszWhat);
