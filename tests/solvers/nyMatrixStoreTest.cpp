#include "solvers/nyDenseMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Big stores sit on 2 MiB boundaries (so the kernel can back them with huge pages), small ones
// come from the heap; either way they hold, copy and compare like plain vectors.
TEST(MatrixStore, LargeBlocksAreAlignedAndValuesSurviveConversions)
{
    for (const int n : {3, 1200}) {
        nyDenseMatrix m(n, n);
        if (n == 1200) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data.data()) % (2u << 20), 0u);
        }
        for (size_t k = 0; k < m.data.size(); ++k)
            m.data[k] = double(k) * 0.5;

        const std::vector<double> plain = m.data;
        EXPECT_TRUE(plain == m.data);
        nyDenseMatrix copy(n, n);
        copy.data = plain;
        EXPECT_TRUE(copy.data == plain);
        copy.data.back() += 1.0;
        EXPECT_TRUE(copy.data != plain);
        copy.data.resize(1);
        EXPECT_FALSE(copy.data == plain);
    }
    nyDenseMatrix small(1, 3);
    small.data = {1.0, 2.0, 3.0};
    EXPECT_EQ(small.at(0, 2), 3.0);
}
