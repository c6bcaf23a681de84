#include "floating_point.h"

#if defined(_WIN32) && defined(__i386__)
#include <float.h>
#endif

void useIeeeDoubleArithmetic() {
#if defined(_WIN32) && defined(__i386__)
    // 53-bit precision control keeps the oldest x87-only processors supported, unlike SSE2 code.
    _controlfp(_PC_53, _MCW_PC);
#endif
}
