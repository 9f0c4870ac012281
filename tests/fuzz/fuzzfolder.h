// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: a scratch folder of their own and the report of a broken rule.
//
// A target is run many thousand times a second by libFuzzer in one process, so its files go
// to one folder per process under /tmp, emptied before each input, never to the source tree.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// An empty folder for this input: the same path for every input of the process, its content
// removed first (links are removed, never followed).
[[nodiscard]] QString freshScratchFolder();

// The input's bytes, as the file content a target hands to the program.
[[nodiscard]] QByteArray inputBytes(const std::uint8_t *data, std::size_t size);

// Ends the run as a crash, so that libFuzzer keeps the input: a rule the program promises
// did not hold. `details` says what was seen.
[[noreturn]] void ruleBroken(const char *rule, const QString &details);
