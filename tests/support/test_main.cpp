// The main function of every test program: GoogleTest's and GoogleMock's, with each test bounded.
#include "support/bounded_wait.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    support::boundEveryTest();
    return RUN_ALL_TESTS();
}
