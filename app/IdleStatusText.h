#pragma once

#include <QString>

// What the status line shows while no operation runs: the product and version on
// the first line, the copyright, terms and warranty notice wrapped below it.
QString IdleStatusText();
