// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The median the benchmarks print.

#include <algorithm>
#include <vector>

// The middle of `values` once sorted; of an even count the upper of the two middle ones, so that
// the figure is always one that was measured. 0 for none.
[[nodiscard]] inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
