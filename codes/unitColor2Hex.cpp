#include "unitColor2Hex.h"

#include "IntegerText.h"

QString Color2Hex(int R, int G, int B)
{
    return integerToHex(R, 2) + integerToHex(G, 2) + integerToHex(B, 2);
}
