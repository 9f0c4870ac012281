// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/droporder.h"

// Takes `source` out of the list 0 to count - 1 and reinserts it at `target`: dropOrder(4, 0, 2)
// gives 1, 2, 0, 3.
QList<int> dropOrder(int count, int source, int target)
{
    QList<int> order(count > 0 ? count : 0);
    for (int k = 0; k < order.size(); ++k)
        order[k] = k;
    if (source < 0 || target < 0 || source >= count || target >= count)
        return order;
    order.remove(source);
    order.insert(target, source);
    return order;
}
