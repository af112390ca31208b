// Counts every operator new in the test binary, so per-frame reads can be held to zero.
#pragma once

namespace rc::test {
struct AllocationCounter {
    static long Count();
};
}  // namespace rc::test
