// Compiles the header on its own: it must bring everything it needs.
#include <d3dx9.h>
