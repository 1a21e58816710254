#pragma once
// What every test program knows about its surroundings.

#include <QString>

// The temporary HOME of this test run (removed at exit).
QString TestHome();
// The build tree's bin/, laid out as an installed program folder.
QString TestBinDir();
// tests/data in the source tree.
QString TestDataDir();
