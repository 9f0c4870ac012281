// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The drop of a dragged thumbnail as a plain value: which picture stands at each place after
// thumbnail `source` was dropped on thumbnail `target` of `count`. The dragged picture takes the
// target's place and the pictures between the two places move one place towards the source's;
// a drop on itself changes nothing. Form2 carries the order out on the pictures and on the
// thumbnails' images, which travel with them.
//
// order[k] is the index, before the drop, of the picture that stands at place k after it.
// Indexes outside 0 to count - 1 give the unchanged order.

#include <QList>

[[nodiscard]] QList<int> dropOrder(int count, int source, int target);
