#include <gtest/gtest.h>

#include "floating_point.h"

// Every test program computes as the programs do after their start-up.
int main(int argc, char** argv) {
    useIeeeDoubleArithmetic();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
