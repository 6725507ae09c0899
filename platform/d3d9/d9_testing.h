// Layer extension for tests: the compositor's vector width. Not part of the
// Direct3D 9 API; the program never includes it.
#pragma once

// The compositor's row loops use 256-bit vectors where the processor has them
// (the default). Tests turn them off and on to check that both give the same
// pixels. Returns whether they are in use now.
bool D9UseWideVectors(bool bWide);
