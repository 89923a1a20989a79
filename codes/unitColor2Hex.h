#pragma once

#include <QString>

// The code for three components, red first: each component in upper-case hex with at least
// two digits. Components outside 0..255 are not clamped and give a longer text.
QString Color2Hex(int R, int G, int B);
