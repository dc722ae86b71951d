// What a task's work throws reaches the test, whether it asks for the result or not.
#include "support/bounded_wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Task, GivesWhatItsWorkThrewToGetAndNoMore)
{
    support::Task task("a client", [] { throw std::runtime_error("refused"); });
    EXPECT_THROW(task.get(), std::runtime_error);
}

TEST(Task, FailsTheTestWithWhatItsWorkThrewWhenNothingAsked)
{
    EXPECT_NONFATAL_FAILURE(support::Task("a client", [] { throw std::runtime_error("refused"); }),
                            "a client threw: refused");
    EXPECT_NONFATAL_FAILURE(support::Task("a client", [] { throw 1; }), "a client threw what is no std::exception");
}

} // namespace
