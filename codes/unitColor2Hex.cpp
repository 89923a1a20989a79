/*
 * Joins the red, green and blue hex pairs into one colour code.
 */
#include "codes/unitColor2Hex.h"

#include "codes/IntegerText.h"

QString Color2Hex(int R, int G, int B)
{
    return integerToHex(R, 2) + integerToHex(G, 2) + integerToHex(B, 2);
}
