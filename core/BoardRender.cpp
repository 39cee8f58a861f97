// Placeholder until board rendering lands.
#include "BoardRender.h"

int PixelToCell(int pixel) { return pixel * BoardSize / BoardPixels + 1; }
int CellToPixel(int cell) { return (cell - 1) * CellPixels; }
