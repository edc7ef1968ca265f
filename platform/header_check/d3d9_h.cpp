// Compiles the header on its own: it must bring everything it needs.
#include <d3d9.h>
