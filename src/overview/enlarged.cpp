// The enlarged view and player of the overview.

#include "app/module1.h"

// FIXME: the enlarged view is not built yet; a double click on a thumbnail does nothing.
void ShowEnlarged() {}
