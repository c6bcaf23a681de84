#pragma once

// Makes every floating-point operation of the calling thread round to IEEE double, as the
// 64-bit build's SSE2 code does. The 32-bit runtime starts the x87 unit at 64-bit precision,
// where a division followed by a product can round twice and fit a picture one pixel off.
// Call it first thing in each program's entry point; it does nothing where doubles are exact.
void useIeeeDoubleArithmetic();
