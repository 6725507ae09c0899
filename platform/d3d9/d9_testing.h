// Layer extension for tests: the compositor's vector width and its partial
// frames. Not part of the Direct3D 9 API; the program never includes it.
#pragma once

// The compositor's row loops use 256-bit vectors where the processor has them
// (the default). Tests turn them off and on to check that both give the same
// pixels. Returns whether they are in use now.
bool D9UseWideVectors(bool bWide);
// A batch that differs from the back buffer's last one in a few places is
// composed only there (the default). Tests and benchmarks turn that off to
// compare with, and to time, whole compositions. Returns whether it is on now.
bool D9RecomposeChangesOnly(bool bOn);
