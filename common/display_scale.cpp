#include "display_scale.h"

int64_t scaledForDpi(int64_t length, int32_t dpi) { return rescaledForDpi(length, baseDpi, dpi > 0 ? dpi : baseDpi); }

int64_t rescaledForDpi(int64_t length, int32_t fromDpi, int32_t toDpi) {
    if (fromDpi <= 0 || toDpi <= 0) return length;
    const int64_t product = length * toDpi;
    const int64_t half = fromDpi / 2;
    return product >= 0 ? (product + half) / fromDpi : -((-product + half) / fromDpi);
}
