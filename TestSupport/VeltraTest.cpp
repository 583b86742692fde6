#include "TestSupport/VeltraTest.h"

VeltraTest::VeltraTest() {
    Clock::setCurrent(clock_);
}

VeltraTest::~VeltraTest() {
    Clock::setCurrent(nullptr);
}
