#pragma once

#include <QString>

// The base name of a path: the text after the last "/" up to the first "." after it.
[[nodiscard]] QString FileTitle(const QString &path);
