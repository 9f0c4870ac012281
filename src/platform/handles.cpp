// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/handles.h"

#include <QHash>

namespace {

struct Registry
{
    QHash<int, PictureBox *> boxes;
    // Handles start well above 0 so that neither 0 nor a small loop index is ever valid.
    int next = 1000;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

int registerHandle(PictureBox *box)
{
    Registry &r = registry();
    const int handle = r.next++;
    r.boxes.insert(handle, box);
    return handle;
}

void unregisterHandle(int handle)
{
    registry().boxes.remove(handle);
}

PictureBox *lookupHandle(int handle)
{
    return registry().boxes.value(handle, nullptr);
}
