#pragma once

#include <fabric/control.h>
#include <gmock/gmock.h>
#include <win32_control.h>

namespace support {

/// After a stop: every handle was closed, and none was used once it had been.
inline void expectNothingOpen()
{
    EXPECT_EQ(fabric::openHandles(), fabric::OpenHandles{});
    EXPECT_THAT(fabric::misuses(), testing::IsEmpty());
    EXPECT_EQ(win32::openHandles(), 0);
}

} // namespace support
